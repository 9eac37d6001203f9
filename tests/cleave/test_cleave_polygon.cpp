// Polygon helpers of the cleave: duplicate removal, clipping, inside test, clean-split test.

#include "GeometryTestUtil.h"
#include "cleave/CleavePolygon.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// The expected corners are compared index by index and with no tolerance, so they must be listed
// in the order of the input and with the exact coordinates of the corners that survive.
struct DuplicateCase {
    std::string name;
    std::vector<float3> input;
    std::vector<float3> expected;
};

// The corner list is treated as a closed loop, so a last corner equal to the first is a repeat
// too. The result may hold fewer than three corners: three equal points shrink to one, and callers
// can't take the outcome for a polygon without checking its size.
TEST(RemoveDuplicatePoints, KeepsDistinctCornersAndDropsRepeats) {
    const std::vector<DuplicateCase> cases = {
        {"distinct corners stay", Square(0, 0, 1, 1), Square(0, 0, 1, 1)},
        {"last repeating the first is dropped",
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
        {"consecutive repeat is dropped",
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
        {"within 1e-5 merges into the earlier corner",
         {{0, 0, 0}, {1, 0, 0}, {1.000005f, 0, 0}, {1, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}},
        {"2e-5 apart stays",
         {{0, 0, 0}, {1, 0, 0}, {1.00002f, 0, 0}, {1, 1, 0}},
         {{0, 0, 0}, {1, 0, 0}, {1.00002f, 0, 0}, {1, 1, 0}}},
        {"three corners of which two coincide",
         {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}},
         {{0, 0, 0}, {1, 0, 0}}},
        {"all the same point", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, {{2, 2, 2}}},
        {"empty stays empty", {}, {}},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // RemoveDuplicatePoints edits its argument in place, so it gets a copy and the case table
        // stays untouched.
        std::vector<float3> points = c.input;
        RemoveDuplicatePoints(points);
        ASSERT_EQ(points.size(), c.expected.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Zero tolerance proves that a merge keeps the earlier corner as it was rather than
            // averaging: 1 and 1.000005 must give 1, not 1.0000025.
            ExpectNear3(points[i], c.expected[i], 0.0f);
        }
    }
}

TEST(ClipPolygonByPlanes, SquareThroughItsMiddleGivesRectangle) {
    // A plane is given by its normal and a point on it, and the side the normal points to is kept,
    // here x >= 0.5.
    const std::vector<float3> clipped =
        ClipPolygonByPlanes(Square(0, 0, 1, 1), 1e-5f, {Plane({1, 0, 0}, {0.5f, 0, 0})});
    ASSERT_EQ(clipped.size(), 4u);
    // Corners are looked up by position, so this test doesn't depend on which corner the output
    // starts with.
    for (const float3 corner : Square(0.5f, 0, 1, 1)) {
        EXPECT_TRUE(HasPoint(clipped, corner, 1e-6f)) << "missing " << corner.x << " " << corner.y;
    }
}

TEST(ClipPolygonByPlanes, KeepsCornerOrder) {
    // Clipping must not reverse or rotate arbitrarily: successive output corners stay adjacent
    // along the input's direction of travel (counter-clockwise seen from +z here).
    const std::vector<float3> clipped =
        ClipPolygonByPlanes(Square(0, 0, 2, 2), 1e-5f, {Plane({-1, 0, 0}, {1, 0, 0})});
    ASSERT_EQ(clipped.size(), 4u);
    // The shoelace sum gives twice the signed area. The kept part is 1 by 2, so (0,0), (1,0),
    // (1,2), (0,2) add 0 + 2 + 2 + 0 = 4. A reversed outline would give -4, and one with its two
    // middle corners swapped would give 0.
    float twiceArea = 0.0f;
    for (std::size_t i = 0; i < clipped.size(); ++i) {
        const float3 a = clipped[i];
        const float3 b = clipped[(i + 1) % clipped.size()];
        twiceArea += a.x * b.y - b.x * a.y;
    }
    EXPECT_NEAR(twiceArea, 4.0f, 1e-5f); // positive: still counter-clockwise, area 2
}

TEST(ClipPolygonByPlanes, ToleranceDecidesWhetherACornerIsInside) {
    struct Case {
        float offset; // corner x position below the plane x = 0
        float tolerance;
        bool bCornerKept;
    };
    const Case cases[] = {
        {-0.5e-5f, 1e-5f, true},
        {-2e-5f, 1e-5f, false},
        {-0.5e-5f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " tolerance " << c.tolerance);
        // Only the first corner lies near the plane; the other two are well inside at x = 1.
        // Cutting it off replaces one corner by two crossings, hence 3 - 1 + 2 = 4 corners below.
        const std::vector<float3> triangle = {{c.offset, 0, 0}, {1, -1, 0}, {1, 1, 0}};
        const std::vector<float3> clipped =
            ClipPolygonByPlanes(triangle, c.tolerance, {Plane({1, 0, 0}, {0, 0, 0})});
        // The exact lookup also shows that a corner kept by the tolerance is not moved onto the
        // plane: it stays at x = -0.5e-5.
        EXPECT_EQ(HasPoint(clipped, triangle[0], 0.0f), c.bCornerKept);
        if (!c.bCornerKept) {
            // The crossings are made at distance 0, not at -tolerance.
            ASSERT_EQ(clipped.size(), 4u);
            // The bound of -1e-6 is tighter than the tolerance of 1e-5, so a crossing placed at
            // -tolerance would fail here.
            for (const float3& p : clipped) {
                EXPECT_GT(p.x, -1e-6f);
            }
        }
    }
}

TEST(ClipPolygonByPlanes, CrossingsLieOnThePlane) {
    const std::vector<float3> clipped =
        ClipPolygonByPlanes(Square(-1, -1, 1, 1), 1e-5f, {Plane({1, 0, 0}, {0, 0, 0})});
    ASSERT_EQ(clipped.size(), 4u);
    // The cut edges run from x = -1 to x = 1, so each crossing is at exactly half the edge and can
    // be compared without rounding slack.
    EXPECT_TRUE(HasPoint(clipped, {0, -1, 0}, 0.0f));
    EXPECT_TRUE(HasPoint(clipped, {0, 1, 0}, 0.0f));
}

TEST(ClipPolygonByPlanes, SeveralPlanesAndEmptyResults) {
    // Together these keep x from 0.25 to 0.75 and y from 0.25 up. Nothing bounds y from above, so
    // the square's own edge at y = 1 remains.
    const std::vector<CleavePlane> box = {
        Plane({1, 0, 0}, {0.25f, 0, 0}),
        Plane({-1, 0, 0}, {0.75f, 0, 0}),
        Plane({0, 1, 0}, {0, 0.25f, 0}),
    };
    const std::vector<float3> clipped = ClipPolygonByPlanes(Square(0, 0, 1, 1), 1e-5f, box);
    ASSERT_EQ(clipped.size(), 4u);
    for (const float3 corner : Square(0.25f, 0.25f, 0.75f, 1)) {
        EXPECT_TRUE(HasPoint(clipped, corner, 1e-6f));
    }

    // Entirely outside: nothing is left, and later planes do not bring anything back.
    const std::vector<CleavePlane> away = {Plane({1, 0, 0}, {5, 0, 0}),
                                           Plane({-1, 0, 0}, {10, 0, 0})};
    // The first plane needs x >= 5 and removes the whole square; the second, x <= 10, would have
    // accepted all of it.
    EXPECT_TRUE(ClipPolygonByPlanes(Square(0, 0, 1, 1), 1e-5f, away).empty());

    // No planes: the polygon comes back as it was.
    const std::vector<float3> same = ClipPolygonByPlanes(Square(0, 0, 1, 1), 1e-5f, {});
    ASSERT_EQ(same.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        // With nothing to clip, even the starting corner must stay the same, so this compares by
        // index.
        ExpectNear3(same[i], Square(0, 0, 1, 1)[i], 0.0f);
    }
}

TEST(ClipPolygonByPlanes, PlaneAlongAnEdgeMakesNoDuplicateCorners) {
    // The plane passes exactly through the edge x = 0; no crossing or repeat is emitted.
    const std::vector<float3> clipped =
        ClipPolygonByPlanes(Square(0, 0, 1, 1), 1e-5f, {Plane({1, 0, 0}, {0, 0, 0})});
    // The two corners at distance 0 count as inside, so no edge changes sides. Emitting a crossing
    // there as well would raise the count above 4.
    EXPECT_EQ(clipped.size(), 4u);
}

TEST(IsPointInPolygon, ConvexInsideTestWithTolerance) {
    struct Case {
        std::string name;
        std::vector<float3> polygon;
        float3 point;
        bool bInside;
    };
    const std::vector<float3> ccw = Square(0, 0, 1, 1);
    // Both windings are tested because the answer must not depend on which way the polygon's
    // normal points.
    const std::vector<float3> cw(ccw.rbegin(), ccw.rend());
    const std::vector<Case> cases = {
        {"centre", ccw, {0.5f, 0.5f, 0}, true},
        {"centre of the reversed square", cw, {0.5f, 0.5f, 0}, true},
        {"outside", ccw, {1.5f, 0.5f, 0}, false},
        {"outside the reversed square", cw, {-0.5f, 0.5f, 0}, false},
        {"on an edge", ccw, {1.0f, 0.5f, 0}, true},
        {"just outside within 1e-4", ccw, {1.00005f, 0.5f, 0}, true},
        {"outside beyond 1e-4", ccw, {1.0005f, 0.5f, 0}, false},
        {"off the plane but over the inside", ccw, {0.5f, 0.5f, 3}, true},
        {"two corners only", {{0, 0, 0}, {1, 0, 0}}, {0.5f, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance is a distance from the edge: 5e-5 outside passes, 5e-4 doesn't. Height
        // above the polygon's plane is ignored, and two corners enclose nothing, even for a point
        // on the segment between them.
        EXPECT_EQ(IsPointInPolygon(c.polygon, c.point), c.bInside);
    }
}

// A clean split needs the outline to meet the plane at exactly two points, each a corner or an
// edge crossing, with a piece on both sides. On the U, y = 2 meets the arms at x = 0, 1, 2 and 3,
// while y = 0.5 runs below the notch and meets only x = 0 and x = 3.
TEST(SplitsCleanly, TrueOnlyForTwoPiecesThroughTwoPoints) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float3> square = Square(0, 0, 1, 1);
    // A U shape (not convex): a horizontal cut through both arms crosses four times.
    const std::vector<float3> uShape = {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0},
                                        {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
    // Scales the diagonal normals to unit length, so that distances to the plane are true lengths
    // and can be held against the 1e-4 tolerance.
    const float diag = 1.0f / std::sqrt(2.0f);
    struct Case {
        std::string name;
        std::vector<float3> polygon;
        CleavePlane plane;
        bool bClean;
    };
    // In the 1e-4 case the corner is about 3.5e-5 behind the plane and counts as on it, so no
    // sliver is split off. The zero-length edge lies away from the cut at x = 0.5; the repeated
    // corner alone makes the answer false. In the reflex case y = 1 meets the outline at x = 0, 2
    // and 4, which would leave two separate peaks above the cut.
    const std::vector<Case> cases = {
        {"through the middle", square, Plane({1, 0, 0}, {0.5f, 0, 0}), true},
        {"through two opposite corners", square, Plane({diag, -diag, 0}, {0, 0, 0}), true},
        {"through one corner and the opposite edge", square,
         Plane(normalize(float3{1, -0.5f, 0}), {0, 0, 0}), true},
        {"touching one corner only", square, Plane({diag, diag, 0}, {0, 0, 0}), false},
        {"along an edge", square, Plane({1, 0, 0}, {0, 0, 0}), false},
        {"entirely on one side", square, Plane({1, 0, 0}, {-1, 0, 0}), false},
        {"entirely on the other side", square, Plane({1, 0, 0}, {2, 0, 0}), false},
        {"corner within 1e-4 counts as on the plane", square,
         Plane({diag, diag, 0}, {0.00005f, 0, 0}), false},
        {"four crossings of a U shape", uShape, Plane({0, 1, 0}, {0, 2, 0}), false},
        {"two crossings of a U shape below the notch", uShape, Plane({0, 1, 0}, {0, 0.5f, 0}),
         true},
        {"two corners only", {{0, 0, 0}, {1, 0, 0}}, Plane({1, 0, 0}, {0.5f, 0, 0}), false},
        {"infinite corner",
         {{0, 0, 0}, {inf, 0, 0}, {1, 1, 0}},
         Plane({1, 0, 0}, {0.5f, 0, 0}),
         false},
        {"NaN corner", {{0, 0, 0}, {1, nan, 0}, {1, 1, 0}}, Plane({1, 0, 0}, {0.5f, 0, 0}), false},
        {"NaN plane normal", square, Plane({nan, 0, 0}, {0.5f, 0, 0}), false},
        {"zero-length edge",
         {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}},
         Plane({1, 0, 0}, {0.5f, 0, 0}),
         false},
        {"reflex corner touching the plane between two crossings",
         {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 1, 0}, {0, 4, 0}},
         Plane({0, 1, 0}, {0, 1, 0}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitsCleanly(c.polygon, c.plane), c.bClean);
    }
}

} // namespace
