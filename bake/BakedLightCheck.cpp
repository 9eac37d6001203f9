/*
 * Returns a message for the first baked number that is not finite, or an empty string when there
 * is none. Light records are tested first, then each vertex's post-processed light, then each
 * sector's mean. The vertex pass leaves its intensities in a map keyed by sector, surface and
 * corner, and the sector pass reads them back, so the vertex pass has to finish first.
 */
#include "bake/BakedLightCheck.h"

#include "bake/PostProcess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

bool Finite(const float4& c) {
    return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) && std::isfinite(c.w);
}

// Keys stay distinct while corner and surface are below 2^20 and sector is below 2^24, since the
// three bit fields then do not overlap. Sector 1, surface 2, corner 3 gives 2^40 + 2 * 2^20 + 3.
std::uint64_t CornerKey(std::uint32_t sector, std::uint32_t surface, std::uint32_t corner) {
    return (static_cast<std::uint64_t>(sector) << 40) ^
           (static_cast<std::uint64_t>(surface) << 20) ^ corner;
}

const char* const kNothingWritten = kNothingWrittenNote;

} // namespace

std::string FindNonFiniteBakedLight(IHostEditor& host, const WriteBackInputs& in,
                                    const SLight* lights, std::int32_t lightCount) {
    for (std::int32_t i = 0; i < lightCount && lights != nullptr; ++i) {
        const SLight& light = lights[i];
        if (!Finite(light.color) || !Finite(light.position) || !std::isfinite(light.range)) {
            return "Light " + std::to_string(i) +
                   " cannot be baked: its colour times its colour scale, its intensity, range or "
                   "position is beyond single precision." +
                   kNothingWritten;
        }
    }

    // The vertices the write-back would store, as it would store them.
    const bool toneMap = (in.nBakeFlags & ELightBake_ToneMap) != 0;
    const bool gamma = (in.nBakeFlags & ELightBake_GammaCorrect) != 0;
    std::unordered_map<std::uint64_t, float> written;
    // A negative count would become a huge size_t, so it is clamped to 0; the loop below then does
    // nothing.
    written.reserve(static_cast<std::size_t>(std::max(in.nTotalVertices, 0)));
    for (std::int32_t v = 0; v < in.nTotalVertices; ++v) {
        const SVertex& vertex = in.aVertices[v];
        const std::uint32_t s = vertex.nSectorIndex;
        const std::int32_t layer = in.aSectors[s].nLayerIndex;
        // The range test comes first so that a negative layer is never cast to a huge bit index;
        // such a vertex counts as not baked.
        const bool layerBaked = layer >= 0 && layer < in.nTotalLayers &&
                                BitSetTest(in.aLayerMasks, static_cast<std::uint32_t>(layer));
        if (!BitSetTest(in.aSectorMasks, s) || !layerBaked ||
            !(in.aSurfaces[vertex.nSurfaceIndex].nFlags & EGpuSurface_IsVisible)) {
            continue;
        }
        const float4 c = PostProcessLight(in.aVertexAccumulation[v], toneMap, gamma);
        if (!Finite(c)) {
            return "The light baked at sector " + std::to_string(s) + ", surface " +
                   std::to_string(vertex.nLocalData.x) +
                   " is not finite: the lights that reach it add up beyond single precision." +
                   kNothingWritten;
        }
        written[CornerKey(s, vertex.nLocalData.x, vertex.nLocalData.y)] = c.w;
    }

    // Each sector's mean, summed in the write-back's order over the new and the kept values.
    for (std::int32_t s = 0; s < in.nTotalSectors; ++s) {
        if (!BitSetTest(in.aSectorMasks, static_cast<std::uint32_t>(s))) {
            continue;
        }
        HostSectorRecord record;
        std::memset(&record, 0, sizeof record);
        host.GetLevel()->GetSector(s, &record, HostMask::kSectorFlags);
        // Either keep flag exempts the sector from the mean check, though its vertices were still
        // checked above.
        if (record.flags & (kHostSector_KeepLight1 | kHostSector_KeepLight2)) {
            continue;
        }
        const float mean = SectorMeanLight(
            host, s,
            [&host, &written, s](int j, int k) {
                const auto found = written.find(CornerKey(static_cast<std::uint32_t>(s),
                                                          static_cast<std::uint32_t>(j),
                                                          static_cast<std::uint32_t>(k)));
                float light[4] = {0, 0, 0, 0};
                // A corner missing from the map was skipped above or not gathered, so the light
                // the host holds now takes part in the mean, its element 0 standing in for w.
                if (found == written.end()) {
                    host.GetLevel()->GetVertexLight(s, j, k, light);
                }
                return found != written.end() ? found->second : light[0];
            },
            [](int) {});
        // Finite intensities can still overflow when added: two of 3e38 make 6e38, above the
        // largest float of about 3.4e38.
        if (!std::isfinite(mean)) {
            return "The light value of sector " + std::to_string(s) +
                   " (the mean of its vertex intensities) is not finite: they add up beyond "
                   "single precision." +
                   kNothingWritten;
        }
    }
    return {};
}
