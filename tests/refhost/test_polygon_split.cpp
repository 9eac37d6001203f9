// Cutting surfaces by planes: the pieces, the mirror of an adjoin, the neighbours that share a
// cut edge, and the planes that must be refused.
#include "RefhostTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {
// Splits surfaces of small built levels and checks what the split leaves behind. A split returns
// the index of the new piece, or -1 when refused; the old index keeps the part behind the plane
// and the new one takes the part the normal points to. The tests read the pieces back as polygons
// and then check the whole level for soundness, since a cut also touches the neighbours and the
// adjoined sector. A refused split has to leave the level as it was.
RefLevel UnitBox() {
    LevelBuilder builder;
    builder.AddBox({0, 0, 0}, {1, 1, 1});
    return builder.Take();
}

// The limit is on the squared distance, so points up to 1e-10 apart count as the same.
bool HasPoint(const std::vector<Vec3d>& polygon, const Vec3d& p) {
    return std::any_of(polygon.begin(), polygon.end(),
                       [&](const Vec3d& q) { return DistanceSquared(p, q) < 1e-20; });
}

// Adds up every surface, adjoined ones included, so the sum stays the same however often the
// surfaces are cut.
double SectorArea(const RefLevel& level, int sector) {
    double area = 0.0;
    for (std::size_t f = 0; f < level.sectors[static_cast<std::size_t>(sector)].surfaces.size();
         ++f) {
        area += PolygonArea(PolygonOf(level, sector, static_cast<int>(f)));
    }
    return area;
}

int Split(RefHost& host, int sector, int surface, Vec3d n, Vec3d p) {
    const double normal[3] = {n.x, n.y, n.z};
    return host.SplitSurface(sector, surface, normal, p.x, p.y, p.z);
}
} // namespace

TEST(SplitSurface, SquareCutThroughItsMiddleGivesTwoRectangles) {
    RefHost host(UnitBox());
    const int floor = static_cast<int>(BoxFace::Floor);
    // The plane is x = 0.5. With the normal along x, the 0.3 in the point has no effect on where
    // the cut falls.
    const int created = Split(host, 0, floor, {1, 0, 0}, {0.5, 0.3, 0});
    ASSERT_EQ(created, 6); // appended after the six box faces
    const auto back = PolygonOf(host.Level(), 0, floor);
    const auto front = PolygonOf(host.Level(), 0, created);
    ASSERT_EQ(back.size(), 4u);
    ASSERT_EQ(front.size(), 4u);
    for (const Vec3d& p : {Vec3d{0, 0, 0}, Vec3d{0.5, 0, 0}, Vec3d{0.5, 1, 0}, Vec3d{0, 1, 0}}) {
        EXPECT_TRUE(HasPoint(back, p)) << p.x << " " << p.y;
    }
    for (const Vec3d& p : {Vec3d{0.5, 0, 0}, Vec3d{1, 0, 0}, Vec3d{1, 1, 0}, Vec3d{0.5, 1, 0}}) {
        EXPECT_TRUE(HasPoint(front, p)) << p.x << " " << p.y;
    }
    EXPECT_DOUBLE_EQ(PolygonArea(back), 0.5);
    EXPECT_DOUBLE_EQ(PolygonArea(front), 0.5);
    // Both pieces keep the floor's facing and attributes.
    double normal[3];
    // A piece with its corners in reverse order would have the same area but a normal of -1 along
    // z.
    ASSERT_EQ(host.GetSurfaceNormal(0, created, normal), 0);
    EXPECT_DOUBLE_EQ(normal[2], 1.0);
    // The cut points were added once each, and the side walls that share the cut edges got them.
    EXPECT_EQ(host.Level().sectors[0].vertices.size(), 10u);
    EXPECT_TRUE(HasPoint(PolygonOf(host.Level(), 0, static_cast<int>(BoxFace::YMin)), {0.5, 0, 0}));
    EXPECT_TRUE(HasPoint(PolygonOf(host.Level(), 0, static_cast<int>(BoxFace::YMax)), {0.5, 1, 0}));
    ExpectSoundLevel(host.Level());
}

