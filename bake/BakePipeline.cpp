// The bake command: undo step, optional cleave, checks, gathering, the passes in their fixed
// order, write-back and timing.
#include "bake/BakedLightCheck.h"
#include "bake/MappedResults.h"
#include "bake/VeltraneBaker.h"
#include "host/HostMessage.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

std::uint32_t GroupsForThreads(std::uint32_t vertices) {
    return (vertices + 255) / 256;
}

} // namespace

bool CVeltraneBaker::Bake(std::uint32_t scope, const BakeSettings& settings) {
    m_nBakeFlags = BuildBakeFlags(settings, scope);
    m_bStop = false;
    if (!OpenUndoStep()) {
        return false;
    }
    // Cleave on bake: the cleave asks first and may end the command; the level is read only
    // afterwards, so the bake lights the cleaved surfaces.
    if (m_nBakeFlags & (ELightBake_AllowLightCleave | ELightBake_AllowSunCleave)) {
        const CleaveEnd cleave =
            CleaveShadows(*m_host, m_nBakeFlags, sectorScopeCopy, true, m_ask, m_monitor);
        if (cleave == CleaveEnd::Stopped) {
            PostHostMessage(*m_host, kHostMessage_Warning,
                            "Light bake cancelled. No light was written.");
        }
        if (cleave != CleaveEnd::Done) {
            return false;
        }
    }
    if (!CheckSomethingToBake()) {
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!GatherLevel(settings)) {
        return false;
    }
    UploadLevelInfo(settings);

    const std::uint64_t cancelledBefore = m_context->CancelledDispatches();
    if (m_monitor) {
        m_context->SetDispatchObserver([this](std::string_view, std::uint64_t done, std::uint64_t) {
            return ReportGroups(done);
        });
    }
    RunPasses(settings);
    m_context->SetDispatchObserver({});
    m_context->Flush();
    if (PassesCancelled(cancelledBefore)) {
        return false;
    }
    try {
        WriteBack();
    } catch (...) {
        ReleaseBakeBuffers();
        throw;
    }
    ReleaseBakeBuffers();
    PostTiming(start);
    return true;
}

bool CVeltraneBaker::OpenUndoStep() {
    IHostEditor& host = *m_host;
    if (host.StartUndo(u"Veltrane") < 0) {
        return false;
    }
    const std::int32_t sectorCount = host.GetLevel()->GetSectorCount();
    for (std::int32_t i = 0; i < sectorCount; ++i) {
        host.AddUndoSector(i, 0, 2);
    }
    sectorScopeCopy = BuildSectorScopeBits(host, m_nBakeFlags, sectorCount);
    return true;
}

bool CVeltraneBaker::CheckSomethingToBake() {
    IHostEditor& host = *m_host;
    m_nQueuedSectors = QueuedSectorCount(host, m_nBakeFlags);
    if (m_nQueuedSectors == 0) {
        PostHostMessage(host, kHostMessage_Info, "No sectors selected for light baking.");
        return false;
    }
    if (host.GetLevel()->GetLightCount() == 0) {
        PostHostMessage(host, kHostMessage_Info, "No lights available for baking.");
        return false;
    }
    PostHostMessage(host, kHostMessage_Info, "%u Sectors in Level queued for baking.",
                    static_cast<unsigned>(m_nQueuedSectors));
    return true;
}

bool CVeltraneBaker::GatherLevel(const BakeSettings& settings) {
    IHostEditor& host = *m_host;
    m_census = TakeSceneCensus(host);
    if (!m_census.bFitsArrays) {
        // Sizes beyond what the arrays can hold would wrap around and the gathering would write
        // past their ends.
        PostHostMessage(host, kHostMessage_Error,
                        "The level has too many sectors, surfaces, vertices or lights to bake.");
        return false;
    }
    PostHostMessage(host, kHostMessage_Info, "%u Vertices in Level queued for baking.",
                    static_cast<unsigned>(m_census.nTotalVertices));

    HostLevelHeader header;
    std::memset(&header, 0, sizeof header);
    host.GetLevel()->GetLevelHeader(&header, HostMask::kHeaderAll);
    // Only to report a broken master colormap now; the colormap stays cached for the sectors.
    m_caches.LoadColormap(host, header.masterColormap);

    CreateBakeBuffers();
    UploadSectorMask();
    UploadLayerMask();
    UploadLights();
    UploadGeometry(settings);
    CorrectFlags();
    return true;
}

