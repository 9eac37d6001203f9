#pragma once
// The sector walk's own copy of the level's shape, derived once per dispatch from the sector,
// surface and vertex arrays: each sector's surfaces in blocks of four, planes side by side, and
// their edges in rows (row k holds the k-th edge of each of the four), as a first corner and the
// inward normal cross(normal, next corner - corner). One vector step then tests four planes, or
// one edge of four polygons, without a branch per surface; the walk reads small records one
// after the other, never a vertex record, and repeats no cross product per ray.
//
// Every lane computes exactly the operations the plain walk performs per ray, in the same order
// and with the same rounding, so both walks give the same bits.

#include "kernels/KernelResources.h"
#include "scene/GpuTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr std::uint32_t kWalkLanes = 4;

// Four surfaces of one sector, in the sector's order. Unused lanes have a zero normal (so they
// never face a ray) and no corners.
struct alignas(16) SWalkSurfaceBlock {
    float normalX[kWalkLanes], normalY[kWalkLanes], normalZ[kWalkLanes];
    float originX[kWalkLanes], originY[kWalkLanes], originZ[kWalkLanes]; // the first corner
    std::int32_t hasCorners[kWalkLanes]; // -1 when the surface can be crossed, else 0
    std::uint32_t surface[kWalkLanes];   // index in the surface array
    std::int32_t adjoin[kWalkLanes];     // as in the surface record
    std::uint32_t flags[kWalkLanes];     // as in the surface record
    std::uint32_t firstEdgeRow;          // index in WalkGeometry::edgeRows
    std::uint32_t edgeRows;              // the most corners of the four
};

// The k-th edge of each of a block's four surfaces. Lanes past a surface's last edge are all
// zero, which no point fails.
struct alignas(16) SWalkEdgeRow {
    float cornerX[kWalkLanes], cornerY[kWalkLanes], cornerZ[kWalkLanes];
    float inwardX[kWalkLanes], inwardY[kWalkLanes], inwardZ[kWalkLanes];
};

struct SWalkSector {
    std::uint32_t firstBlock;
    std::uint32_t blockCount;
};

struct WalkGeometry {
    std::vector<SWalkSector> sectors; // same indices as the sector array
    std::vector<SWalkSurfaceBlock> surfaceBlocks;
    std::vector<SWalkEdgeRow> edgeRows;
};

// Null when a record points outside the bound arrays (an adjoin included) or the sectors' surface
// ranges add up to far more than the surfaces there are (the walk then reads the records
// themselves, as it does without derived data).
std::unique_ptr<WalkGeometry> BuildWalkGeometry(const LightingResources& r);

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
SWalkExit PreparedSectorExit(const WalkGeometry& g, std::uint32_t sectorIndex, float3 start,
                             float3 end, float3 direction);
