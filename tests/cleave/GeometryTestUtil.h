#pragma once
// Small helpers shared by the cleave geometry tests.

#include "cleave/CleavePolygon.h"

#include <gtest/gtest.h>
#include <vector>

inline std::vector<float3> Square(float x0, float y0, float x1, float y1, float z = 0.0f) {
    return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

inline CleavePlane Plane(float3 normal, float3 point) {
    return {normal, point, false};
}

inline void ExpectNear3(float3 actual, float3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// True when the list holds a point within tolerance of p.
inline bool HasPoint(const std::vector<float3>& points, float3 p, float tolerance) {
    for (const float3& q : points) {
        if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance &&
            std::fabs(q.z - p.z) <= tolerance) {
            return true;
        }
    }
    return false;
}