void CVeltraneBaker::CorrectFlags() {
    if (m_lights.nSunLightIndex < 0) {
        m_nBakeFlags &= ~static_cast<std::uint32_t>(ELightBake_Sun);
    }
    if (m_lights.nSkyLightIndex < 0) {
        m_nBakeFlags &= ~static_cast<std::uint32_t>(ELightBake_Sky);
    }
    if ((m_nBakeFlags & ELightBake_Sun) && !SunHasDirection()) {
        // A sun exactly at its anchor (or at the origin without one) has no direction; the sun
        // kernel would write NaN into every lit vertex.
        PostHostMessage(*m_host, kHostMessage_Warning,
                        "The sun light has no direction (it sits on its anchor); skipping sun "
                        "light.");
        m_nBakeFlags &= ~static_cast<std::uint32_t>(ELightBake_Sun);
    }
}

void CVeltraneBaker::UploadLevelInfo(const BakeSettings& settings) {
    SLevelInfo info{};
    info.nSunLightIndex = m_lights.nSunLightIndex;
    info.nSkyLightIndex = m_lights.nSkyLightIndex;
    info.nAnchorLightIndex = m_lights.nAnchorLightIndex;
    info.nTotalSectors = m_census.nTotalSectors;
    info.nTotalSurfaces = m_census.nTotalSurfaces;
    // Vertices the host could not give a position for are left out of every pass.
    info.nTotalVertices = m_nVerticesGathered;
    info.nTotalLights = m_census.nTotalLights;
    info.nBakeFlags = m_nBakeFlags;
    info.nSkyEmissiveRays = settings.sky_emissive_ray_count;
    info.nIndirectRays = settings.indirect_ray_count;
    info.normalSmoothCos = NormalSmoothCos(settings.normal_smoothing_angle);
    m_context->UpdateSubresource(m_levelInfoBuffer.Get(), 0, nullptr, &info, 0, 0);
}

bool CVeltraneBaker::PassesCancelled(std::uint64_t cancelledBefore) {
    if (!StopRequested() && m_context->CancelledDispatches() == cancelledBefore) {
        return false;
    }
    // The host stopped a pass: the results are incomplete, so none of them is written.
    ReleaseBakeBuffers();
    PostHostMessage(*m_host, kHostMessage_Warning, "Light bake cancelled. No light was written.");
    return true;
}

void CVeltraneBaker::PostTiming(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    const float seconds = static_cast<float>(elapsed.count()) / 1e9f;
    PostHostMessage(*m_host, kHostMessage_Info, "Finished light bake in %g seconds.",
                    static_cast<double>(seconds));
}

void CVeltraneBaker::UploadSectorMask() {
    ScopedMap map(m_aSectorMasks, vc::MapType::Write);
    if (!map) {
        PostHostMessage(*m_host, kHostMessage_Error,
                        "Failed to map selection bitmask buffer for upload.");
        return;
    }
    const std::vector<std::uint32_t> words =
        BuildSectorScopeBits(*m_host, m_nBakeFlags, m_census.nTotalSectors);
    std::memcpy(map.As<std::uint32_t>(), words.data(), words.size() * sizeof(std::uint32_t));
}

void CVeltraneBaker::UploadLayerMask() {
    ScopedMap map(m_aLayerMasks, vc::MapType::Write);
    if (!map) {
        if (m_census.nTotalLayers > 0) {
            PostHostMessage(*m_host, kHostMessage_Error,
                            "Failed to map layer bitmask buffer for upload.");
        }
        return;
    }
    WriteLayerMask(*m_host, m_nBakeFlags, m_census.nTotalLayers, map.As<std::uint32_t>());
}

