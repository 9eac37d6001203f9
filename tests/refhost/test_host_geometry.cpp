// Geometric queries of the host on the two-room level.
#include "RefhostTestSupport.h"

#include <cmath>

namespace {
// GoogleTest builds a new fixture for each test, so a test may change its host without affecting
// the others.
class TwoRoomHost : public ::testing::Test {
protected:
    // The door is copied and the level is moved into the host. Afterwards rooms_.level is in a
    // moved-from state, so tests must ask host_ for the geometry.
    TwoRoomHost() : rooms_(MakeTwoRooms()), door_(rooms_.door), host_(std::move(rooms_.level)) {}

    // Members are initialised in the order of declaration, whatever the initialiser list says. The
    // host has to come last, since it takes the level out of rooms_.
    TwoRooms rooms_;
    Opening door_;
    RefHost host_;
};

// The sector is the expected answer, with -1 for a point that lies in no room.
struct PointCase {
    const char* what;
    Vec3d point;
    int sector;
};
} // namespace

TEST_F(TwoRoomHost, FindSectorAtPoint) {
    // Room 1 ends at x = 8. A point 1e-7 beyond still counts as inside and one 1e-4 beyond does
    // not, so the tolerance may change between these two without failing. Comparisons with NaN are
    // false, so a check that merely rejects points beyond a wall would let NaN in; it has to end
    // up as -1.
    const PointCase cases[] = {
        {"middle of room 0", {2, 2, 1.5}, 0},
        {"middle of room 1", {6, 2, 1.5}, 1},
        {"on the shared wall: the first sector wins", {4, 1.5, 1}, 0},
        {"a corner of room 1 away from room 0", {8, 4, 3}, 1},
        {"just outside room 1 within the tolerance", {8 + 1e-7, 2, 1}, 1},
        {"outside room 1 beyond the tolerance", {8 + 1e-4, 2, 1}, -1},
        {"above both rooms", {2, 2, 3.5}, -1},
        {"far away", {-100, 0, 0}, -1},
        {"NaN", {std::nan(""), 0, 0}, -1},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host_.FindSectorAtPoint(c.point.x, c.point.y, c.point.z), c.sector);
    }
}

TEST_F(TwoRoomHost, SectorBoundsAreTheBoxCorners) {
    double box[6] = {};
    host_.GetSectorBounds(1, box);
    // The lower corner comes first and then the upper one, each as x, y, z.
    const double expected[6] = {4, 0, 0, 8, 4, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(box[i], expected[i]) << i;
    }
    // The array starts with ones, so the zeros expected for the missing sector 7 must have been
    // written by the call.
    double missing[6] = {1, 1, 1, 1, 1, 1};
    host_.GetSectorBounds(7, missing);
    for (const double v : missing) {
        EXPECT_EQ(v, 0.0);
    }
}

TEST_F(TwoRoomHost, SurfaceCenterIsTheMeanOfTheCorners) {
    double x = 0, y = 0, z = 0;
    // A face of the box serves directly as a surface index here. Room 1's y-max wall runs over x 4
    // to 8 and z 0 to 3, so its centre is (6, 4, 1.5).
    ASSERT_EQ(host_.GetSurfaceCenter(1, static_cast<int>(BoxFace::YMax), &x, &y, &z), 0);
    EXPECT_DOUBLE_EQ(x, 6.0);
    EXPECT_DOUBLE_EQ(y, 4.0);
    EXPECT_DOUBLE_EQ(z, 1.5);
    // The doorway: corners (4,1,0) (4,2,0) (4,2,2) (4,1,2).
    ASSERT_EQ(host_.GetSurfaceCenter(0, door_.surfaceA, &x, &y, &z), 0);
    // The mean of the four corners is y = (1 + 2 + 2 + 1) / 4 = 1.5 and z = (0 + 0 + 2 + 2) / 4 =
    // 1.
    EXPECT_DOUBLE_EQ(x, 4.0);
    EXPECT_DOUBLE_EQ(y, 1.5);
    EXPECT_DOUBLE_EQ(z, 1.0);
    EXPECT_EQ(host_.GetSurfaceCenter(0, 99, &x, &y, &z), -1);
}

TEST_F(TwoRoomHost, SurfaceNormalsAreUnitAndPointIntoTheirSector) {
    struct NormalCase {
        int sector;
        BoxFace face;
        Vec3d normal;
    };
    // The two walls that the doorway cuts, room 0's x-max and room 1's x-min, are left out of this
    // table. The doorway checks and the loop over all surfaces below cover them.
    const NormalCase cases[] = {
        {0, BoxFace::Floor, {0, 0, 1}}, {0, BoxFace::Ceiling, {0, 0, -1}},
        {0, BoxFace::XMin, {1, 0, 0}},  {1, BoxFace::XMax, {-1, 0, 0}},
        {1, BoxFace::YMin, {0, 1, 0}},  {1, BoxFace::YMax, {0, -1, 0}},
    };
    for (const NormalCase& c : cases) {
        double n[3];
        ASSERT_EQ(host_.GetSurfaceNormal(c.sector, static_cast<int>(c.face), n), 0);
        EXPECT_DOUBLE_EQ(n[0], c.normal.x);
        EXPECT_DOUBLE_EQ(n[1], c.normal.y);
        EXPECT_DOUBLE_EQ(n[2], c.normal.z);
    }
    double n[3];
    ASSERT_EQ(host_.GetSurfaceNormal(0, door_.surfaceA, n), 0);
    EXPECT_DOUBLE_EQ(n[0], -1.0); // the doorway in room 0's x-max wall faces into room 0
    ASSERT_EQ(host_.GetSurfaceNormal(1, door_.surfaceB, n), 0);
    EXPECT_DOUBLE_EQ(n[0], 1.0);
    // Every surface of both rooms, the wall pieces around the door included.
    for (int s = 0; s < 2; ++s) {
        double box[6];
        host_.GetSectorBounds(s, box);
        // A box is convex, so its middle lies on the inner side of each of its walls and can be
        // used to judge the direction of any normal.
        const Vec3d middle{(box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2};
        for (int f = 0; f < host_.GetSurfaceCount(s); ++f) {
            ASSERT_EQ(host_.GetSurfaceNormal(s, f, n), 0);
            double cx, cy, cz;
            ASSERT_EQ(host_.GetSurfaceCenter(s, f, &cx, &cy, &cz), 0);
            EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-15);
            // A positive product means that the normal points from the surface towards the middle.
            // For room 1's x-max wall, (-1, 0, 0) times (6 - 8, 0, 0) gives 2.
            EXPECT_GT(Dot({n[0], n[1], n[2]}, middle - Vec3d{cx, cy, cz}), 0.0)
                << "sector " << s << " surface " << f;
        }
    }
}

