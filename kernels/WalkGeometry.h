#pragma once
// The sector walk's own copy of the level's shape, derived once per dispatch from the sector,
// surface and vertex arrays: each sector's surfaces in blocks of four with their planes side by
// side, each surface's edges in groups of four as SectorExit.h's frames (the unit inward normal,
// and the corner relative to the surface's first corner), the first group spanning as many of
// the polygon's lines as it can, and each sector's middle. One vector step tests four planes, or
// four edges of one polygon; the walk reads small records one after the other, never a vertex
// record, and repeats no cross product per ray.
//
// Every lane computes exactly the operations the plain walk performs per ray, in the same order
// and with the same rounding, so both walks give the same bits.

#include "kernels/KernelResources.h"
#include "kernels/SectorExit.h"
#include "scene/GpuTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

inline constexpr std::uint32_t kWalkLanes = 4;

// Four surfaces of one sector, in the sector's order: what every step of the walk reads. A
// surface with no corners (never crossed) and an unused lane have a zero normal, so they never
// face a ray.
struct alignas(16) SWalkSurfaceBlock {
    float normalX[kWalkLanes], normalY[kWalkLanes], normalZ[kWalkLanes];
    float originX[kWalkLanes], originY[kWalkLanes], originZ[kWalkLanes]; // the first corner
    // The surface's edge quads, [begin, end) in bytes from the start of WalkGeometry::edgeQuads,
    // so that the walk finds them with an add instead of a multiply; empty for an unused lane.
    std::uint32_t edgesBegin[kWalkLanes];
    std::uint32_t edgesEnd[kWalkLanes];
};

// What the walk reads of a surface once the segment leaves through it, kept apart from the
// blocks so that the tests of each step touch fewer bytes.
struct SWalkSurfaceLink {
    std::uint32_t surface; // index in the surface array
    std::int32_t adjoin;   // as in the surface record
    std::uint32_t flags;   // as in the surface record
};

// Four edges of one surface, in the order the walk tests them, as EdgeFrame gives them. Lanes past
// the last edge are all zero, which no point fails.
struct alignas(16) SWalkEdgeQuad {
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
    std::vector<SWalkSurfaceLink> links;  // lane k of block b at b * kWalkLanes + k
    std::vector<SWalkEdgeQuad> edgeQuads; // each surface's once, however many sectors list it
    std::vector<SSectorMiddle> middles;   // same indices as the sector array (SectorInward)
};

// Null when a record points outside the bound arrays (an adjoin included) or the records
// overlap so much that the copy would be far larger than the level (the walk then reads the
// records themselves, as it does without derived data).
std::unique_ptr<WalkGeometry> BuildWalkGeometry(const LightingResources& r);
