// A bake: undo step, optional cleave, checks, gathering, the passes in their fixed order,
// write-back and timing.
#include "bake/BakeRun.h"
#include "bake/BakedLightCheck.h"
#include "bake/MappedResults.h"
#include "host/HostMessage.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace {

// Rounds up, so a partly filled last group still runs: 0 vertices give 0 groups, 256 give 1 and
// 257 give 2. The callers' count comes from a non-negative 32-bit signed value, so adding 255
// can't wrap.
std::uint32_t GroupsForThreads(std::uint32_t vertices) {
    return (vertices + 255) / 256;
}

} // namespace

// The flags are derived once, from the settings and the scope; CorrectFlags later clears the bits
// of lights the level can't supply.
CBakeRun::CBakeRun(SBakeTool& tool, std::uint32_t scope, const BakeSettings& settings)
    : m_nBakeFlags(BuildBakeFlags(settings, scope)), m_tool(tool), m_settings(settings) {}

// Covers the exits that don't release the buffers themselves, such as an exception out of
// RunPasses. Most ends of Run have already released them, so ReleaseBakeBuffers has to bear being
// called twice.
CBakeRun::~CBakeRun() {
    ReleaseBakeBuffers();
}

// Returns true only once the light is written. It returns false when the bake ends early without
// an error (undo refused, cleave not done, nothing to bake, level too large, cancelled) and throws
// when a stage failed. Stages report through Fail and carry on; the ThrowIfFailed calls between
// them turn that into the exception, so a new stage needs such a check before its results are
// used.
bool CBakeRun::Run() {
    const BakeSettings& settings = m_settings;
    // Comes before the cleave and the write-back, the two steps that change the level, and also
    // fills the sectorScopeCopy that the cleave takes.
    if (!OpenUndoStep()) {
        return false;
    }
    // Cleave on bake: the cleave asks first and may end the command; the level is read only
    // afterwards, so the bake lights the cleaved surfaces.
    if (m_nBakeFlags & (ELightBake_AllowLightCleave | ELightBake_AllowSunCleave)) {
        const CleaveEnd cleave = CleaveShadows(*m_tool.host, m_nBakeFlags, sectorScopeCopy, true,
                                               m_tool.ask, m_tool.monitor);
        if (cleave == CleaveEnd::Stopped) {
            PostHostMessage(*m_tool.host, kHostMessage_Warning,
                            "Light bake cancelled. No light was written.");
        }
        if (cleave != CleaveEnd::Done) {
            return false;
        }
    }
    if (!CheckSomethingToBake()) {
        return false;
    }
    // Started after the cleave, so the time the user takes to answer its question isn't counted.
    const auto start = std::chrono::steady_clock::now();
    if (!GatherLevel(settings)) {
        ReleaseBakeBuffers();
        return false;
    }
    // GatherLevel returns true even if an upload failed. Stopping here keeps half-filled arrays
    // and inputs out of the relight plan and the passes.
    ThrowIfFailed();
    UploadLevelInfo(settings);
    // PlanRelight compares m_inputs with the kept inputs, so it has to follow UploadLevelInfo,
    // which fills in the flags, ray counts and light indices. With walkEachPass the plan stays
    // empty, and the kept record is dropped just below.
    m_plan = m_tool.walkEachPass ? SRelightPlan{} : PlanRelight(m_tool.kept, m_inputs);
    m_bRelit = m_plan.walks;
    if (!m_plan.walks) {
        m_tool.kept.Release(); // before the new record is made, so that two are never held
    }

    {
        // The observer reports to this bake: it goes with the passes, however they end.
        struct Observing {
            // The observer's lambda captures this run. Left on the context, which outlives the
            // run, it would be called with a dangling pointer; the destructor clears it even when
            // RunPasses throws.
            vc::DeviceContext& context;
            ~Observing() { context.SetDispatchObserver({}); }
        } observing{*m_tool.context.Get()};
        if (m_tool.monitor) {
            m_tool.context->SetDispatchObserver(
                [this](std::string_view, std::uint64_t done, std::uint64_t) {
                    return ReportGroups(done);
                });
        }
        RunPasses(settings);
    }
    m_tool.context->Flush();
    // Checked before the cancel, so a pass that failed is reported as a failure even if the host
    // also asked to stop.
    ThrowIfFailed();
    if (PassesCancelled()) {
        // What the kept record held may be half replaced: the next bake walks again.
        m_tool.kept.Release();
        return false;
    }
    // WriteBack throws by itself on light that isn't finite, which bypasses ThrowIfFailed, so the
    // same cleanup is done here. Its maps are closed by the unwinding before the buffers are
    // released.
    try {
        WriteBack();
    } catch (...) {
        ReleaseBakeBuffers();
        m_tool.kept.Release();
        throw;
    }
    // Catches the other way WriteBack can fail: a result array that couldn't be mapped is only
    // noted through Fail.
    ThrowIfFailed();
    // The record is marked valid only after the light was written. Inputs, blocks and light
    // buffers have to be stored together, because the next PlanRelight judges the buffers by
    // comparing these inputs.
    if (!m_tool.walkEachPass) {
        // Left empty when this bake didn't smooth, so that UploadGeometry can't take plain normals
        // for smoothed ones.
        m_tool.kept.smoothedNormals =
            settings.normal_smoothing_angle > 0 ? m_aVertexNormals : GpuBuffer{};
        m_tool.kept.valid = true;
        m_tool.kept.inputs = std::move(m_inputs);
        m_tool.kept.blocks = std::move(m_blocks);
        m_tool.kept.sunLight = m_aSunLight;
        m_tool.kept.pointLight = m_aPointLight;
    } else {
        m_tool.kept.Release();
    }
    // The inputs were either moved from or, with walkEachPass, are still full; both cases end with
    // an empty set.
    m_inputs = {};
    ReleaseBakeBuffers();
    PostTiming(start);
    return true;
}

