#pragma once
// How a segment leaves a convex sector: the rule that every sector walk follows, bit for bit.
//
// A segment is an origin o and the vector d to its end; its points are o + d * t for t in [0, 1].
// It leaves the sector through the first surface, in the sector's order, that faces against d,
// whose plane it reaches, and whose polygon holds the crossing within kEdgeTolerance. In a closed
// convex sector the crossing of the plane it leaves through lies on one of that plane's polygons,
// so one of them holds it whatever the rounding; and when none does (a sector that is not closed,
// or a crossing that rounding put in a crack) the nearest polygon within kSeamTolerance is taken.
//
// Every quantity is computed relative to a point near it: a plane's distance from the origin's
// side as n . (o - first corner), a crossing as an offset from the surface's first corner, an
// edge's test against a corner given relative to that first corner. So the decisions are the
// same wherever the level lies; only the level-space hit point rounds with its coordinates.
//
// The walk enters each sector at the t where it left the one before (0 in the first), and no
// crossing lies before that: a ray from a vertex, which starts on the planes through the vertex,
// crosses those it heads out of where it starts, at the vertex; a segment that meets a corner
// where sectors meet goes on from there instead of turning back. A segment that lies in a plane
// (within kPlaneTolerance at both ends) runs along it on the side `inward` (the way into the
// ray's first sector) points to and does not cross it; without a way in (zero), it crosses it
// where it enters, whatever the polygon.

#include "kernels/KernelResources.h"
#include "scene/GpuTypes.h"

#include <cmath>
#include <cstdint>
#include <limits>

inline constexpr float kPlaneTolerance = 1e-5f; // a segment end this close to a plane reaches it
inline constexpr float kEdgeTolerance = 1e-4f;  // a point this far outside an edge is still on it
// The farthest a crossing may lie outside every polygon of its plane and still leave through the
// nearest: more than the rounding of any crossing, less than any opening a level means to have.
inline constexpr float kSeamTolerance = 1e-3f;
inline constexpr float kNoCrossing = std::numeric_limits<float>::infinity();

// Where a segment leaves a sector.
struct SWalkExit {
    float3 hit;           // in level space: o + d * t
    float t;              // along the segment
    std::int32_t surface; // -1 when the segment ends inside the sector
    std::int32_t adjoin;  // the surface's adjoin sector
    std::uint32_t flags;  // the surface's flags
};

// The plane of a surface (unit normal n, first corner p0) and a segment entering its sector at
// t0: where the segment leaves through that plane (t, kNoCrossing when it does not), and whether
// it lies in the plane (then it counts as leaving where it entered, whatever the polygon).
struct SPlaneCrossing {
    float t;
    bool inPlane;
};

inline SPlaneCrossing CrossPlane(float3 n, float3 p0, float3 o, float3 d, float3 inward, float t0) {
    const float nd = dot(n, d);
    if (!(nd < 0.0f)) {
        return {kNoCrossing, false}; // not on its way out through this plane
    }
    const float ds = dot(n, o - p0);
    const float de = ds + nd;
    if (!(de <= kPlaneTolerance)) {
        return {kNoCrossing, false}; // ends before it
    }
    if (std::fabs(ds) <= kPlaneTolerance && std::fabs(de) <= kPlaneTolerance) {
        if (dot(n, inward) > 0.0f) {
            return {kNoCrossing, false}; // it runs along the plane, on the sector's side
        }
        return {t0, true};
    }
    const float t = ds / -nd;
    return {t < t0 ? t0 : t, false};
}

// One edge of a polygon as the crossing tests use it: the unit normal in the surface's plane that
// points into the polygon (zero for an edge of no length, which then holds every point), and the
// edge's first corner relative to the surface's first corner p0.
struct SEdgeFrame {
    float3 inward;
    float3 corner;
};

inline SEdgeFrame EdgeFrame(float3 n, float3 p0, float3 c0, float3 c1) {
    const float3 in = cross(n, c1 - c0);
    const float len = length(in);
    return {len > 0.0f ? in / len : make_float3(0.0f, 0.0f, 0.0f), c0 - p0};
}

// The crossing at t relative to the surface's first corner.
inline float3 LocalCrossing(float3 p0, float3 o, float3 d, float t) {
    return (o - p0) + d * t;
}

// How far inside the edge the local point h lies (negative outside).
inline float EdgeDistance(const SEdgeFrame& e, float3 h) {
    return dot(e.inward, h - e.corner);
}

inline float3 LevelCrossing(float3 o, float3 d, float t) {
    return o + d * t;
}

// The exit when no polygon holds its crossing: the nearest within kSeamTolerance, the first in
// the sector's order among equally near ones; no exit when none is that near. Read from the
// records; every walk uses it, so they all agree there too.
SWalkExit NearestSectorExit(const LightingResources& r, std::uint32_t sectorIndex, float3 o,
                            float3 d, float3 inward, float t0);

// Whether surface s's polygon holds the crossing at t (every edge within kEdgeTolerance), from the
// records.
bool PolygonHolds(const LightingResources& r, const SSurface& s, float3 o, float3 d, float t);

// The way from a point of a sector (a vertex) into it: towards the mean of the sector's corners,
// as (first corner - point) + mean of (corner - first corner). Zero for a sector without corners.
float3 SectorInward(const LightingResources& r, std::uint32_t sectorIndex, float3 point);

// The mean of (corner - first corner) over the sector's corners, that first corner, and how many
// corners there are.
struct SSectorMiddle {
    float3 first;
    float3 offset;
    std::uint32_t corners;
};
SSectorMiddle SectorMiddle(const LightingResources& r, std::uint32_t sectorIndex);