// The plane x = y passes through (0,0) and (1,1), which are already corners. The cut reuses them,
// so the box keeps its 8 vertices and no neighbour needs a new point.
TEST(SplitSurface, PlaneThroughOppositeCornersGivesTwoTrianglesWithoutNewVertices) {
    RefHost host(UnitBox());
    const int created = Split(host, 0, 0, {1, -1, 0}, {0, 0, 0});
    ASSERT_GE(created, 0);
    EXPECT_EQ(PolygonOf(host.Level(), 0, 0).size(), 3u);
    EXPECT_EQ(PolygonOf(host.Level(), 0, created).size(), 3u);
    EXPECT_EQ(host.Level().sectors[0].vertices.size(), 8u);
    ExpectSoundLevel(host.Level());
}

TEST(SplitSurface, CornerLightIsInterpolatedAtTheCut) {
    RefHost host(UnitBox());
    // Floor corners in order: (0,0) (1,0) (1,1) (0,1).
    ASSERT_TRUE(HasPoint({host.Level().sectors[0].vertices[0]}, {0, 0, 0}));
    // The second channel is ten times the first and the last two are constant, so a mixed-up
    // channel shows in the results below.
    const float values[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    for (int k = 0; k < 4; ++k) {
        host.SetVertexLight(0, 0, k, values[k], values[k] * 10, 0.5f, 0.25f);
    }
    // Looks a corner up by position, because a split may change the corner's number within its
    // surface. Returns -1 when no corner is there.
    const auto cornerAt = [&](int surface, const Vec3d& p) {
        const auto polygon = PolygonOf(host.Level(), 0, surface);
        for (std::size_t k = 0; k < polygon.size(); ++k) {
            if (DistanceSquared(polygon[k], p) < 1e-20) {
                return static_cast<int>(k);
            }
        }
        return -1;
    };
    // Confirms that corner 1 is at (1,0), as the light values above assume.
    ASSERT_EQ(cornerAt(0, {1, 0, 0}), 1);
    const int created = Split(host, 0, 0, {1, 0, 0}, {0.25, 0, 0});
    ASSERT_GE(created, 0);
    // Light belongs to a surface's corner, not to the shared vertex, so both pieces must carry the
    // interpolated value at the cut.
    for (const int surface : {0, created}) {
        float light[4];
        // On the edge (0,0)-(1,0): a quarter of the way from 0 to 1.
        ASSERT_EQ(host.GetVertexLight(0, surface, cornerAt(surface, {0.25, 0, 0}), light), 0);
        // 0 + 0.25 * (1 - 0) = 0.25, and 2.5 in the channel that is ten times larger.
        EXPECT_FLOAT_EQ(light[0], 0.25f);
        EXPECT_FLOAT_EQ(light[1], 2.5f);
        // On the edge (1,1)-(0,1): three quarters of the way from 2 to 3.
        ASSERT_EQ(host.GetVertexLight(0, surface, cornerAt(surface, {0.25, 1, 0}), light), 0);
        // 2 + 0.75 * (3 - 2) = 2.75. The last channel is 0.25 at both ends, so it stays 0.25.
        EXPECT_FLOAT_EQ(light[0], 2.75f);
        EXPECT_FLOAT_EQ(light[3], 0.25f);
    }
    // Original corners keep their light.
    float light[4];
    ASSERT_EQ(host.GetVertexLight(0, created, cornerAt(created, {1, 1, 0}), light), 0);
    EXPECT_FLOAT_EQ(light[0], 2.0f);
}

struct RefusedPlane {
    const char* what;
    int sector;
    int surface;
    Vec3d normal;
    Vec3d point;
};

TEST(SplitSurface, PlanesThatDoNotMakeTwoPiecesAreRefusedAndChangeNothing) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    // The corner case has x + y = 0 at (0,0) and more at the other three corners, so nothing lies
    // behind the plane. In the tolerance case two corners are 1e-8 behind the plane, which counts
    // as lying on it; otherwise a sliver would be cut off.
    const RefusedPlane cases[] = {
        {"misses the polygon", 0, 0, {1, 0, 0}, {2, 0, 0}},
        {"only touches a corner", 0, 0, {1, 1, 0}, {0, 0, 0}},
        {"runs along an edge", 0, 0, {0, 1, 0}, {0, 0, 0}},
        {"runs along an edge within the tolerance", 0, 0, {1, 0, 0}, {1e-8, 0, 0}},
        {"is the polygon's own plane", 0, 0, {0, 0, 1}, {0, 0, 0}},
        {"has no normal", 0, 0, {0, 0, 0}, {0.5, 0.5, 0}},
        {"has a NaN point", 0, 0, {1, 0, 0}, {nan, 0, 0}},
        {"has an infinite normal", 0, 0, {inf, 0, 0}, {0.5, 0, 0}},
        {"names a missing surface", 0, 6, {1, 0, 0}, {0.5, 0, 0}},
        {"names a missing sector", 1, 0, {1, 0, 0}, {0.5, 0, 0}},
        {"names a negative sector", -1, 0, {1, 0, 0}, {0.5, 0, 0}},
    };
    for (const RefusedPlane& c : cases) {
        SCOPED_TRACE(c.what);
        RefHost host(UnitBox());
        // Comparing the whole written level also catches a split that gives up halfway, for
        // instance after adding its cut points.
        const std::string before = WriteLevel(host.Level());
        EXPECT_EQ(Split(host, c.sector, c.surface, c.normal, c.point), -1);
        EXPECT_EQ(WriteLevel(host.Level()), before);
    }
}