// Only notes the failure and returns, so the caller has to leave by itself. The first message is
// kept, since later failures are often just its consequences.
void CBakeRun::Fail(const char* message) {
    if (!m_bFailed) {
        m_failure = message;
    }
    m_bFailed = true;
}

// Costs nothing when no stage failed, so it can stand after any of them. The flag is cleared
// before the throw, which leaves the run without a pending failure.
void CBakeRun::ThrowIfFailed() {
    if (!m_bFailed) {
        return;
    }
    // Nothing of a bake whose stage failed is written; its kept record may be half made. The
    // command fails with the reason, which the tool window posts.
    ReleaseBakeBuffers();
    m_tool.kept.Release();
    m_inputs = {};
    m_bFailed = false;
    throw std::runtime_error(m_failure + kNothingWrittenNote);
}

bool CBakeRun::OpenUndoStep() {
    IHostEditor& host = *m_tool.host;
    if (host.StartUndo(u"Veltrane") < 0) {
        return false;
    }
    const std::int32_t sectorCount = host.GetLevel()->GetSectorCount();
    // Registers every sector of the level, not just those in the bake's scope.
    for (std::int32_t i = 0; i < sectorCount; ++i) {
        host.AddUndoSector(i, 0, 2);
    }
    // Taken before any cleave, so it holds the scope as the command began. UploadSectorMask builds
    // its own bits afterwards, from the census of the level as it then is.
    sectorScopeCopy = BuildSectorScopeBits(host, m_nBakeFlags, sectorCount);
    return true;
}