void CVeltraneBaker::UploadLights() {
    m_lights = SpecialLights{};
    ScopedMap map(m_aLights, vc::MapType::Write);
    if (!map) {
        PostHostMessage(*m_host, kHostMessage_Error, "Failed to map light buffer for upload.");
        return;
    }
    m_lights = ConvertLights(*m_host, m_nBakeFlags, m_census.nTotalLights, map.As<SLight>());
}

void CVeltraneBaker::UploadGeometry(const BakeSettings& settings) {
    m_nVerticesGathered = 0;
    const bool smoothing = settings.normal_smoothing_angle > 0;
    AdjacencyInput adjacency;
    {
        ScopedMap sectors(m_aSectors, vc::MapType::Write);
        ScopedMap surfaces(m_aSurfaces, vc::MapType::Write);
        ScopedMap vertices(m_aVertices, vc::MapType::Write);
        ScopedMap normals(m_aVertexNormals, vc::MapType::Write);
        if (!sectors || !surfaces || !vertices || !normals) {
            PostHostMessage(*m_host, kHostMessage_Error,
                            "Failed to map geometry buffers for upload.");
            return;
        }
        const GeometryArrays arrays{sectors.As<SSector>(), surfaces.As<SSurface>(),
                                    vertices.As<SVertex>(), normals.As<int4>()};
        m_nVerticesGathered = ConvertGeometry(*m_host, m_census, m_nBakeFlags, m_caches, arrays,
                                              smoothing ? &adjacency : nullptr)
                                  .nVerticesWritten;
    }
    if (smoothing) {
        UploadNeighborLists(adjacency);
    }
}

void CVeltraneBaker::UploadNeighborLists(AdjacencyInput& adjacency) {
    if (adjacency.vertices.size() != static_cast<std::size_t>(m_census.nTotalVertices)) {
        PostHostMessage(*m_host, kHostMessage_Error,
                        "Generated vertex count does not match the geometry buffers.");
        return;
    }
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> indices;
    if (!BuildNormalAdjacency(adjacency.vertices, adjacency.adjoinPairs, offsets, indices)) {
        PostHostMessage(*m_host, kHostMessage_Error, "Failed to build normal adjacency lists.");
        return;
    }
    if (!UploadUintArray(m_aNormalNeighborOffsets, offsets, "aNormalNeighborOffsets")) {
        PostHostMessage(*m_host, kHostMessage_Error, "Failed to upload normal neighbor offsets.");
        return;
    }
    if (!UploadUintArray(m_aNormalNeighborIndices, indices, "aNormalNeighborIndices")) {
        PostHostMessage(*m_host, kHostMessage_Error, "Failed to upload normal neighbor indices.");
        m_aNormalNeighborOffsets.Release();
    }
}

bool CVeltraneBaker::SunHasDirection() {
    // The same direction the sun kernel computes, from the host's light positions.
    const auto position = [this](std::int32_t index) {
        HostLightRecord record;
        std::memset(&record, 0, sizeof record);
        m_host->GetLevel()->GetLight(index, &record, HostMask::kLightPosition);
        return make_float3(static_cast<float>(record.position[0]),
                           static_cast<float>(record.position[1]),
                           static_cast<float>(record.position[2]));
    };
    float3 direction = position(m_lights.nSunLightIndex);
    if (m_lights.nAnchorLightIndex >= 0) {
        direction = direction - position(m_lights.nAnchorLightIndex);
    }
    const float3 unit = normalize(direction);
    return std::isfinite(unit.x) && std::isfinite(unit.y) && std::isfinite(unit.z);
}

