#pragma once
// How a segment leaves a convex sector: the rule that every sector walk follows, bit for bit.
//
// A segment is an origin o and the vector d to its end; its points are o + d * t for t in [0, 1].
// A sector is convex, so a segment inside it leaves through the plane it reaches first: of the
// surfaces facing against d whose plane the segment reaches, the one with the least t is the
// exit, when its polygon holds the point. Nothing depends on a polygon test at the seam between
// two surfaces, so no segment slips between them. Only when that surface does not hold the point
// (a seam between pieces of one plane, a point just past a corner, a sector that is not closed)
// are the others asked, in the same order; and when none holds it, the nearest within
// kSeamTolerance is taken.
//
// A ray from a vertex starts on the planes through that vertex. Those it heads out of it crosses
// where it starts, all at once; which one it meets first is decided as if the start were moved a
// hair into the sector along `inward` (towards the mean of the sector's corners): by
// (n . inward) / -(n . d), the extra way to each plane. So a corner's rays into the walls that
// meet there are shared out between them by direction, and the same way wherever the level lies.
// Planes of one surface, whose such ways differ by rounding only, are taken in the sector's order.
// A segment that lies in a plane (within kPlaneTolerance at both ends) runs along it on the side
// `inward` points to and does not cross it; without a way in (zero), it crosses it where it
// enters, whatever the polygon.
//
// Every quantity is computed relative to a point near it: a plane's distance from the origin's
// side as n . (o - first corner), a crossing as an offset from the surface's first corner, an
// edge's test against a corner given relative to that first corner, the way into the sector from
// the vertex. So the decisions are the same wherever the level lies; only the level-space hit
// point rounds with its coordinates.
//
// The walk enters each sector at the t where it left the one before (0 in the first), and no
// exit lies before that: a segment that meets a corner where three sectors meet goes on from
// there instead of turning back.

#include "kernels/KernelResources.h"
#include "scene/GpuTypes.h"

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
// t0: whether the segment leaves through that plane and where (t, kNoCrossing when it does not);
// for a plane it leaves through where it enters, the extra way (key) that decides among such
// planes, kNoCrossing for the others; and whether the segment lies in the plane (then it counts
// as leaving where it entered, whatever the polygon).
struct SPlaneCrossing {
    float t;
    float key;
    bool inPlane;
};

inline SPlaneCrossing CrossPlane(float3 n, float3 p0, float3 o, float3 d, float3 inward, float t0) {
    const float nd = dot(n, d);
    if (!(nd < 0.0f)) {
        return {kNoCrossing, kNoCrossing, false}; // not on its way out through this plane
    }
    const float ds = dot(n, o - p0);
    const float de = ds + nd;
    if (!(de <= kPlaneTolerance)) {
        return {kNoCrossing, kNoCrossing, false}; // ends before it
    }
    const bool inPlane = std::fabs(ds) <= kPlaneTolerance && std::fabs(de) <= kPlaneTolerance;
    const float in = dot(n, inward);
    if (inPlane && in > 0.0f) {
        return {kNoCrossing, kNoCrossing, false}; // it runs along the plane, on the sector's side
    }
    if (inPlane || ds + t0 * nd <= kPlaneTolerance) {
        return {t0, in / -nd, inPlane}; // where the segment enters
    }
    const float t = ds / -nd;
    return {t < t0 ? t0 : t, kNoCrossing, false};
}

// Keys this close count as equal: the planes of pieces of one wall.
inline constexpr float kKeySlack = 1e-6f;

// Whether crossing a comes before crossing b (when neither does, the one first in the sector's
// order does).
inline bool Precedes(const SPlaneCrossing& a, const SPlaneCrossing& b) {
    return a.t < b.t || (a.t == b.t && a.key + std::fabs(a.key) * kKeySlack < b.key);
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

// The exit of the segment from the sector when the polygon of the first crossing does not hold
// it: the rest of the rule, read from the records. Every walk uses it, so they all agree there
// too.
SWalkExit ResolveSectorExit(const LightingResources& r, std::uint32_t sectorIndex, float3 o,
                            float3 d, float3 inward, float t0);

// The way from a point of a sector (a vertex) into it: towards the mean of the sector's corners,
// as (first corner - point) + mean of (corner - first corner). Zero for a sector without corners.
float3 SectorInward(const LightingResources& r, std::uint32_t sectorIndex, float3 point);

// The mean of (corner - first corner) over the sector's corners, and that first corner.
struct SSectorMiddle {
    float3 first;
    float3 offset;
    std::uint32_t corners;
};
SSectorMiddle SectorMiddle(const LightingResources& r, std::uint32_t sectorIndex);

// Whether surface s's polygon holds the crossing at t (every edge within kEdgeTolerance), from the
// records.
bool PolygonHolds(const LightingResources& r, const SSurface& s, float3 o, float3 d, float t);
