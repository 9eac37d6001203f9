#pragma once
// The sector walk's own copy of the level's shape, derived once per dispatch from the sector,
// surface and vertex arrays: each surface's plane and the inward normal of each of its edges,
// laid out in order so that the walk reads small records one after the other, never a vertex
// record, and repeats no cross product per ray. Each value is computed with exactly the
// operations the plain walk performs per ray, so both walks give the same bits.

#include "kernels/KernelResources.h"
#include "scene/GpuTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SWalkSurface {
    float3 normal;
    float3 origin;              // the first corner, where the plane distances are measured
    std::int32_t nAdjoinSector; // as in the surface record
    std::int32_t nNumEdges;     // the corner count, signed as the walk reads it
    std::uint32_t nFirstEdge;   // index in WalkGeometry::edges
    std::uint32_t nFlags;       // as in the surface record
};

// One edge of a polygon: its first corner and cross(normal, next corner - corner).
struct SWalkEdge {
    float3 corner;
    float3 inward;
};

struct WalkGeometry {
    std::vector<SWalkSurface> surfaces; // same indices as the surface array
    std::vector<SWalkEdge> edges;
};

// Null when a record points outside the bound arrays (the walk then reads the records
// themselves, as it does without derived data).
std::unique_ptr<WalkGeometry> BuildWalkGeometry(const LightingResources& r);
