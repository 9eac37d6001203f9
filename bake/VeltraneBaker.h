#pragma once
// The bake commands of the tool window. It owns what lives as long as the window (the device,
// the kernels, the caches and the record the last bake kept, see BakeTool.h) and runs each bake
// as an object of its own (BakeRun.h), which owns the bake's arrays, flags, census and reports.

#include "bake/BakeTool.h"
#include "scene/SceneGather.h"
#include "settings/BakeSettings.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class CVeltraneBaker {
public:
    explicit CVeltraneBaker(IHostEditor* host);
    ~CVeltraneBaker();
    CVeltraneBaker(const CVeltraneBaker&) = delete;
    CVeltraneBaker& operator=(const CVeltraneBaker&) = delete;

    // Creates the device, the kernels and the constant buffers; posts the failure's message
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
    void SetQuestionService(AskYesNo ask) { m_tool.ask = std::move(ask); }
    // Where the passes and the light so far are reported, when the host offers it (null: the
    // bake reports nothing). Borrowed.
    void SetMonitor(IHostBakeMonitor* monitor) { m_tool.monitor = monitor; }

    // Bakes walk each pass's rays again, as before the walks were recorded: the same light to
    // within rounding, slower; only to measure what recording them saves. Off unless set.
    void SetWalkEachPass(bool each) { m_tool.walkEachPass = each; }
    // The units of each vertex's page as its walks are recorded (see BakeTool.h); for tests.
    void SetFirstPageUnits(std::uint32_t units) { m_tool.firstPageUnits = std::max(units, 1u); }
    // Whether the last bake relit from the kept record instead of walking again.
    bool LastBakeRelit() const { return m_bRelit; }
    // Forgets the kept record: the next bake walks every ray again.
    void ForgetRecord() { m_tool.kept.Release(); }

    std::uint32_t BakeFlags() const { return m_nBakeFlags; }
    const std::vector<std::uint32_t>& SectorScopeCopy() const { return sectorScopeCopy; }
    CResourceCaches& Caches() { return m_tool.caches; }
    const SceneCensus& Census() const { return m_census; }

private:
    bool LoadKernel(std::uint32_t resourceId, vc::Ref<vc::ComputeShader>& kernel);

    SBakeTool m_tool;
    // What the last bake decided, for the commands that follow it.
    std::uint32_t m_nBakeFlags = 0;
    std::vector<std::uint32_t> sectorScopeCopy;
    SceneCensus m_census;
    bool m_bRelit = false;
};
