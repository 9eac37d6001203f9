// Plane triples and sky beams.

#include "GeometryTestUtil.h"
#include "cleave/ShadowBeam.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The y at which a plane crosses the line x = 0, z = z0 (the plane must not be parallel to y).
float PlaneYAt(const CleavePlane& plane, float z0) {
    const float3 n = plane.normal;
    return (dot(n, plane.point) - n.z * z0) / n.y;
}

TEST(MakePlaneTriple, UnitEdgeUnderPointLight) {
    const float width = 0.0075f;
    const float w = width * 0.075f; // 0.0005625
    const float k = width * 1.3333334f;
    struct Case {
        const char* name;
        float3 reference;
        float boundaryNormalY; // +1: kept as computed, -1: turned towards the reference
        float plusY;           // where the plus cut plane crosses z = -1
        float minusY;
    };
    // Light at distance 1 above the edge; at h = 1 beyond it the cut planes sit h*k/L +- w from
    // the boundary (the normal-vector length sqrt(1 + k^2) shifts the offsets by ~5e-5 * w).
    const float s = std::sqrt(1.0f + k * k);
    const Case cases[] = {
        {"reference on +y", {0.5f, 0.5f, 0}, 1.0f, -(k + w * s), k + w * s},
        {"reference on -y", {0.5f, -0.5f, 0}, -1.0f, k - w * s, -(k - w * s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaneTriple t =
            MakePlaneTriple({0, 0, 1}, false, {0, 0, 0}, {1, 0, 0}, c.reference, true, width);
        ExpectNear3(t.boundary.normal, {0, c.boundaryNormalY, 0}, 0.0f);
        ExpectNear3(t.boundary.point, {0, 0, 1}, 0.0f);
        EXPECT_NEAR(PlaneYAt(t.plus, -1.0f), c.plusY, 1e-7f);
        EXPECT_NEAR(PlaneYAt(t.minus, -1.0f), c.minusY, 1e-7f);
        EXPECT_TRUE(t.plus.castsShadow && t.minus.castsShadow && t.boundary.castsShadow);
        // The reference lies on the inner side of the boundary.
        EXPECT_GT(SignedDistance(t.boundary, c.reference), 0.0f);
    }
    // The figures as they are usually quoted for this edge.
    const PlaneTriple t =
        MakePlaneTriple({0, 0, 1}, false, {0, 0, 0}, {1, 0, 0}, {0.5f, 0.5f, 0}, false, width);
    EXPECT_NEAR(PlaneYAt(t.plus, -1.0f), -0.01056f, 1e-5f);
    EXPECT_NEAR(PlaneYAt(t.minus, -1.0f), 0.01056f, 1e-5f);
    EXPECT_FALSE(t.plus.castsShadow || t.minus.castsShadow || t.boundary.castsShadow);
}

TEST(MakePlaneTriple, PlanesPassThroughSourceEdgeAndOffsets) {
    struct Case {
        const char* name;
        float3 source;
        bool bDirectional;
    };
    const Case cases[] = {
        {"point light off to one side", {0.3f, -2.0f, 1.5f}, false},
        {"sun at a slant", normalize(float3{0.2f, 0.6f, 0.8f}), true},
    };
    const float3 a = {0, 0, 0};
    const float3 b = {2, 0, 0};
    const float3 reference = {1, 1, 0};
    const float width = 0.0075f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlaneTriple t =
            MakePlaneTriple(c.source, c.bDirectional, a, b, reference, true, width);
        // The boundary contains both edge ends and the source (or the sun direction from them).
        EXPECT_NEAR(SignedDistance(t.boundary, a), 0.0f, 1e-6f);
        EXPECT_NEAR(SignedDistance(t.boundary, b), 0.0f, 1e-6f);
        const float3 along = c.bDirectional ? a + c.source * 5.0f : c.source;
        EXPECT_NEAR(SignedDistance(t.boundary, along), 0.0f, 1e-5f);
        EXPECT_GT(SignedDistance(t.boundary, reference), 0.0f);
        EXPECT_NEAR(length(t.boundary.normal), 1.0f, 1e-6f);
        // Each cut plane is pushed by w along its own normal away from the edge.
        EXPECT_NEAR(SignedDistance(t.plus, a), width * 0.075f, 1e-7f);
        EXPECT_NEAR(SignedDistance(t.minus, a), -width * 0.075f, 1e-7f);
        EXPECT_NEAR(SignedDistance(t.plus, b), width * 0.075f, 1e-7f);
        // Both cut planes contain the edge direction and differ from the boundary by a small tilt.
        EXPECT_NEAR(dot(t.plus.normal, b - a), 0.0f, 1e-6f);
        EXPECT_NEAR(dot(t.minus.normal, b - a), 0.0f, 1e-6f);
        // The tilt is the source moved by k = width * 4/3 across the boundary: its sine is
        // k / sqrt(r^2 + k^2), r being the source's distance from the edge's line.
        const float3 e = normalize(b - a);
        const float3 d = c.bDirectional ? c.source : c.source - a;
        const float r = length(d - e * dot(d, e));
        const float k = width * 1.3333334f;
        const float expectedSine = k / std::sqrt(r * r + k * k);
        EXPECT_NEAR(length(cross(t.plus.normal, t.boundary.normal)), expectedSine, 1e-6f);
        EXPECT_NEAR(length(cross(t.minus.normal, t.boundary.normal)), expectedSine, 1e-6f);
    }
}

TEST(MakePlaneTriple, DegenerateEdgeLeavesNormalsUnnormalised) {
    // Source on the edge's line: the cross product vanishes and nothing is normalised (no NaN).
    const PlaneTriple t =
        MakePlaneTriple({2, 0, 0}, false, {0, 0, 0}, {1, 0, 0}, {0.5f, 0.5f, 0}, true, 0.0075f);
    EXPECT_TRUE(std::isfinite(t.boundary.normal.x) && std::isfinite(t.boundary.normal.y) &&
                std::isfinite(t.boundary.normal.z));
    EXPECT_LT(length(t.boundary.normal), 1e-6f);
}

// A unit sky square in the plane z = 0, seen as the ceiling of the sector below it.
TEST(MakeSkyBeam, EveryEdgeCastsShadowAndBoundsTheOpening) {
    const std::vector<float3> sky = Square(0, 0, 1, 1);
    const float3 up = {0, 0, 1};
    const ShadowBeam beam = MakeSkyBeam(up, sky);
    ASSERT_TRUE(beam.bValid);
    ASSERT_EQ(beam.boundaryPlanes.size(), 4u);
    ASSERT_EQ(beam.cutPlanesPlus.size(), 4u);
    ASSERT_EQ(beam.cutPlanesMinus.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(beam.boundaryPlanes[i].castsShadow);
        EXPECT_TRUE(beam.cutPlanesPlus[i].castsShadow && beam.cutPlanesMinus[i].castsShadow);
        // Entry i belongs to edge i: both its ends lie on boundary plane i.
        EXPECT_NEAR(SignedDistance(beam.boundaryPlanes[i], sky[i]), 0.0f, 1e-6f);
        EXPECT_NEAR(SignedDistance(beam.boundaryPlanes[i], sky[(i + 1) % 4]), 0.0f, 1e-6f);
    }
    auto inBeam = [&](float3 p) {
        for (const CleavePlane& plane : beam.boundaryPlanes) {
            if (SignedDistance(plane, p) < -1e-5f) {
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(inBeam({0.5f, 0.5f, -3})); // straight below the opening
    EXPECT_TRUE(inBeam({0.99f, 0.01f, -3}));
    EXPECT_FALSE(inBeam({1.5f, 0.5f, -3})); // below, but beside the opening
    EXPECT_FALSE(inBeam({0.5f, -0.2f, -1}));

    // The plus cut plane of an edge lies outside the beam, the minus one inside, one unit below.
    const float3 belowEdge0 = {0.5f, 0.0f, -1.0f}; // under edge 0 (y = 0), on the boundary
    EXPECT_GT(SignedDistance(beam.cutPlanesPlus[0], belowEdge0), 0.0f);
    EXPECT_LT(SignedDistance(beam.cutPlanesMinus[0], belowEdge0), 0.0f);
}

TEST(MakeSkyBeam, ShortEdgesAreSkippedAndTooFewCornersGiveNoBeam) {
    std::vector<float3> withRepeat = Square(0, 0, 1, 1);
    withRepeat.insert(withRepeat.begin() + 2, float3{1, 0, 0});
    const ShadowBeam beam = MakeSkyBeam({0, 0, 1}, withRepeat);
    EXPECT_TRUE(beam.bValid);
    EXPECT_EQ(beam.boundaryPlanes.size(), 4u);

    EXPECT_FALSE(MakeSkyBeam({0, 0, 1}, {{0, 0, 0}, {1, 0, 0}}).bValid);
    const ShadowBeam point = MakeSkyBeam({0, 0, 1}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_FALSE(point.bValid);
    EXPECT_TRUE(point.boundaryPlanes.empty());
}

} // namespace
