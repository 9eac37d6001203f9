/*
 * Carries finished light from the mapped arrays into the host, or into a list. Both routes share
 * one loop that picks the baked, visible vertices and post-processes their light, so the list
 * matches what is stored. When storing, the vertices must go first, because each sector's light is
 * then averaged from the vertex light read back from the host.
 */
#include "bake/WriteBack.h"

#include "bake/PostProcess.h"

#include <cstring>

namespace {

bool IsLayerBaked(const WriteBackInputs& in, std::int32_t layer) {
    // A layer the host did not report is treated as not visible; the mask is never read past
    // its words.
    return layer >= 0 && layer < in.nTotalLayers &&
           BitSetTest(in.aLayerMasks, static_cast<std::uint32_t>(layer));
}

// Calls store(vertex, light) for every vertex whose sector and layer are baked and whose surface
// is visible, with its light post-processed as the flags ask.
template <class Store>
void ForEachWrittenVertex(const WriteBackInputs& in, Store&& store) {
    const bool toneMap = (in.nBakeFlags & ELightBake_ToneMap) != 0;
    const bool gamma = (in.nBakeFlags & ELightBake_GammaCorrect) != 0;
    for (std::int32_t v = 0; v < in.nTotalVertices; ++v) {
        const SVertex& vertex = in.aVertices[v];
        const std::uint32_t s = vertex.nSectorIndex;
        // A sector's mask bit alone is not enough: its layer must be baked too, and a hidden
        // surface in a baked sector leaves the stored light of its vertices untouched.
        if (!BitSetTest(in.aSectorMasks, s) || !IsLayerBaked(in, in.aSectors[s].nLayerIndex) ||
            !(in.aSurfaces[vertex.nSurfaceIndex].nFlags & EGpuSurface_IsVisible)) {
            continue;
        }
        store(vertex, PostProcessLight(in.aVertexAccumulation[v], toneMap, gamma));
    }
}

void WriteVertexLight(IHostEditor& host, const WriteBackInputs& in) {
    ForEachWrittenVertex(in, [&host](const SVertex& vertex, const float4& c) {
        host.GetLevel()->SetVertexLight(static_cast<int>(vertex.nSectorIndex),
                                        static_cast<int>(vertex.nLocalData.x),
                                        static_cast<int>(vertex.nLocalData.y), c.w, c.x, c.y, c.z);
    });
}

void WriteSectorLight(IHostEditor& host, const WriteBackInputs& in) {
    for (std::int32_t s = 0; s < in.nTotalSectors; ++s) {
        if (!BitSetTest(in.aSectorMasks, static_cast<std::uint32_t>(s))) {
            continue;
        }
        // Averages what the host now holds, so corners that the vertex loop skipped count with the
        // light they already had: intensities of 0.5 and 1.0 give 0.75. Each surface is committed
        // once its corners have been read.
        const float mean = SectorMeanLight(
            host, s,
            [&host, s](int j, int k) {
                float light[4] = {0, 0, 0, 0};
                host.GetLevel()->GetVertexLight(s, j, k, light);
                return light[0];
            },
            [&host, s](int j) { host.GetLevel()->CommitSurface(s, j, 0); });
        HostSectorRecord record;
        std::memset(&record, 0, sizeof record);
        host.GetLevel()->GetSector(s, &record, HostMask::kSectorFlags | HostMask::kSectorLight);
        // Either keep flag preserves the sector's own light value, yet the sector is still
        // committed below.
        if (!(record.flags & (kHostSector_KeepLight1 | kHostSector_KeepLight2))) {
            record.light = static_cast<double>(mean);
            host.GetLevel()->SetSector(s, &record, HostMask::kSectorLight);
        }
        host.GetLevel()->CommitSector(s);
    }
}

} // namespace

void WriteBakedLight(IHostEditor& host, const WriteBackInputs& in) {
    WriteVertexLight(host, in);
    WriteSectorLight(host, in);
}

void CollectBakedLight(const WriteBackInputs& in, std::vector<HostVertexLight>& out) {
    // A list reused from an earlier call starts empty, so old entries do not mix with new ones.
    out.clear();
    ForEachWrittenVertex(in, [&out](const SVertex& vertex, const float4& c) {
        out.push_back(HostVertexLight{static_cast<std::int32_t>(vertex.nSectorIndex),
                                      static_cast<std::int32_t>(vertex.nLocalData.x),
                                      static_cast<std::int32_t>(vertex.nLocalData.y), c.w, c.x, c.y,
                                      c.z});
    });
}
