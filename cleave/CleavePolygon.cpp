/*
 * Cleans, clips and tests polygons held as ordered corner lists, with no state between calls.
 * ClipPolygonByPlanes runs RemoveDuplicatePoints after each plane, so the next plane starts from a
 * list without repeated neighbours, and an emptied list ends the clipping.
 */
#include "cleave/CleavePolygon.h"

#include <algorithm>
#include <cmath>

namespace {

float DistanceSq(float3 a, float3 b) {
    const float3 d = a - b;
    return dot(d, d);
}

} // namespace

float3 MeanPoint(const std::vector<float3>& points) {
    float3 sum{0.0f, 0.0f, 0.0f};
    for (const float3& p : points) {
        sum += p;
    }
    return sum / float(points.size());
}

// Compares with the last kept corner, not the previous input, so tiny steps cannot add up
// unnoticed: at 0, 0.6e-5 and 1.2e-5 on a line the second is dropped and the third kept.
void RemoveDuplicatePoints(std::vector<float3>& points) {
    std::vector<float3> kept;
    kept.reserve(points.size());
    for (const float3& p : points) {
        if (kept.empty() || DistanceSq(p, kept.back()) > kDuplicatePointDistanceSq) {
            kept.push_back(p);
        }
    }
    if (kept.size() >= 2 && DistanceSq(kept.front(), kept.back()) <= kDuplicatePointDistanceSq) {
        kept.pop_back();
    }
    points = std::move(kept);
}

std::vector<float3> ClipPolygonByPlanes(const std::vector<float3>& points, float tolerance,
                                        const std::vector<CleavePlane>& planes) {
    std::vector<float3> current = points;
    for (const CleavePlane& plane : planes) {
        if (current.empty()) {
            break;
        }
        std::vector<float3> next;
        next.reserve(current.size() + 1);
        float3 prev = current.back();
        float dPrev = SignedDistance(plane, prev);
        for (const float3& cur : current) {
            const float dCur = SignedDistance(plane, cur);
            const bool prevInside = dPrev >= -tolerance;
            const bool curInside = dCur >= -tolerance;
            if (prevInside != curInside && std::fabs(dPrev - dCur) > kClipCrossingFloor) {
                // The clamp matters when both distances are negative but one is within tolerance:
                // -0.005 and -0.02 with tolerance 0.01 give t = -0.33, held at 0, so the crossing
                // falls on the first corner.
                const float t = std::clamp(dPrev / (dPrev - dCur), 0.0f, 1.0f);
                next.push_back(prev + (cur - prev) * t);
            }
            if (curInside) {
                next.push_back(cur);
            }
            prev = cur;
            dPrev = dCur;
        }
        RemoveDuplicatePoints(next);
        current = std::move(next);
    }
    return current;
}

bool IsPointInPolygon(const std::vector<float3>& points, float3 p) {
    if (points.size() < 3) {
        return false;
    }
    const float3 normal = NormaliseAboveFloor(cross(points[1] - points[0], points[2] - points[0]));
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const float3 a = points[i];
        const float3 e = points[(i + 1) % n] - a;
        // The edge is not scaled to unit length, so the allowed overshoot is 1e-4 divided by the
        // edge length: 1e-5 for an edge of 10.
        if (dot(cross(normal, e), p - a) < kInsidePolygonTolerance) {
            return false;
        }
    }
    return true;
}
