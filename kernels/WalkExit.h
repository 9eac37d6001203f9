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
// the planes four at a time, and the polygon of each surface crossed, in the sector's order,
// until one holds the crossing.
[[gnu::always_inline]] inline SWalkExit PreparedSectorExit(const LightingResources& r,
                                                           const WalkGeometry& g,
                                                           std::uint32_t sectorIndex, float3 o,
                                                           float3 d, float3 inward, float t0) {
    using namespace walk_detail;
    const SWalkSector& sector = ArrayView(g.sectors)[sectorIndex];
    const Lanes ox = Splat4(o.x), oy = Splat4(o.y), oz = Splat4(o.z);
    const Lanes dx = Splat4(d.x), dy = Splat4(d.y), dz = Splat4(d.z);
    const Lanes tolerance = Splat4(kPlaneTolerance);
    const Lanes zero = Splat4(0.0f);
    const Lanes entered = Splat4(t0);
    const Lanes never = Splat4(kNoCrossing);
    bool crossed = false;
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
        const Mask reaches = facing & (de <= tolerance);
        if (Bits(reaches) == 0) {
            continue;
        }
        const Mask inPlane = (Abs(ds) <= tolerance) & (Abs(de) <= tolerance);
        const Lanes crossing = ds / -nd;
        const Lanes t = inPlane ? entered : (crossing < entered ? entered : crossing);
        unsigned candidate = Bits(reaches & (t < never));
        const unsigned lies = Bits(inPlane);
        if ((candidate & lies) != 0) {
            const Lanes in = nx * Splat4(inward.x) + ny * Splat4(inward.y) + nz * Splat4(inward.z);
            candidate &= ~(lies & Bits(in > zero)); // along the plane, inside
        }
        if (candidate == 0) {
            continue;
        }
        crossed = true;
        // The crossings relative to each surface's first corner, as LocalCrossing gives them.
        const Lanes hx = (ox - px) + dx * t, hy = (oy - py) + dy * t, hz = (oz - pz) + dz * t;
        // The candidates in the sector's order: the first one whose polygon holds the crossing.
        for (unsigned pending = candidate; pending != 0; pending &= pending - 1) {
            const unsigned i = unsigned(std::countr_zero(pending));
            if (((lies >> i) & 1u) != 0 || InsidePolygon(EdgeQuadAt(g, block->edgesBegin[i]),
                                                         EdgeQuadAt(g, block->edgesEnd[i]),
                                                         make_float3(hx[i], hy[i], hz[i]))) {
                const SWalkSurfaceLink& link =
                    g.links[std::size_t(block - g.surfaceBlocks.data()) * kWalkLanes + i];
                return {LevelCrossing(o, d, t[i]), t[i], static_cast<std::int32_t>(link.surface),
                        link.adjoin, link.flags};
            }
        }
    }
    return crossed ? NearestSectorExit(r, sectorIndex, o, d, inward, t0)
                   : SWalkExit{o, 0.0f, -1, -1, 0};
}

// What a visible adjoin reflects and emits towards a ray that crosses it: its albedo and its own
// light, scaled by a translucent surface's alpha.
struct SAdjoinLight {
    float4 albedo;
    float4 emissive;
};

[[gnu::always_inline]] inline SAdjoinLight CrossedAdjoinLight(const SSurface& s) {
    SAdjoinLight light{s.albedo, s.emissive};
    if ((s.nFlags & EGpuSurface_IsTranslucent) != 0) {
        light.albedo *= kSurfaceAlpha;
        light.emissive *= kSurfaceAlpha;
    }
    return light;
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
    const SAdjoinLight crossed = CrossedAdjoinLight(s);
    const float4 albedo = crossed.albedo;
    if constexpr (kReflection == EReflection::Record) {
        SCrossingSink& sink = *payload.sink;
        if (sink.count < sink.capacity) {
            sink.crossings[sink.count++] = {payload.nRay, surface, hit, payload.attenuation};
        } else {
            sink.overflowed = true;
        }
    }
    if constexpr (kReflection == EReflection::Gather) {
        const float4 light = InterpolateSurfaceLight(r, surface, hit);
        payload.reflection += (albedo * light + crossed.emissive) * payload.attenuation;
    }
    if (translucent) {
        payload.attenuation *= AddScalar(albedo, 1.0f - kSurfaceAlpha);
    }
}