// Runs after the cleave and before any buffer is made, so both refusals can simply return. Sectors
// are tested first: with neither sectors nor lights, only the sector message is posted.
bool CBakeRun::CheckSomethingToBake() {
    IHostEditor& host = *m_tool.host;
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

// The census comes first because its counts bound the uploads that follow. Its size check is the
// only cause of a false return; a failed upload is left for ThrowIfFailed. CorrectFlags comes
// last, as it needs the light indices that UploadLights finds.
bool CBakeRun::GatherLevel(const BakeSettings& settings) {
    IHostEditor& host = *m_tool.host;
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
    m_tool.caches.LoadColormap(host, header.masterColormap);

    CreateBakeBuffers();
    UploadSectorMask();
    UploadLayerMask();
    UploadLights();
    UploadGeometry(settings);
    CorrectFlags();
    return true;
}

// A negative index means the level has no such light, and clearing the bit makes the pass skip it.
// The sun's index is tested first, so SunHasDirection is never asked about light -1.
void CBakeRun::CorrectFlags() {
    if (m_lights.nSunLightIndex < 0) {
        m_nBakeFlags &= ~static_cast<std::uint32_t>(ELightBake_Sun);
    }
    if (m_lights.nSkyLightIndex < 0) {
        m_nBakeFlags &= ~static_cast<std::uint32_t>(ELightBake_Sky);
    }
    if ((m_nBakeFlags & ELightBake_Sun) && !SunHasDirection()) {
        // A sun exactly at its anchor (or at the origin without one) has no direction; the sun
        // kernel would write NaN into every lit vertex.
        PostHostMessage(*m_tool.host, kHostMessage_Warning,
                        "The sun light has no direction (it sits on its anchor); skipping sun "
                        "light.");
        m_nBakeFlags &= ~static_cast<std::uint32_t>(ELightBake_Sun);
    }
}

// Has to run after CorrectFlags and UploadGeometry, whose flags and vertex count it copies. The
// kernels' constants and the inputs kept for the next bake are filled from the same values here; a
// new constant that affects the walks belongs in both.
void CBakeRun::UploadLevelInfo(const BakeSettings& settings) {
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
    m_tool.context->UpdateSubresource(m_tool.levelInfoBuffer.Get(), 0, nullptr, &info, 0, 0);
    m_inputs.verticesGathered = m_nVerticesGathered;
    m_inputs.bakeFlags = m_nBakeFlags;
    m_inputs.skyEmissiveRays = settings.sky_emissive_ray_count;
    m_inputs.indirectRays = settings.indirect_ray_count;
    m_inputs.normalSmoothCos = info.normalSmoothCos;
    m_inputs.sunLight = m_lights.nSunLightIndex;
    m_inputs.anchorLight = m_lights.nAnchorLightIndex;
}

// Does more than answer: on a stop it also releases the bake's buffers and posts the warning, so
// Run calls it once, after the passes.
bool CBakeRun::PassesCancelled() {
    // The one stop signal: set when the host's monitor answers no, which is also what makes the
    // device cancel a dispatch.
    if (!StopRequested()) {
        return false;
    }
    // The host stopped a pass: the results are incomplete, so none of them is written.
    ReleaseBakeBuffers();
    PostHostMessage(*m_tool.host, kHostMessage_Warning,
                    "Light bake cancelled. No light was written.");
    return true;
}

// The steady clock isn't moved by changes to the system time. 2,500,000,000 ns become 2.5 and are
// posted as "2.5 seconds".
void CBakeRun::PostTiming(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - start);
    const float seconds = static_cast<float>(elapsed.count()) / 1e9f;
    PostHostMessage(*m_tool.host, kHostMessage_Info, "Finished light bake in %g seconds.",
                    static_cast<double>(seconds));
}

void CBakeRun::UploadSectorMask() {
    ScopedMap map(m_aSectorMasks, vc::MapType::Write);
    // A failed map counts as an error here without looking at the count, unlike in the layer and
    // light uploads: CheckSomethingToBake has already made sure that at least one sector is
    // queued.
    if (!map) {
        Fail("Failed to map selection bitmask buffer for upload.");
        return;
    }
    std::vector<std::uint32_t> words =
        BuildSectorScopeBits(*m_tool.host, m_nBakeFlags, m_census.nTotalSectors);
    std::memcpy(map.As<std::uint32_t>(), words.data(), words.size() * sizeof(std::uint32_t));
    // Moved only after the copy to the buffer, since the move leaves words without its contents.
    m_inputs.sectorMasks = std::move(words);
}

void CBakeRun::UploadLayerMask() {
    ScopedMap map(m_aLayerMasks, vc::MapType::Write);
    if (!map) {
        // A level without layers has no array to map, which is normal; it is an error only when
        // there were layers to write. The inputs are emptied so that the next comparison sees no
        // layers.
        if (m_census.nTotalLayers > 0) {
            Fail("Failed to map layer bitmask buffer for upload.");
        }
        m_inputs.layerMasks.clear();
        return;
    }
    WriteLayerMask(*m_tool.host, m_nBakeFlags, m_census.nTotalLayers, map.As<std::uint32_t>());
    const std::uint32_t* words = map.As<const std::uint32_t>();
    // Copied while the map is still open; the pointer is no good once ScopedMap closes it.
    m_inputs.layerMasks.assign(words,
                               words + BitSetWordCount(std::uint32_t(m_census.nTotalLayers)));
}

void CBakeRun::UploadLights() {
    // Reset first, so that the early return below can't leave indices from before.
    m_lights = SpecialLights{};
    ScopedMap map(m_aLights, vc::MapType::Write);
    if (!map) {
        if (m_census.nTotalLights > 0) {
            Fail("Failed to map light buffer for upload.");
        }
        m_inputs.lights.clear();
        return;
    }
    m_lights = ConvertLights(*m_tool.host, m_nBakeFlags, m_census.nTotalLights, map.As<SLight>());
    const SLight* lights = map.As<const SLight>();
    m_inputs.lights.assign(lights, lights + m_census.nTotalLights);
}

