#pragma once
// Single-precision polygon and plane helpers on which the shadow cleave rests. Pure functions;
// corner order is always kept.

#include "scene/GpuTypes.h"

#include <vector>

// One surface's corners in the host's corner order. Valid with at least 3 distinct corners.
struct SurfacePolygon {
    std::vector<float3> points;
    bool bValid = false;
};

// A plane given by a normal and a point on it. The normal is unit length unless it was too short
// to normalise.
struct CleavePlane {
    float3 normal{};
    float3 point{};
    bool castsShadow = false;
};

inline constexpr float kDuplicatePointDistanceSq = 1e-10f;
inline constexpr float kNormaliseFloor = 1e-6f;
inline constexpr float kClipCrossingFloor = 1.1920929e-7f;
inline constexpr float kInsidePolygonTolerance = -1e-4f;

// (p - point) . normal
inline float SignedDistance(const CleavePlane& plane, float3 p) {
    return dot(p - plane.point, plane.normal);
}

// Scales to unit length unless the length is below 1e-6, in which case v is returned unchanged.
inline float3 NormaliseAboveFloor(float3 v) {
    const float len = length(v);
    return len >= kNormaliseFloor ? v / len : v;
}

// The mean of the corners, summed in corner order; the polygon must not be empty.
float3 MeanPoint(const std::vector<float3>& points);

// Drops corners within 1e-5 of the previously kept one, and a last corner that repeats the first.
void RemoveDuplicatePoints(std::vector<float3>& points);

// Clips a polygon by each plane in turn, keeping the side the normal points to. A corner counts as
// inside down to -tolerance; crossings are placed where the distance is exactly 0.
std::vector<float3> ClipPolygonByPlanes(const std::vector<float3>& points, float tolerance,
                                        const std::vector<CleavePlane>& planes);

// Inside test for a convex polygon, in its own plane, with a small tolerance outwards.
bool IsPointInPolygon(const std::vector<float3>& points, float3 p);

// True when cutting the polygon along the plane gives exactly two pieces through exactly two
// distinct crossing points; degenerate or non-finite input gives false.
bool SplitsCleanly(const std::vector<float3>& points, const CleavePlane& plane);