void CVeltraneBaker::RunPasses(const BakeSettings& settings) {
    const auto V = static_cast<std::uint32_t>(m_nVerticesGathered);
    const std::uint32_t flags = m_nBakeFlags;
    const std::uint64_t lights = static_cast<std::uint64_t>(m_census.nTotalLights);
    GpuBuffer* input = &m_aVertexColorsA;
    GpuBuffer* output = &m_aVertexColorsB;

    if (settings.normal_smoothing_angle > 0 && m_census.nTotalVertices > 0) {
        const auto all = static_cast<std::uint64_t>(m_census.nTotalVertices);
        BeginPass(HostPassKey::kNormals, "vertex normals", "vertices", 256, all);
        RunNormalsKernel();
        EndPass(false);
    }
    if ((flags & ELightBake_Sun) && !StopRequested()) {
        BeginPass(HostPassKey::kSun, "sun", "rays", 256, V);
        RunLightingKernel(GroupsForThreads(V), m_sunKernel.Get(), *input, *output);
        EndPass(true);
    }
    if ((flags & ELightBake_Lights) && !StopRequested()) {
        BeginPass(HostPassKey::kLights, "point lights", "rays", lights, V * lights);
        RunLightingKernel(V, m_lightKernel.Get(), *input, *output);
        EndPass(true);
    }
    // A pass without rays has nothing to average: it is not run rather than dividing by zero.
    if ((flags & (ELightBake_Sky | ELightBake_Emissive)) && settings.sky_emissive_ray_count > 0 &&
        !StopRequested()) {
        const auto rays = static_cast<std::uint64_t>(settings.sky_emissive_ray_count);
        BeginPass(HostPassKey::kSky, "sky and emissive", "rays", rays, V * rays);
        RunLightingKernel(V, m_skyEmissiveKernel.Get(), *input, *output);
        EndPass(true);
    }
    if ((flags & ELightBake_Indirect) && settings.indirect_ray_count > 0) {
        if (m_aVertexColorsA.buffer && m_aVertexAccumulation.buffer) {
            m_context->CopyResource(m_aVertexColorsA.buffer.Get(),
                                    m_aVertexAccumulation.buffer.Get());
        }
        const float zero[4] = {0, 0, 0, 0};
        const auto rays = static_cast<std::uint64_t>(settings.indirect_ray_count);
        const std::int32_t bounces = settings.indirect_bounces;
        for (std::int32_t bounce = 1; bounce <= bounces && !StopRequested(); ++bounce) {
            BeginPass(HostPassKey::Bounce(bounce).c_str(),
                      "indirect light, bounce " + std::to_string(bounce) + " of " +
                          std::to_string(bounces),
                      "rays", rays, V * rays);
            if (output->uav) {
                m_context->ClearUnorderedAccessViewFloat(output->uav.Get(), zero);
            }
            RunLightingKernel(V, m_indirectKernel.Get(), *input, *output);
            std::swap(input, output);
            EndPass(true);
        }
    }
    if (!StopRequested()) {
        BeginPass(HostPassKey::kAmbient, "ambient lights", "vertices", 1, V);
        RunLightingKernel(V, m_ambientKernel.Get(), *input, *output);
        EndPass(true);
    }
}

void CVeltraneBaker::WriteBack() {
    const MappedResults results(m_aVertexAccumulation, m_aVertices, m_aSectors, m_aSurfaces,
                                m_aLayerMasks, m_aSectorMasks);
    if (!results.Complete(m_census)) {
        PostHostMessage(*m_host, kHostMessage_Error,
                        "Failed to map geometry buffers for download.");
        return;
    }
    const WriteBackInputs in = results.Inputs(m_census, m_nVerticesGathered, m_nBakeFlags);
    // A value that is not finite would make the saved level unreadable: nothing is written and
    // the command fails with the reason (the tool window posts it).
    // Mapped for writing as the masks are: the array is only read (it allows no read map).
    ScopedMap lights(m_aLights, vc::MapType::Write);
    const std::string fault = FindNonFiniteBakedLight(*m_host, in, lights.As<const SLight>(),
                                                      lights ? m_census.nTotalLights : 0);
    if (!fault.empty()) {
        throw std::runtime_error(fault);
    }
    WriteBakedLight(*m_host, in);
}

void CVeltraneBaker::CleaveAll() {
    RunCleaveAll(*m_host, m_nBakeFlags, sectorScopeCopy, m_monitor);
}
