#include "kernels/WalkGeometry.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Four lanes of plain IEEE single-precision operations; each lane rounds exactly as the scalar
// code does (no fused operations: contraction is off for the whole build).
using Lanes = float __attribute__((vector_size(16)));
using Mask = std::int32_t __attribute__((vector_size(16)));

Lanes Load(const float (&values)[kWalkLanes]) {
    Lanes v;
    __builtin_memcpy(&v, values, sizeof v);
    return v;
}

// Bit i set when lane i of the mask is set.
unsigned Bits(Mask m) {
#if defined(__SSE2__)
    return unsigned(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
    return unsigned(m[0] & 1) | unsigned(m[1] & 2) | unsigned(m[2] & 4) | unsigned(m[3] & 8);
#endif
}

Lanes Splat4(float s) {
    return Lanes{s, s, s, s};
}

// A surface with no corners (or a count too large to be one) is never crossed.
bool HasCorners(const SSurface& s) {
    return static_cast<std::int32_t>(s.nNumVertices) > 0;
}

std::uint32_t Corners(const SSurface& s) {
    return HasCorners(s) ? s.nNumVertices : 0;
}

// Whether `p` lies on the polygon within the edge tolerance: every edge test of the plain walk,
// four at a time. The order of the edges does not change the answer.
bool InsidePolygon(const SWalkEdgeQuad* quad, std::uint32_t quads, float px, float py, float pz) {
    const Lanes x = Splat4(px), y = Splat4(py), z = Splat4(pz);
    const Lanes tolerance = Splat4(kEdgeTolerance);
    for (const SWalkEdgeQuad* const end = quad + quads; quad != end; ++quad) {
        // dot(inward, p - corner), lane by lane.
        const Lanes d = Load(quad->inwardX) * (x - Load(quad->cornerX)) +
                        Load(quad->inwardY) * (y - Load(quad->cornerY)) +
                        Load(quad->inwardZ) * (z - Load(quad->cornerZ));
        if (Bits(d < tolerance) != 0) {
            return false;
        }
    }
    return true;
}

// A surface's edges, four to a quad, appended to `quads`.
void AppendEdgeQuads(const LightingResources& r, const SSurface& s,
                     std::vector<SWalkEdgeQuad>& quads) {
    const std::uint32_t count = s.nNumVertices;
    const float3 n = xyz(s.normal);
    const float3 first = xyz(r.aVertices[s.nFirstVertex].position);
    float3 v1 = first;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (k % kWalkLanes == 0) {
            quads.emplace_back();
        }
        const float3 v2 =
            k + 1 == count ? first : xyz(r.aVertices[s.nFirstVertex + k + 1].position);
        const float3 inward = cross(n, v2 - v1);
        SWalkEdgeQuad& quad = quads.back();
        const std::uint32_t lane = k % kWalkLanes;
        quad.cornerX[lane] = v1.x;
        quad.cornerY[lane] = v1.y;
        quad.cornerZ[lane] = v1.z;
        quad.inwardX[lane] = inward.x;
        quad.inwardY[lane] = inward.y;
        quad.inwardZ[lane] = inward.z;
        v1 = v2;
    }
}

} // namespace