TEST(SplitSurface, RefusalSwitchAndOneSidedAdjoinRefuse) {
    {
        RefHost host(UnitBox());
        // The plane below is a valid cut through the middle of the floor, so only the switch can
        // cause the refusal.
        host.Failures().refuseSplit = true;
        EXPECT_EQ(Split(host, 0, 0, {1, 0, 0}, {0.5, 0, 0}), -1);
        EXPECT_EQ(host.GetSurfaceCount(0), 6);
    }
    {
        TwoRooms rooms = MakeTwoRooms();
        // The mirror does not name the portal back.
        rooms.level.sectors[1]
            .surfaces[static_cast<std::size_t>(rooms.door.surfaceB)]
            .adjoinSurface = 0;
        RefHost host(std::move(rooms.level));
        const std::string before = WriteLevel(host.Level());
        // The plane y = 1.5 crosses the door and would cut it if the adjoin were mutual. The
        // mirror has to be checked before the first side is changed, or the comparison below would
        // fail.
        EXPECT_EQ(Split(host, 0, rooms.door.surfaceA, {0, 1, 0}, {4, 1.5, 1}), -1);
        EXPECT_EQ(WriteLevel(host.Level()), before);
    }
}

TEST(SplitSurface, AdjoinMirrorIsCutByTheSamePlaneAndPiecesArePairedBothWays) {
    TwoRooms rooms = MakeTwoRooms();
    ASSERT_TRUE(rooms.door.Ok());
    // Copied out first, because the level is moved from the same struct on the next line.
    const Opening door = rooms.door;
    RefHost host(std::move(rooms.level));
    // New surfaces are appended, so the count before the split is the index the mirror's new piece
    // will get.
    const int mirrorCount = host.GetSurfaceCount(1);
    const int created = Split(host, 0, door.surfaceA, {0, 1, 0}, {4, 1.5, 1});
    ASSERT_GE(created, 0);
    ASSERT_EQ(host.GetSurfaceCount(1), mirrorCount + 1);
    const int mirrorCreated = mirrorCount;

    HostSurfaceRecord record{};
    ASSERT_EQ(host.GetSurface(0, created, &record, HostMask::kSurfaceAdjoin), 0);
    EXPECT_EQ(record.adjoinSector, 1);
    EXPECT_EQ(record.adjoinSurface, mirrorCreated);
    // Cleared before each read, so a value left from the previous one cannot satisfy the next
    // check.
    record = {};
    ASSERT_EQ(host.GetSurface(1, mirrorCreated, &record, HostMask::kSurfaceAdjoin), 0);
    EXPECT_EQ(record.adjoinSector, 0);
    EXPECT_EQ(record.adjoinSurface, created);
    record = {};
    ASSERT_EQ(host.GetSurface(0, door.surfaceA, &record, HostMask::kSurfaceAdjoin), 0);
    EXPECT_EQ(record.adjoinSurface, door.surfaceB);

    // The mirror pieces are the same points in reverse order, on the same side of the plane.
    EXPECT_TRUE(CornersMirror(PolygonOf(host.Level(), 0, created),
                              PolygonOf(host.Level(), 1, mirrorCreated), 1e-12));
    EXPECT_TRUE(CornersMirror(PolygonOf(host.Level(), 0, door.surfaceA),
                              PolygonOf(host.Level(), 1, door.surfaceB), 1e-12));
    // The normal is +y, so the new piece is the part at y = 1.5 and above.
    for (const Vec3d& p : PolygonOf(host.Level(), 0, created)) {
        EXPECT_GE(p.y, 1.5);
    }
    // The floors of both rooms meet the door's bottom edge, so both got the cut point.
    EXPECT_TRUE(HasPoint(PolygonOf(host.Level(), 0, 0), {4, 1.5, 0}));
    EXPECT_TRUE(HasPoint(PolygonOf(host.Level(), 1, 0), {4, 1.5, 0}));
    ExpectSoundLevel(host.Level());
}

