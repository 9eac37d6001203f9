#pragma once
// The bake state of the tool window: the compute device with its kernels and constant buffer,
// the twelve arrays of a bake, the scene counters, the special light indices, the current bake
// flags, the sector scope copy and the resource caches. The tool window owns one of these for
// its whole life; every bake command runs through Bake.

#include "bake/BakeRecord.h"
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
    // ELightBake_VisibleLayers). True when the bake ran to its end; false when it had nothing to
    // do or was cancelled. A stage that fails (an array, an upload, a kernel, the write-back) or
    // light that is not finite throws std::runtime_error with the reason; nothing is written.
    bool Bake(std::uint32_t scope, const BakeSettings& settings);

    // The Cleave All command.
    void CleaveAll();

    // Where the cleave asks its Yes/No question before a bake cuts the level.
    void SetQuestionService(AskYesNo ask) { m_ask = std::move(ask); }
    // Where the passes and the light so far are reported, when the host offers it (null: the
    // bake reports nothing). Borrowed.
    void SetMonitor(IHostBakeMonitor* monitor) { m_monitor = monitor; }

    // Bakes walk each pass's rays again, as before the walks were recorded: the same light to
    // within rounding, slower; only to measure what recording them saves. Off unless set.
    void SetWalkEachPass(bool each) { m_bWalkEachPass = each; }
    // Whether the last bake relit from the kept record instead of walking again.
    bool LastBakeRelit() const { return m_bRelit; }
    // Forgets the kept record: the next bake walks every ray again.
    void ForgetRecord() { m_kept.Release(); }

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
    // Binds the lighting arrays (t7 = input, u0 = output, u1 = `accumulation` or the bake's
    // accumulation) and dispatches.
    void RunLightingKernel(std::uint32_t groups, vc::ComputeShader* kernel, GpuBuffer& input,
                           GpuBuffer& output, GpuBuffer* accumulation = nullptr);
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
    void RunPassesWalkingEachPass(const BakeSettings& settings);
    void WriteBack();

    // The passes over the kept record (RecordPasses.cpp).
    void RunSunPass(const SRelightPlan& plan);
    void ShowDirectLightSoFar();
    // A stage failed: the bake stops after the stage, and ThrowIfFailed ends it with nothing
    // written.
    void Fail(const char* message);
    void ThrowIfFailed();
    void RunPointLightPass(const SRelightPlan& plan);
    bool RecordBlock(SRecordBlock& block, std::uint32_t& pageUnits);
    void RecordWalks(const BakeSettings& settings);
    void RunGather(vc::ComputeShader* kernel, const SRecordBlock& block, GpuBuffer* input,
                   GpuBuffer* output);
    void UploadRecordConstants(std::uint32_t first, std::uint32_t count, std::uint32_t pageUnits);
    std::string PassName(std::string name) const;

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
    vc::Ref<vc::ComputeShader> m_recordKernel;
    vc::Ref<vc::ComputeShader> m_directKernel;
    vc::Ref<vc::ComputeShader> m_bounceKernel;
    vc::Ref<vc::Buffer> m_recordConstantsBuffer;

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

    // The record kept from the last bake, and this bake's inputs and plan.
    SKeptRecord m_kept;
    SBakeInputs m_inputs;
    SRelightPlan m_plan;
    std::vector<SRecordBlock> m_blocks; // this bake's record, while it is made
    GpuBuffer m_aSunLight;
    GpuBuffer m_aPointLight;
    bool m_bWalkEachPass = false;
    bool m_bRelit = false;
    bool m_bFailed = false; // a stage failed: the bake stops and writes nothing
    std::string m_failure;  // the first failed stage's reason

    // The pass being reported; written between dispatches, read by the dispatch observer.
    struct PassReport {
        std::string key;
        std::string name;
        const char* unit = "";
        std::uint64_t perGroup = 1;
        std::uint64_t total = 0;
        std::uint64_t groupsBefore = 0; // groups of the pass's earlier dispatches
    };
    IHostBakeMonitor* m_monitor = nullptr; // borrowed from the host
    PassReport m_pass;
    std::atomic<bool> m_bStop{false};
    std::vector<HostVertexLight> m_provisional;
};
