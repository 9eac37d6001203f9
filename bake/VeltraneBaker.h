#pragma once
// The bake state of the tool window: the compute device with its kernels and constant buffer,
// the twelve arrays of a bake, the scene counters, the special light indices, the current bake
// flags, the sector scope copy and the resource caches. The tool window owns one of these for
// its whole life; every bake command runs through Bake.

#include "bake/GpuBuffer.h"
#include "cleave/CleaveCommand.h"
#include "host/HostBakeMonitor.h"
#include "host/HostEditor.h"
#include "scene/ResourceCaches.h"
#include "scene/SceneGather.h"
#include "settings/BakeSettings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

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
    // Where the passes and the light so far are reported, when the host offers it (null: the
    // bake reports nothing). Borrowed.
    void SetMonitor(IHostBakeMonitor* monitor) { m_monitor = monitor; }

    std::uint32_t BakeFlags() const { return m_nBakeFlags; }
    const std::vector<std::uint32_t>& SectorScopeCopy() const { return sectorScopeCopy; }
    CResourceCaches& Caches() { return m_caches; }
    const SceneCensus& Census() const { return m_census; }

private:
    bool LoadKernel(std::uint32_t resourceId, vc::Ref<vc::ComputeShader>& kernel);
    void CreateBakeBuffers();
    bool UploadUintArray(GpuBuffer& record, const std::vector<std::uint32_t>& words,
                         const char* name);
    void ReleaseBakeBuffers();
    void RunLightingKernel(std::uint32_t groups, vc::ComputeShader* kernel, GpuBuffer& input,
                           GpuBuffer& output);
    void RunNormalsKernel();

    // The stages of Bake, in their order.
    bool OpenUndoStep();
    bool CheckSomethingToBake();
    bool GatherLevel(const BakeSettings& settings);
    void CorrectFlags();
    void UploadLevelInfo(const BakeSettings& settings);
    bool PassesCancelled(std::uint64_t cancelledBefore);
    void PostTiming(std::chrono::steady_clock::time_point start);

    void UploadSectorMask();
    void UploadLayerMask();
    void UploadLights();
    void UploadGeometry(const BakeSettings& settings);
    void UploadNeighborLists(AdjacencyInput& adjacency);
    bool SunHasDirection();
    void RunPasses(const BakeSettings& settings);
    void WriteBack();

    // The reports of the passes (BakeReports.cpp). A pass is announced before its dispatch;
    // the dispatch's progress is turned into work units; the end shows the light so far.
    void BeginPass(const char* key, std::string name, const char* unit, std::uint64_t perGroup,
                   std::uint64_t total);
    bool ReportGroups(std::uint64_t groupsDone);
    void EndPass(bool showLight);
    bool StopRequested() const { return m_bStop.load(std::memory_order_relaxed); }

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

    // The pass being reported; written between dispatches, read by the dispatch observer.
    struct PassReport {
        std::string key;
        std::string name;
        const char* unit = "";
        std::uint64_t perGroup = 1;
        std::uint64_t total = 0;
    };
    IHostBakeMonitor* m_monitor = nullptr; // borrowed from the host
    PassReport m_pass;
    std::atomic<bool> m_bStop{false};
    std::vector<HostVertexLight> m_provisional;
};
