#pragma once
// The step of the sector walk over the prepared records: where a segment leaves one sector. Kept
// inline so that the walk's loop keeps the segment's lanes in registers from one sector to the
// next.

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/Lanes.h"
#include "kernels/WalkGeometry.h"

#include <bit>
#include <cstdint>

namespace walk_detail {

using namespace lanes;

// Whether `p` lies on the polygon within the edge tolerance: every edge test of the plain walk,
// four at a time. The order of the edges does not change the answer.
inline bool InsidePolygon(const SWalkEdgeQuad* quad, const SWalkEdgeQuad* end, float px, float py,
                          float pz) {
    const Lanes x = Splat4(px), y = Splat4(py), z = Splat4(pz);
    const Lanes tolerance = Splat4(kEdgeTolerance);
    // A surface that can be crossed has at least one quad.
    do {
        // dot(inward, p - corner), lane by lane.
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

// Where a segment leaves a sector.
struct SWalkExit {
    float3 hit;
    std::int32_t surface; // -1 when the segment ends inside the sector
    std::int32_t adjoin;  // the surface's adjoin sector
    std::uint32_t flags;  // the surface's flags
};

// The first surface of the sector, in the sector's order, that the segment leaves through:
// facing against `direction` (= end - start), its plane crossed or touched, the crossing on its
// polygon within the edge tolerance.
[[gnu::always_inline]] inline SWalkExit PreparedSectorExit(const WalkGeometry& g,
                                                           std::uint32_t sectorIndex, float3 start,
                                                           float3 end, float3 direction) {
    using namespace walk_detail;
    const SWalkSector& sector = ArrayView(g.sectors)[sectorIndex];
    const Lanes sx = Splat4(start.x), sy = Splat4(start.y), sz = Splat4(start.z);
    const Lanes ex = Splat4(end.x), ey = Splat4(end.y), ez = Splat4(end.z);
    const Lanes dx = Splat4(direction.x), dy = Splat4(direction.y), dz = Splat4(direction.z);
    const Lanes tolerance = Splat4(kPlaneTolerance);
    const Lanes zero = Splat4(0.0f);
    const SWalkSurfaceBlock* block = g.surfaceBlocks.data() + sector.firstBlock;
    for (const SWalkSurfaceBlock* const last = block + sector.blockCount; block != last; ++block) {
        const Lanes nx = Load(block->normalX), ny = Load(block->normalY), nz = Load(block->normalZ);
        const Mask facing = (nx * dx + ny * dy + nz * dz) < zero;
        if (Bits(facing) == 0) {
            continue;
        }
        const Lanes ox = Load(block->originX), oy = Load(block->originY), oz = Load(block->originZ);
        const Lanes ds = nx * (sx - ox) + ny * (sy - oy) + nz * (sz - oz);
        const Lanes de = nx * (ex - ox) + ny * (ey - oy) + nz * (ez - oz);
        const Mask apart =
            ((ds > tolerance) & (de > tolerance)) | ((ds < -tolerance) & (de < -tolerance));
        const Mask candidate = AndNot(apart, facing);
        if (Bits(candidate) == 0) {
            continue;
        }
        const Lanes t = ds / (ds - de);
        const Lanes hx = sx + dx * t, hy = sy + dy * t, hz = sz + dz * t;
        // The segment lies in the plane.
        const unsigned inPlane = Bits((Abs(ds) <= tolerance) & (Abs(de) <= tolerance));
        // The candidates in the sector's order: the first one the segment leaves through wins.
        for (unsigned pending = Bits(candidate); pending != 0; pending &= pending - 1) {
            const unsigned i = unsigned(std::countr_zero(pending));
            const bool lies = (inPlane >> i) & 1u;
            if (lies || InsidePolygon(EdgeQuadAt(g, block->edgesBegin[i]),
                                      EdgeQuadAt(g, block->edgesEnd[i]), hx[i], hy[i], hz[i])) {
                const SWalkSurfaceLink& link =
                    g.links[std::size_t(block - g.surfaceBlocks.data()) * kWalkLanes + i];
                return {lies ? start : make_float3(hx[i], hy[i], hz[i]),
                        static_cast<std::int32_t>(link.surface), link.adjoin, link.flags};
            }
        }
    }
    return {start, -1, -1, 0};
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
