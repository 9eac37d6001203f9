#pragma once
// The bake state of the tool window: the compute device with its kernels and constant buffer,
// the twelve arrays of a bake, the scene counters, the special light indices, the current bake
// flags, the sector scope copy and the resource caches. The tool window owns one of these for
// its whole life; every bake command runs through Bake.

#include "bake/GpuBuffer.h"
#include "cleave/CleaveCommand.h"
#include "host/HostEditor.h"
#include "scene/ResourceCaches.h"
#include "scene/SceneGather.h"
#include "settings/BakeSettings.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Reports the progress of the passes of a bake: the pass name, the work items done and the
// total (vertices x rays, or vertices). Called between dispatches; never required.
using BakeProgress =
    std::function<void(std::string_view pass, std::uint64_t done, std::uint64_t total)>;

class CVeltraneBaker {
public:
    explicit CVeltraneBaker(IHostEditor* host);
    ~CVeltraneBaker();
    CVeltraneBaker(const CVeltraneBaker&) = delete;
    CVeltraneBaker& operator=(const CVeltraneBaker&) = delete;

    // Creates the device, the six kernels and the constant buffer; posts the failure's message
    // and returns false at the first failure.
    bool InitDevice();

    // One bake with the scope bits of the command (0, ELightBake_Selected or
    // ELightBake_VisibleLayers). True when the bake ran to its end.
    bool Bake(std::uint32_t scope, const BakeSettings& settings);

    // The Cleave All command.
    void CleaveAll();

    // Where the cleave asks its Yes/No question before a bake cuts the level.
    void SetQuestionService(AskYesNo ask) { m_ask = std::move(ask); }
    void SetProgress(BakeProgress progress) { m_progress = std::move(progress); }

    std::uint32_t BakeFlags() const { return m_nBakeFlags; }
    const std::vector<std::uint32_t>& SectorScopeCopy() const { return sectorScopeCopy; }
    CResourceCaches& Caches() { return m_caches; }
    const SceneCensus& Census() const { return m_census; }
    std::int32_t QueuedSectors() const { return m_nQueuedSectors; }
    const SpecialLights& LightIndices() const { return m_lights; }
    bool DeviceReady() const { return m_device && m_levelInfoBuffer; }

private:
    bool LoadKernel(std::uint32_t resourceId, vc::Ref<vc::ComputeShader>& kernel);
    void CreateBakeBuffers();
    bool UploadUintArray(GpuBuffer& record, const std::vector<std::uint32_t>& words,
                         const char* name);
    void ReleaseBakeBuffers();
    void RunLightingKernel(std::uint32_t groups, vc::ComputeShader* kernel, GpuBuffer& input,
                           GpuBuffer& output);
    void RunNormalsKernel();

    void UploadSectorMask();
    void UploadLayerMask();
    void UploadLights();
    void UploadGeometry(const BakeSettings& settings);
    void UploadNeighborLists(AdjacencyInput& adjacency);
    bool SunHasDirection();
    void RunPasses(const BakeSettings& settings);
    void WriteBack();
    void Report(std::string_view pass, std::uint64_t done, std::uint64_t total);

    IHostEditor* m_host; // borrowed from the host, never released

    vc::Ref<vc::Device> m_device;
    vc::Ref<vc::DeviceContext> m_context;
    vc::Ref<vc::Buffer> m_levelInfoBuffer;
    vc::Ref<vc::ComputeShader> m_sunKernel;
    vc::Ref<vc::ComputeShader> m_lightKernel;
    vc::Ref<vc::ComputeShader> m_ambientKernel;
    vc::Ref<vc::ComputeShader> m_skyEmissiveKernel;
    vc::Ref<vc::ComputeShader> m_indirectKernel;
    vc::Ref<vc::ComputeShader> m_normalsKernel;

    GpuBuffer m_aSectorMasks;
    GpuBuffer m_aLayerMasks;
    GpuBuffer m_aSectors;
    GpuBuffer m_aSurfaces;
    GpuBuffer m_aVertices;
    GpuBuffer m_aLights;
    GpuBuffer m_aVertexNormals;
    GpuBuffer m_aVertexColorsA;
    GpuBuffer m_aVertexColorsB;
    GpuBuffer m_aVertexAccumulation;
    GpuBuffer m_aNormalNeighborOffsets;
    GpuBuffer m_aNormalNeighborIndices;

    SpecialLights m_lights;
    std::uint32_t m_nBakeFlags = 0;
    std::vector<std::uint32_t> sectorScopeCopy;
    SceneCensus m_census;
    std::int32_t m_nQueuedSectors = 0;
    std::int32_t m_nVerticesGathered = 0;

    CResourceCaches m_caches;
    AskYesNo m_ask;
    BakeProgress m_progress;
};
