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

Mask LoadMask(const std::int32_t (&values)[kWalkLanes]) {
    Mask v;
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

// The polygon tests of the block's lanes at once: lane i is set when point i fails an edge test
// of surface i. The order of the edges does not change the answer, so the rows stop once every
// lane that matters (`wanted`) has failed.
Mask OutsidePolygons(const SWalkEdgeRow* row, std::uint32_t rows, Lanes px, Lanes py, Lanes pz,
                     Mask wanted) {
    const Lanes tolerance = Splat4(kEdgeTolerance);
    const unsigned all = Bits(wanted);
    Mask outside = {0, 0, 0, 0};
    for (const SWalkEdgeRow* const end = row + rows; row != end; ++row) {
        // dot(inward, p - corner), lane by lane.
        const Lanes d = Load(row->inwardX) * (px - Load(row->cornerX)) +
                        Load(row->inwardY) * (py - Load(row->cornerY)) +
                        Load(row->inwardZ) * (pz - Load(row->cornerZ));
        outside |= d < tolerance;
        if ((Bits(outside) & all) == all) {
            break;
        }
    }
    return outside;
}

// One lane of a block: the surface's plane, and its edges written into the block's rows.
void FillSurfaceLane(const LightingResources& r, std::uint32_t surfaceIndex, std::uint32_t lane,
                     SWalkSurfaceBlock& block, SWalkEdgeRow* rows) {
    const SSurface& s = r.aSurfaces[surfaceIndex];
    const float3 n = xyz(s.normal);
    block.normalX[lane] = n.x;
    block.normalY[lane] = n.y;
    block.normalZ[lane] = n.z;
    block.surface[lane] = surfaceIndex;
    block.adjoin[lane] = s.nAdjoinSector;
    block.flags[lane] = s.nFlags;
    if (!HasCorners(s)) {
        return;
    }
    const std::uint32_t count = s.nNumVertices;
    const float3 first = xyz(r.aVertices[s.nFirstVertex].position);
    block.originX[lane] = first.x;
    block.originY[lane] = first.y;
    block.originZ[lane] = first.z;
    block.hasCorners[lane] = -1;
    float3 v1 = first;
    for (std::uint32_t k = 0; k < count; ++k) {
        const float3 v2 =
            k + 1 == count ? first : xyz(r.aVertices[s.nFirstVertex + k + 1].position);
        const float3 inward = cross(n, v2 - v1);
        SWalkEdgeRow& row = rows[k];
        row.cornerX[lane] = v1.x;
        row.cornerY[lane] = v1.y;
        row.cornerZ[lane] = v1.z;
        row.inwardX[lane] = inward.x;
        row.inwardY[lane] = inward.y;
        row.inwardZ[lane] = inward.z;
        v1 = v2;
    }
}

} // namespace

std::unique_ptr<WalkGeometry> BuildWalkGeometry(const LightingResources& r) {
    if (r.aSectors == nullptr || r.aSurfaces == nullptr || r.aVertices == nullptr) {
        return nullptr;
    }
    for (std::uint32_t i = 0; i < r.nSurfaces; ++i) {
        const SSurface& s = r.aSurfaces[i];
        if (HasCorners(s) && std::uint64_t(s.nFirstVertex) + s.nNumVertices > r.nVertices) {
            return nullptr;
        }
        if (s.nAdjoinSector >= 0 && std::uint32_t(s.nAdjoinSector) >= r.nSectors) {
            return nullptr;
        }
    }
    // Sectors normally share no surfaces and corners; ranges that overlap a great deal would make
    // the copy much larger than the level.
    std::uint64_t surfaceSlots = 0;
    std::uint64_t edgeRows = 0;
    for (std::uint32_t i = 0; i < r.nSectors; ++i) {
        const SSector& sector = r.aSectors[i];
        if (std::uint64_t(sector.nFirstSurface) + sector.nNumSurfaces > r.nSurfaces) {
            return nullptr;
        }
        surfaceSlots += sector.nNumSurfaces;
        for (std::uint32_t k = 0; k < sector.nNumSurfaces; k += kWalkLanes) {
            std::uint32_t rows = 0;
            for (std::uint32_t j = k; j < std::min(k + kWalkLanes, sector.nNumSurfaces); ++j) {
                rows = std::max(rows, Corners(r.aSurfaces[sector.nFirstSurface + j]));
            }
            edgeRows += rows;
        }
        if (surfaceSlots > 2 * std::uint64_t(r.nSurfaces) + 1024 ||
            edgeRows > 4 * std::uint64_t(r.nVertices) + 4096) {
            return nullptr;
        }
    }

    auto walk = std::make_unique<WalkGeometry>();
    walk->sectors.resize(r.nSectors);
    walk->surfaceBlocks.reserve((surfaceSlots + r.nSectors * (kWalkLanes - 1)) / kWalkLanes);
    walk->edgeRows.resize(edgeRows);
    std::uint32_t nextRow = 0;
    for (std::uint32_t i = 0; i < r.nSectors; ++i) {
        const SSector& sector = r.aSectors[i];
        SWalkSector& w = walk->sectors[i];
        w.firstBlock = std::uint32_t(walk->surfaceBlocks.size());
        w.blockCount = (sector.nNumSurfaces + kWalkLanes - 1) / kWalkLanes;
        for (std::uint32_t k = 0; k < sector.nNumSurfaces; k += kWalkLanes) {
            SWalkSurfaceBlock& block = walk->surfaceBlocks.emplace_back();
            const std::uint32_t lanes = std::min(kWalkLanes, sector.nNumSurfaces - k);
            block.firstEdgeRow = nextRow;
            for (std::uint32_t lane = 0; lane < lanes; ++lane) {
                const std::uint32_t surface = sector.nFirstSurface + k + lane;
                block.edgeRows = std::max(block.edgeRows, Corners(r.aSurfaces[surface]));
                FillSurfaceLane(r, surface, lane, block, walk->edgeRows.data() + nextRow);
            }
            nextRow += block.edgeRows;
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
        const Mask candidate = facing & ~apart & LoadMask(block->hasCorners);
        if (Bits(candidate) == 0) {
            continue;
        }
        const Lanes t = ds / (ds - de);
        const Lanes hx = sx + dx * t, hy = sy + dy * t, hz = sz + dz * t;
        // |ds| <= tolerance and |de| <= tolerance: the segment lies in the plane.
        const Mask inPlane =
            (ds <= tolerance) & (ds >= -tolerance) & (de <= tolerance) & (de >= -tolerance);
        const Mask outside = OutsidePolygons(g.edgeRows.data() + block->firstEdgeRow,
                                             block->edgeRows, hx, hy, hz, candidate & ~inPlane);
        const unsigned through = Bits(candidate & (inPlane | ~outside));
        if (through != 0) {
            // The first in the sector's order.
            const int i = std::countr_zero(through);
            return {inPlane[i] != 0 ? start : make_float3(hx[i], hy[i], hz[i]),
                    static_cast<std::int32_t>(block->surface[i]), block->adjoin[i],
                    block->flags[i]};
        }
    }
    return {start, -1, -1, 0};
}