// Fills the four geometry arrays, keeps a copy of them for the next bake's comparison, then
// settles where smoothed normals come from. The inner block closes the maps before that last step,
// because m_aVertexNormals may be replaced by the kept buffer.
void CBakeRun::UploadGeometry(const BakeSettings& settings) {
    m_nVerticesGathered = 0;
    const bool smoothing = settings.normal_smoothing_angle > 0;
    AdjacencyInput adjacency;
    {
        ScopedMap sectors(m_aSectors, vc::MapType::Write);
        ScopedMap surfaces(m_aSurfaces, vc::MapType::Write);
        ScopedMap vertices(m_aVertices, vc::MapType::Write);
        ScopedMap normals(m_aVertexNormals, vc::MapType::Write);
        const bool empty = m_census.nTotalSectors == 0 && m_census.nTotalVertices == 0;
        if (!empty && (!sectors || !surfaces || !vertices || !normals)) {
            Fail("Failed to map geometry buffers for upload.");
            return;
        }
        const GeometryArrays arrays{sectors.As<SSector>(), surfaces.As<SSurface>(),
                                    vertices.As<SVertex>(), normals.As<int4>()};
        // The adjacency is collected only when smoothing is on. The count returned can be below
        // the census total, and it is the one the lighting passes run over.
        m_nVerticesGathered = ConvertGeometry(*m_tool.host, m_census, m_nBakeFlags, m_tool.caches,
                                              arrays, smoothing ? &adjacency : nullptr)
                                  .nVerticesWritten;
        const auto copy = [](auto& to, const ScopedMap& from, std::int32_t count) {
            using T = typename std::remove_reference_t<decltype(to)>::value_type;
            const T* data = from.As<const T>();
            // A null map gives an empty range instead of reading from a null pointer, which is
            // what an empty level needs.
            to.assign(data, data + (data != nullptr ? count : 0));
        };
        copy(m_inputs.sectors, sectors, m_census.nTotalSectors);
        copy(m_inputs.surfaces, surfaces, m_census.nTotalSurfaces);
        copy(m_inputs.vertices, vertices, m_census.nTotalVertices);
        copy(m_inputs.normals, normals, m_census.nTotalVertices);
    }
    const SKeptRecord& kept = m_tool.kept;
    // The kept normals serve only if they exist, were smoothed with the same cosine and belong to
    // the same geometry. Lights aren't compared, so a bake after a mere light change can skip
    // building the neighbor lists.
    m_bKeptNormals =
        smoothing && !m_tool.walkEachPass && kept.valid && kept.smoothedNormals.buffer &&
        NormalSmoothCos(settings.normal_smoothing_angle) == kept.inputs.normalSmoothCos &&
        SameGeometry(kept.inputs, m_inputs);
    if (m_bKeptNormals) {
        m_aVertexNormals = kept.smoothedNormals; // the same geometry smoothed the same way
    } else if (smoothing) {
        UploadNeighborLists(adjacency);
    }
}

void CBakeRun::UploadNeighborLists(AdjacencyInput& adjacency) {
    // Not passed to Fail: the bake carries on without neighbor lists. The failures further down do
    // go through Fail and end the bake.
    if (adjacency.vertices.size() != static_cast<std::size_t>(m_census.nTotalVertices)) {
        // A vertex the host could not give is left out of the bake; only the smoothing, which
        // needs every vertex, is skipped.
        PostHostMessage(*m_tool.host, kHostMessage_Error,
                        "Generated vertex count does not match the geometry buffers.");
        return;
    }
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> indices;
    if (!BuildNormalAdjacency(adjacency.vertices, adjacency.adjoinPairs, offsets, indices)) {
        Fail("Failed to build normal adjacency lists.");
        return;
    }
    if (!UploadUintArray(m_aNormalNeighborOffsets, offsets, "aNormalNeighborOffsets")) {
        Fail("Failed to upload normal neighbor offsets.");
        return;
    }
    if (!UploadUintArray(m_aNormalNeighborIndices, indices, "aNormalNeighborIndices")) {
        Fail("Failed to upload normal neighbor indices.");
        // Offsets are of no use without their indices, so neither is left behind.
        m_aNormalNeighborOffsets.Release();
    }
}