std::unique_ptr<WalkGeometry> BuildWalkGeometry(const LightingResources& r) {
    if (r.aSectors == nullptr || r.aSurfaces == nullptr || r.aVertices == nullptr) {
        return nullptr;
    }
    // Surfaces normally share no corners, so their edges number the corners.
    std::uint64_t quads = 0;
    for (std::uint32_t i = 0; i < r.nSurfaces; ++i) {
        const SSurface& s = r.aSurfaces[i];
        if (HasCorners(s) && std::uint64_t(s.nFirstVertex) + s.nNumVertices > r.nVertices) {
            return nullptr;
        }
        if (s.nAdjoinSector >= 0 && std::uint32_t(s.nAdjoinSector) >= r.nSectors) {
            return nullptr;
        }
        quads += (std::uint64_t(Corners(s)) + kWalkLanes - 1) / kWalkLanes;
        if (quads > std::uint64_t(r.nVertices) + r.nSurfaces + 4096) {
            return nullptr;
        }
    }
    // Sectors normally share no surfaces either.
    std::uint64_t surfaceSlots = 0;
    for (std::uint32_t i = 0; i < r.nSectors; ++i) {
        const SSector& sector = r.aSectors[i];
        if (std::uint64_t(sector.nFirstSurface) + sector.nNumSurfaces > r.nSurfaces) {
            return nullptr;
        }
        surfaceSlots += sector.nNumSurfaces;
        if (surfaceSlots > 2 * std::uint64_t(r.nSurfaces) + 1024) {
            return nullptr;
        }
    }

    auto walk = std::make_unique<WalkGeometry>();
    std::vector<std::uint32_t> firstQuad(r.nSurfaces);
    walk->edgeQuads.reserve(quads);
    for (std::uint32_t i = 0; i < r.nSurfaces; ++i) {
        firstQuad[i] = std::uint32_t(walk->edgeQuads.size());
        if (HasCorners(r.aSurfaces[i])) {
            AppendEdgeQuads(r, r.aSurfaces[i], walk->edgeQuads);
        }
    }

    walk->sectors.resize(r.nSectors);
    walk->surfaceBlocks.reserve((surfaceSlots + r.nSectors * (kWalkLanes - 1)) / kWalkLanes);
    walk->links.reserve(walk->surfaceBlocks.capacity() * kWalkLanes);
    for (std::uint32_t i = 0; i < r.nSectors; ++i) {
        const SSector& sector = r.aSectors[i];
        SWalkSector& w = walk->sectors[i];
        w.firstBlock = std::uint32_t(walk->surfaceBlocks.size());
        w.blockCount = (sector.nNumSurfaces + kWalkLanes - 1) / kWalkLanes;
        for (std::uint32_t k = 0; k < sector.nNumSurfaces; k += kWalkLanes) {
            SWalkSurfaceBlock& block = walk->surfaceBlocks.emplace_back();
            for (std::uint32_t lane = 0; lane < kWalkLanes; ++lane) {
                if (k + lane >= sector.nNumSurfaces) {
                    walk->links.push_back({0, -1, 0});
                    continue;
                }
                const std::uint32_t index = sector.nFirstSurface + k + lane;
                const SSurface& s = r.aSurfaces[index];
                walk->links.push_back({index, s.nAdjoinSector, s.nFlags});
                if (!HasCorners(s)) {
                    continue; // the lane keeps its zero normal
                }
                const float3 n = xyz(s.normal);
                const float3 origin = xyz(r.aVertices[s.nFirstVertex].position);
                block.normalX[lane] = n.x;
                block.normalY[lane] = n.y;
                block.normalZ[lane] = n.z;
                block.originX[lane] = origin.x;
                block.originY[lane] = origin.y;
                block.originZ[lane] = origin.z;
                block.firstEdgeQuad[lane] = firstQuad[index];
                block.edgeQuads[lane] = (s.nNumVertices + kWalkLanes - 1) / kWalkLanes;
            }
        }
    }
    return walk;
}

SWalkExit PreparedSectorExit(const WalkGeometry& g, std::uint32_t sectorIndex, float3 start,
                             float3 end, float3 direction) {
    const SWalkSector& sector =
        Fetch(g.sectors.data(), std::uint32_t(g.sectors.size()), sectorIndex);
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
        const Mask candidate = facing & ~apart;
        if (Bits(candidate) == 0) {
            continue;
        }
        const Lanes t = ds / (ds - de);
        const Lanes hx = sx + dx * t, hy = sy + dy * t, hz = sz + dz * t;
        // |ds| <= tolerance and |de| <= tolerance: the segment lies in the plane.
        const unsigned inPlane =
            Bits((ds <= tolerance) & (ds >= -tolerance) & (de <= tolerance) & (de >= -tolerance));
        // The candidates in the sector's order: the first one the segment leaves through wins.
        for (unsigned pending = Bits(candidate); pending != 0; pending &= pending - 1) {
            const int i = std::countr_zero(pending);
            const bool lies = (inPlane >> i) & 1u;
            if (lies || InsidePolygon(g.edgeQuads.data() + block->firstEdgeQuad[i],
                                      block->edgeQuads[i], hx[i], hy[i], hz[i])) {
                const SWalkSurfaceLink& link =
                    g.links[std::size_t(block - g.surfaceBlocks.data()) * kWalkLanes + unsigned(i)];
                return {lies ? start : make_float3(hx[i], hy[i], hz[i]),
                        static_cast<std::int32_t>(link.surface), link.adjoin, link.flags};
            }
        }
    }
    return {start, -1, -1, 0};
}
