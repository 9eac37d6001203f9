#pragma once
// One bake: its arrays, flags, census, reports and stop signal, from the undo step to the
// write-back. It borrows the tool window's device, kernels, caches and kept record (BakeTool.h),
// and replaces the kept record when it ends well.

#include "bake/BakeRecord.h"
#include "bake/BakeTool.h"
#include "bake/GpuBuffer.h"
#include "scene/SceneGather.h"
#include "settings/BakeSettings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CBakeRun {
public:
    CBakeRun(SBakeTool& tool, std::uint32_t scope, const BakeSettings& settings);
    ~CBakeRun();
    CBakeRun(const CBakeRun&) = delete;
    CBakeRun& operator=(const CBakeRun&) = delete;

    // The bake (see CVeltraneBaker::Bake).
    bool Run();

    std::uint32_t BakeFlags() const { return m_nBakeFlags; }
    const std::vector<std::uint32_t>& SectorScopeCopy() const { return sectorScopeCopy; }
    const SceneCensus& Census() const { return m_census; }
    bool Relit() const { return m_bRelit; }

private:
    void CreateBakeBuffers();
    bool UploadUintArray(GpuBuffer& record, const std::vector<std::uint32_t>& words,
                         const char* name);
    void ReleaseBakeBuffers();
    // The bake after its undo step and its checks.
    bool BakeLevel();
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
    bool PassesCancelled();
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
    // Walks the block's vertices' rays with pages of `pageUnits`: false when it failed or was
    // stopped; `needed` the units of the largest vertex when they did not all fit (the block then
    // holds nothing), else 0.
    bool RecordBlock(SRecordBlock& block, std::uint32_t pageUnits, std::uint32_t& needed);
    void RecordWalks(const BakeSettings& settings);
    // Binds the record's block (t0, t1), the light arrays and `input` (t7), writes `output` (u0)
    // and the accumulation (u1); t6 is the point light's array unless `sixth` is given.
    void RunGather(vc::ComputeShader* kernel, const SRecordBlock& block, GpuBuffer* input,
                   GpuBuffer* output, GpuBuffer* sixth = nullptr);
    void UploadRecordConstants(std::uint32_t first, std::uint32_t count, std::uint32_t pageUnits);
    std::string PassName(std::string name) const;

    // The reports of the passes (BakeReports.cpp). A pass is announced before its dispatch;
    // the dispatch's progress is turned into work units; the end shows the light so far.
    void BeginPass(const char* key, std::string name, const char* unit, std::uint64_t perGroup,
                   std::uint64_t total);
    bool ReportGroups(std::uint64_t groupsDone);
    void EndPass(bool showLight);
    bool StopRequested() const { return m_bStop.load(std::memory_order_relaxed); }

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

    // This bake's inputs, its plan against the kept record, and its record while it is made.
    SBakeInputs m_inputs;
    SRelightPlan m_plan;
    std::vector<SRecordBlock> m_blocks; // this bake's record, while it is made
    GpuBuffer m_aSunLight;
    GpuBuffer m_aPointLight;
    GpuBuffer m_aAlbedoLight; // the light of the bounce before times each vertex's albedo
    bool m_bRelit = false;
    bool m_bKeptNormals = false; // the kept record's smoothed normals are this bake's
    bool m_bFailed = false;      // a stage failed: the bake stops and writes nothing
    std::string m_failure;       // the first failed stage's reason

    // The pass being reported; written between dispatches, read by the dispatch observer.
    struct PassReport {
        std::string key;
        std::string name;
        const char* unit = "";
        std::uint64_t perGroup = 1;
        std::uint64_t total = 0;
        std::uint64_t groupsBefore = 0; // groups of the pass's earlier dispatches
    };
    PassReport m_pass;
    std::atomic<bool> m_bStop{false};
    std::vector<HostVertexLight> m_provisional;

    SBakeTool& m_tool;
    const BakeSettings m_settings;
};