// Needs a valid sun index. With sun and anchor both at (64, 0, 128) the difference is (0, 0, 0),
// normalizing it divides by a zero length, and the result isn't finite: false. A sun at (100, 0,
// 0) without an anchor gives (1, 0, 0): true.
bool CBakeRun::SunHasDirection() {
    // The same direction the sun kernel computes, from the host's light positions.
    const auto position = [this](std::int32_t index) {
        HostLightRecord record;
        std::memset(&record, 0, sizeof record);
        m_tool.host->GetLevel()->GetLight(index, &record, HostMask::kLightPosition);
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

// The order matters: normals come before the light that uses them, and direct light before the
// bounces that gather it. Each pass tests StopRequested first, so a stop skips the rest. BeginPass
// gets the work per group and the total: 1000 vertices and 8 lights run as 1000 groups of 8 rays,
// 8000 in all, while the sun takes 4 groups of 256 for its 1000.
void CBakeRun::RunPassesWalkingEachPass(const BakeSettings& settings) {
    const auto V = static_cast<std::uint32_t>(m_nVerticesGathered);
    const std::uint32_t flags = m_nBakeFlags;
    // Held in 64 bits so that the products with V don't wrap: 1,000,000 vertices and 5,000 lights
    // make 5,000,000,000 rays, more than 32 bits hold.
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
        RunLightingKernel(GroupsForThreads(V), m_tool.sunKernel.Get(), *input, *output);
        EndPass(true);
    }
    if ((flags & ELightBake_Lights) && !StopRequested()) {
        BeginPass(HostPassKey::kLights, "point lights", "rays", lights, V * lights);
        RunLightingKernel(V, m_tool.lightKernel.Get(), *input, *output);
        EndPass(true);
    }
    // A pass without rays has nothing to average: it is not run rather than dividing by zero.
    if ((flags & (ELightBake_Sky | ELightBake_Emissive)) && settings.sky_emissive_ray_count > 0 &&
        !StopRequested()) {
        const auto rays = static_cast<std::uint64_t>(settings.sky_emissive_ray_count);
        BeginPass(HostPassKey::kSky, "sky and emissive", "rays", rays, V * rays);
        RunLightingKernel(V, m_tool.skyEmissiveKernel.Get(), *input, *output);
        EndPass(true);
    }
    if ((flags & ELightBake_Indirect) && settings.indirect_ray_count > 0) {
        if (m_aVertexColorsA.buffer && m_aVertexAccumulation.buffer) {
            // Input is still buffer A, as no pass above swaps, so the first bounce gathers the
            // light accumulated by the direct passes.
            m_tool.context->CopyResource(m_aVertexColorsA.buffer.Get(),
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
            // From the second bounce on, this buffer holds what an earlier bounce read, so it is
            // cleared before it is written again.
            if (output->uav) {
                m_tool.context->ClearUnorderedAccessViewFloat(output->uav.Get(), zero);
            }
            RunLightingKernel(V, m_tool.indirectKernel.Get(), *input, *output);
            // Bounce 1 reads A and writes B, bounce 2 reads B and writes A; each one gathers only
            // the light of the bounce before it.
            std::swap(input, output);
            EndPass(true);
        }
    }
    // Has no flag of its own here and runs unless the bake was stopped. Coming after the bounces,
    // its light isn't in the copy they started from.
    if (!StopRequested()) {
        BeginPass(HostPassKey::kAmbient, "ambient lights", "vertices", 1, V);
        RunLightingKernel(V, m_tool.ambientKernel.Get(), *input, *output);
        EndPass(true);
    }
}

// Checks everything before writing anything, so the level gets either all of the light or none.
// Run has to call ThrowIfFailed afterwards, because a failed map returns normally from here.
void CBakeRun::WriteBack() {
    const MappedResults results(m_aVertexAccumulation, m_aVertices, m_aSectors, m_aSurfaces,
                                m_aLayerMasks, m_aSectorMasks);
    if (!results.Complete(m_census)) {
        Fail("Failed to map geometry buffers for download.");
        return;
    }
    const WriteBackInputs in = results.Inputs(m_census, m_nVerticesGathered, m_nBakeFlags);
    // A value that is not finite would make the saved level unreadable: nothing is written and
    // the command fails with the reason (the tool window posts it).
    // Mapped for writing as the masks are: the array is only read (it allows no read map).
    ScopedMap lights(m_aLights, vc::MapType::Write);
    // If the lights can't be mapped, the count passed is 0, so the null pointer isn't read.
    const std::string fault = FindNonFiniteBakedLight(*m_tool.host, in, lights.As<const SLight>(),
                                                      lights ? m_census.nTotalLights : 0);
    if (!fault.empty()) {
        throw std::runtime_error(fault);
    }
    WriteBakedLight(*m_tool.host, in);
}