// Cuts randomly chosen surfaces of four connected rooms, pieces of earlier cuts included, to check
// that soundness and area survive long chains of splits.
TEST(SplitSurface, ManyRandomValidSplitsKeepTheLevelSound) {
    LevelBuilder builder;
    builder.SetStyle({.material = "stone.mat"});
    const int a = builder.AddBox({0, 0, 0}, {4, 4, 3});
    const int b = builder.AddBox({4, 0, 0}, {8, 4, 3});
    const int c = builder.AddBox({0, 4, 0}, {4, 9, 3});
    const int up = builder.AddBox({0, 0, 3}, {4, 4, 6});
    ASSERT_TRUE(builder.AddDoorway(a, b, 1, 0, 2.5, 2).Ok());
    ASSERT_TRUE(builder.AddDoorway(a, c, 0.5, 0.5, 3, 2.5).Ok());
    ASSERT_TRUE(builder.AddOpenWall(a, up).Ok());
    RefHost host(builder.Take());
    ExpectSoundLevel(host.Level());
    // Measured after the openings are made, so that only the splits below could change the totals.
    std::vector<double> areas;
    for (int s = 0; s < host.GetSectorCount(); ++s) {
        areas.push_back(SectorArea(host.Level(), s));
    }

    // The seed is fixed and the standard defines this generator's output, so a failure can be
    // repeated.
    std::mt19937 random(1234);
    // Dividing a 32-bit draw by 2^32 gives a value from 0 up to, but not including, 1.
    const auto unit = [&]() { return static_cast<double>(random()) / 4294967296.0; };
    int made = 0;
    for (int attempt = 0; attempt < 400; ++attempt) {
        const int sector = static_cast<int>(random() % 4);
        // The count is read again on each attempt because successful splits add surfaces, to the
        // adjoined sector as well.
        const int surface =
            static_cast<int>(random() % static_cast<unsigned>(host.GetSurfaceCount(sector)));
        const auto polygon = PolygonOf(host.Level(), sector, surface);
        const Vec3d center = Centroid(polygon);
        const Vec3d toward = polygon[random() % polygon.size()];
        // Goes less than 90% of the way from the centroid to a corner, which keeps the point
        // inside a convex polygon and off its edges.
        const Vec3d point = center + (toward - center) * (0.9 * unit());
        const Vec3d r{unit() - 0.5, unit() - 0.5, unit() - 0.5};
        const Vec3d n = *UnitNormal(polygon);
        // Takes away nine tenths of the part along the surface normal. The plane then stands
        // steeply to the surface, though seldom exactly square to it, and is unlikely to coincide
        // with it.
        const Vec3d normal = r - n * (0.9 * Dot(r, n));
        if (Split(host, sector, surface, normal, point) >= 0) {
            ++made;
        }
    }
    // Single refusals are accepted, but more than half of the 400 attempts must cut, or the checks
    // below would prove little.
    EXPECT_GT(made, 200);
    ExpectSoundLevel(host.Level());
    // Cutting moves no surface: every sector keeps its total surface area.
    for (int s = 0; s < host.GetSectorCount(); ++s) {
        EXPECT_NEAR(SectorArea(host.Level(), s), areas[static_cast<std::size_t>(s)], 1e-9);
    }
}