TEST_F(TwoRoomHost, FindCommonEdgeReportsTheSharedCornersOfBothSurfaces) {
    // FindCommonEdge reports corner numbers within a surface. This helper turns such a number into
    // the sector's vertex index and then into a position, because two sectors number their
    // vertices separately and can be compared by position alone. It uses EXPECT, as ASSERT cannot
    // be used in a function that returns a value.
    const auto corner = [&](int sector, int surface, int k) {
        double x, y, z;
        EXPECT_EQ(
            host_.GetVertexPosition(sector, host_.GetSurfaceVertex(sector, surface, k), &x, &y, &z),
            0);
        return Vec3d{x, y, z};
    };
    // Within one sector: the floor and the x-min wall share the edge x = 0, z = 0.
    const int floor = static_cast<int>(BoxFace::Floor);
    const int wall = static_cast<int>(BoxFace::XMin);
    int a1 = -1, a2 = -1, b1 = -1, b2 = -1;
    ASSERT_TRUE(host_.FindCommonEdge(0, floor, 0, wall, &a1, &a2, &b1, &b2));
    // The results are paired by point: a1 and b1 name one end of the edge, a2 and b2 the other.
    EXPECT_EQ(corner(0, floor, a1), corner(0, wall, b1));
    EXPECT_EQ(corner(0, floor, a2), corner(0, wall, b2));
    for (const Vec3d& p : {corner(0, floor, a1), corner(0, floor, a2)}) {
        EXPECT_EQ(p.x, 0.0);
        EXPECT_EQ(p.z, 0.0);
    }
    // On the first surface the two corners follow each other in its own order. The remainder
    // handles the closing edge, where a1 is the last corner and a2 is corner 0.
    EXPECT_EQ(a2, (a1 + 1) % host_.GetSurfaceVertexCount(0, floor));

    // Across the doorway: the portal and its mirror share edges; the corners match.
    a1 = a2 = b1 = b2 = -1;
    ASSERT_TRUE(host_.FindCommonEdge(0, door_.surfaceA, 1, door_.surfaceB, &a1, &a2, &b1, &b2));
    EXPECT_EQ(corner(0, door_.surfaceA, a1), corner(1, door_.surfaceB, b1));
    EXPECT_EQ(corner(0, door_.surfaceA, a2), corner(1, door_.surfaceB, b2));

    // The doorway's bottom edge lies on room 0's floor.
    ASSERT_TRUE(host_.FindCommonEdge(0, door_.surfaceA, 0, floor, &a1, &a2, &b1, &b2));
    EXPECT_EQ(corner(0, floor, b1).z, 0.0);
    // The sum is the same whichever end comes first. The floor has corners of its own at both ends
    // of the doorway, otherwise there would be no common edge to find.
    EXPECT_EQ(corner(0, floor, b2).y + corner(0, floor, b1).y, 3.0); // y 1 and 2

    // Parallel faces share no edge. The outputs must then keep their old value, so one variable
    // can stand for all four.
    int untouched = 7;
    EXPECT_FALSE(host_.FindCommonEdge(0, floor, 0, static_cast<int>(BoxFace::Ceiling), &untouched,
                                      &untouched, &untouched, &untouched));
    EXPECT_EQ(untouched, 7);
    // A surface has no common edge with itself, and a sector that does not exist gives a plain
    // false.
    EXPECT_FALSE(host_.FindCommonEdge(0, floor, 0, floor, &a1, &a2, &b1, &b2));
    EXPECT_FALSE(host_.FindCommonEdge(0, floor, 5, 0, &a1, &a2, &b1, &b2));
}

TEST_F(TwoRoomHost, VertexAndCornerQueriesRefuseBadIndices) {
    double x, y, z;
    EXPECT_EQ(host_.GetVertexPosition(0, -1, &x, &y, &z), -1);
    EXPECT_EQ(host_.GetVertexPosition(0, 1000, &x, &y, &z), -1);
    EXPECT_EQ(host_.GetVertexPosition(2, 0, &x, &y, &z), -1);
    // Corner 8 lies past the floor's last corner. The number is refused and not wrapped round to
    // an earlier corner.
    EXPECT_EQ(host_.GetSurfaceVertex(0, 0, 4 + 4), -1);
    EXPECT_EQ(host_.GetSurfaceVertexCount(0, 100), -1);
    EXPECT_EQ(host_.GetSurfaceCount(2), -1);
}
