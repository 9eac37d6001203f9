#pragma once
// The step of the sector walk over the prepared records: where a segment leaves one sector. Kept
// inline so that the walk's loop keeps the segment's lanes in registers from one sector to the
// next.

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/Lanes.h"
#include "kernels/SectorExit.h"
#include "kernels/WalkGeometry.h"

#include <bit>
#include <cstdint>

namespace walk_detail {

using namespace lanes;

// Whether the polygon holds the crossing h (relative to the surface's first corner): every edge
// within the edge tolerance, four at a time. The order of the edges does not change the answer.
inline bool InsidePolygon(const SWalkEdgeQuad* quad, const SWalkEdgeQuad* end, float3 h) {
    const Lanes x = Splat4(h.x), y = Splat4(h.y), z = Splat4(h.z);
    const Lanes tolerance = Splat4(-kEdgeTolerance);
    // A surface that can be crossed has at least one quad.
    do {
        // dot(inward, h - corner), lane by lane.
        const Lanes d = Load(quad->inwardX) * (x - Load(quad->cornerX)) +
                        Load(quad->inwardY) * (y - Load(quad->cornerY)) +
                        Load(quad->inwardZ) * (z - Load(quad->cornerZ));
        if (Bits(d < tolerance) != 0) {
            return false;
        }
    } while (++quad != end);
    return true;
}

inline const SWalkEdgeQuad* EdgeQuadAt(const WalkGeometry& g, std::uint32_t byteOffset) {
    return reinterpret_cast<const SWalkEdgeQuad*>(
        reinterpret_cast<const char*>(g.edgeQuads.data()) + byteOffset);
}

} // namespace walk_detail

// Where the segment o + d * t, which entered the sector at t0, leaves it (SectorExit.h's rule):
// the planes four at a time, then the polygon test of the first crossing.
[[gnu::always_inline]] inline SWalkExit PreparedSectorExit(const LightingResources& r,
                                                           const WalkGeometry& g,
                                                           std::uint32_t sectorIndex, float3 o,
                                                           float3 d, float3 inward, float t0) {
    using namespace walk_detail;
    const SWalkSector& sector = ArrayView(g.sectors)[sectorIndex];
    const Lanes ox = Splat4(o.x), oy = Splat4(o.y), oz = Splat4(o.z);
    const Lanes dx = Splat4(d.x), dy = Splat4(d.y), dz = Splat4(d.z);
    const Lanes ux = Splat4(inward.x), uy = Splat4(inward.y), uz = Splat4(inward.z);
    const Lanes tolerance = Splat4(kPlaneTolerance);
    const Lanes zero = Splat4(0.0f);
    const Lanes entered = Splat4(t0);
    const Lanes never = Splat4(kNoCrossing);
    SPlaneCrossing best{kNoCrossing, kNoCrossing, false};
    const SWalkSurfaceBlock* bestBlock = nullptr;
    unsigned bestLane = 0;
    const SWalkSurfaceBlock* block = g.surfaceBlocks.data() + sector.firstBlock;
    for (const SWalkSurfaceBlock* const last = block + sector.blockCount; block != last; ++block) {
        const Lanes nx = Load(block->normalX), ny = Load(block->normalY), nz = Load(block->normalZ);
        const Lanes nd = nx * dx + ny * dy + nz * dz;
        const Mask facing = nd < zero;
        if (Bits(facing) == 0) {
            continue;
        }
        const Lanes px = Load(block->originX), py = Load(block->originY), pz = Load(block->originZ);
        const Lanes ds = nx * (ox - px) + ny * (oy - py) + nz * (oz - pz);
        const Lanes de = ds + nd;
        const Mask inPlane = (Abs(ds) <= tolerance) & (Abs(de) <= tolerance);
        const Lanes in = nx * ux + ny * uy + nz * uz;
        const unsigned candidate = Bits(facing & (de <= tolerance)) & ~Bits(inPlane & (in > zero));
        if (candidate == 0) {
            continue;
        }
        const Mask atEntry = inPlane | ((ds + entered * nd) <= tolerance);
        const Lanes crossing = ds / -nd;
        const Lanes t = atEntry ? entered : (crossing < entered ? entered : crossing);
        const Lanes key = atEntry ? in / -nd : never;
        const unsigned lies = Bits(inPlane);
        // In the sector's order, so that the first of crossings that come together stays.
        for (unsigned pending = candidate; pending != 0; pending &= pending - 1) {
            const unsigned i = unsigned(std::countr_zero(pending));
            const SPlaneCrossing c{t[i], key[i], ((lies >> i) & 1u) != 0};
            if (Precedes(c, best)) {
                best = c;
                bestBlock = block;
                bestLane = i;
            }
        }
    }
    if (bestBlock == nullptr) {
        return {o, 0.0f, -1, -1, 0};
    }
    const float3 p0 = make_float3(bestBlock->originX[bestLane], bestBlock->originY[bestLane],
                                  bestBlock->originZ[bestLane]);
    if (best.inPlane || InsidePolygon(EdgeQuadAt(g, bestBlock->edgesBegin[bestLane]),
                                      EdgeQuadAt(g, bestBlock->edgesEnd[bestLane]),
                                      LocalCrossing(p0, o, d, best.t))) {
        const SWalkSurfaceLink& link =
            g.links[std::size_t(bestBlock - g.surfaceBlocks.data()) * kWalkLanes + bestLane];
        return {LevelCrossing(o, d, best.t), best.t, static_cast<std::int32_t>(link.surface),
                link.adjoin, link.flags};
    }
    return ResolveSectorExit(r, sectorIndex, o, d, inward, t0);
}

// What crossing an adjoin does to a ray's payload: a visible adjoin's light is gathered (when
// asked) and a translucent one attenuates what lies beyond it.
template <EReflection kReflection>
[[gnu::always_inline]] inline void CrossAdjoin(const LightingResources& r, SRayPayload& payload,
                                               std::int32_t surface, std::uint32_t flags,
                                               float3 hit) {
    if ((flags & EGpuSurface_IsVisible) == 0) {
        return;
    }
    const SSurface& s = r.aSurfaces[std::uint32_t(surface)];
    const bool translucent = (s.nFlags & EGpuSurface_IsTranslucent) != 0;
    float4 albedo = s.albedo;
    if (translucent) {
        albedo *= kSurfaceAlpha;
    }
    if constexpr (kReflection == EReflection::Gather) {
        float4 emissive = s.emissive;
        if (translucent) {
            emissive *= kSurfaceAlpha;
        }
        const float4 light = InterpolateSurfaceLight(r, surface, hit);
        payload.reflection += (albedo * light + emissive) * payload.attenuation;
    }
    if (translucent) {
        payload.attenuation *= AddScalar(albedo, 1.0f - kSurfaceAlpha);
    }
}
