// What a bake tells the host's monitor: each pass with its work in the units people count (rays
// or vertices rather than thread groups), and when a pass ends, the light so far as the
// write-back would store it. Either answer may stop the bake.
#include "bake/BakeRun.h"
#include "bake/MappedResults.h"

#include <algorithm>

void CBakeRun::BeginPass(const char* key, std::string name, const char* unit,
                         std::uint64_t perGroup, std::uint64_t total) {
    m_pass.key = key;
    m_pass.name = std::move(name);
    m_pass.unit = unit;
    m_pass.perGroup = perGroup;
    m_pass.total = total;
    m_pass.groupsBefore = 0;
}

bool CBakeRun::ReportGroups(std::uint64_t groupsDone) {
    // The last group of a pass that runs 256 vertices a group may be short.
    const std::uint64_t done =
        std::min((m_pass.groupsBefore + groupsDone) * m_pass.perGroup, m_pass.total);
    const HostPassProgress progress{m_pass.key.c_str(), m_pass.name.c_str(), m_pass.unit, done,
                                    m_pass.total};
    if (!m_tool.monitor->OnPassProgress(progress)) {
        m_bStop = true;
    }
    return !StopRequested();
}

void CBakeRun::EndPass(bool showLight) {
    if (!m_tool.monitor || !showLight || StopRequested()) {
        return;
    }
    {
        const MappedResults results(m_aVertexAccumulation, m_aVertices, m_aSectors, m_aSurfaces,
                                    m_aLayerMasks, m_aSectorMasks);
        if (!results.Complete(m_census)) {
            return; // nothing to show; the write-back reports a failed mapping itself
        }
        CollectBakedLight(results.Inputs(m_census, m_nVerticesGathered, m_nBakeFlags),
                          m_provisional);
    }
    if (!m_tool.monitor->OnProvisionalLight(m_pass.key.c_str(), m_provisional.data(),
                                            static_cast<std::int32_t>(m_provisional.size()))) {
        m_bStop = true;
    }
}
