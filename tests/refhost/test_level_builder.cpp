// Levels built in code: boxes, prisms with many corners, doorways, open walls, sky, and
// larger generated levels that stay sound.
#include "RefhostTestSupport.h"
#include "host/Utf16.h"

#include <cmath>

// Each test builds a level in code with LevelBuilder and hands it to a RefHost through Take, then
// asks the host for counts, normals, flags and sectors at a point. The geometry is measured a
// second way with PolygonOf and PolygonArea, so a cut has to keep the exact area of the wall it
// came from. Openings and cuts are made while the builder still holds the level. Surface numbers
// follow the box face order fixed by the first test: floor, ceiling, then the low and high walls
// in x and in y.
TEST(LevelBuilder, BoxFacesComeInTheirOrderAndFaceInwards) {
    LevelBuilder builder;
    builder.AddBox({1, 2, 3}, {5, 7, 4});
    RefHost host(builder.Take());
    ASSERT_EQ(host.GetSurfaceCount(0), 6);
    const Vec3d expected[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        double n[3];
        ASSERT_EQ(host.GetSurfaceNormal(0, f, n), 0);
        EXPECT_EQ((Vec3d{n[0], n[1], n[2]}), expected[f]) << f;
        EXPECT_EQ(host.GetSurfaceVertexCount(0, f), 4);
    }
    ExpectSoundLevel(host.Level());
}

TEST(LevelBuilder, PrismsWithManyCorners) {
    // 3 is the fewest corners that enclose an area.
    for (const int corners : {3, 24, 25, 60}) {
        SCOPED_TRACE(corners);
        LevelBuilder builder;
        const int s = builder.AddRegularPrism(0, 0, 5, corners, 0, 2);
        RefHost host(builder.Take());
        // One wall per side plus the floor and the ceiling, so a triangle gives 5 surfaces and 60
        // corners give 62. Surfaces 0 and 1 are the floor and ceiling and carry the full corner
        // count.
        EXPECT_EQ(host.GetSurfaceCount(s), corners + 2);
        EXPECT_EQ(host.GetSurfaceVertexCount(s, 0), corners);
        EXPECT_EQ(host.GetSurfaceVertexCount(s, 1), corners);
        double n[3];
        ASSERT_EQ(host.GetSurfaceNormal(s, 0, n), 0);
        EXPECT_NEAR(n[2], 1.0, 1e-12);
        EXPECT_EQ(host.FindSectorAtPoint(0, 0, 1), s);
        // The radius is 5, so this point is inside only if a corner lies on the +x axis. For the
        // triangle the middle of a side is just 2.5 from the centre, and a prism turned the other
        // way would miss the point.
        EXPECT_EQ(host.FindSectorAtPoint(4.99, 0, 1), s);
        ExpectSoundLevel(host.Level());
    }
}

TEST(LevelBuilder, DoorwayCutsBothWallsAndPairsThePortals) {
    TwoRooms rooms = MakeTwoRooms();
    ASSERT_TRUE(rooms.door.Ok());
    const RefLevel& level = rooms.level;
    ExpectSoundLevel(level);
    const auto portal = PolygonOf(level, 0, rooms.door.surfaceA);
    ASSERT_EQ(portal.size(), 4u);
    // The doorway runs from y 1 to 2 and from z 0 to 2, which gives 1 * 2 = 2.
    EXPECT_DOUBLE_EQ(PolygonArea(portal), 2.0);
    for (const Vec3d& p : portal) {
        EXPECT_EQ(p.x, 4.0);
        EXPECT_TRUE(p.y == 1.0 || p.y == 2.0);
        EXPECT_TRUE(p.z == 0.0 || p.z == 2.0);
    }
    // Each wall is the portal plus solid pieces that cover the rest: 12 - 2 = 10 square units.
    for (const int s : {0, 1}) {
        double solid = 0.0;
        const double wallX = 4.0;
        for (std::size_t f = 0; f < level.sectors[static_cast<std::size_t>(s)].surfaces.size();
             ++f) {
            const auto polygon = PolygonOf(level, s, static_cast<int>(f));
            // Floors, ceilings and side walls may touch the plane x = 4 with an edge, so a surface
            // counts as part of the wall only when all its corners lie there. The exact comparison
            // also demands that cutting adds no rounding to x.
            const bool onWall = std::all_of(polygon.begin(), polygon.end(),
                                            [&](const Vec3d& p) { return p.x == wallX; });
            if (onWall && !level.sectors[static_cast<std::size_t>(s)].surfaces[f].HasAdjoin()) {
                solid += PolygonArea(polygon);
            }
        }
        EXPECT_DOUBLE_EQ(solid, 10.0) << s;
    }
    // The portals are open holes by default; the solid pieces keep the room's style.
    const RefSurface& hole =
        level.sectors[0].surfaces[static_cast<std::size_t>(rooms.door.surfaceA)];
    EXPECT_EQ(hole.geometryMode, 0);
    EXPECT_EQ(hole.material, kNoString);
    EXPECT_EQ(level.strings.Utf8(level.sectors[0].surfaces[3].material), "stone.mat");
}

TEST(LevelBuilder, OpeningsThatDoNotFitAreRefused) {
    LevelBuilder builder;
    const int a = builder.AddBox({0, 0, 0}, {4, 4, 3});
    const int b = builder.AddBox({4, 0, 0}, {8, 4, 3});
    const int far = builder.AddBox({20, 0, 0}, {24, 4, 3});
    // The text of the whole level is the reference for the refusals below. A refused opening must
    // leave no split surface or added vertex behind, and comparing the written form at the end
    // catches either.
    const std::string before = WriteLevel(builder.Level());
    // The shared wall spans y 0 to 4, and the rectangle asks for y 3 to 5.
    EXPECT_FALSE(builder.AddDoorway(a, b, 3, 0, 5, 2).Ok()); // sticks out of the wall
    // The rectangle runs from y 2 back to y 1, so it has no width.
    EXPECT_FALSE(builder.AddDoorway(a, b, 2, 1, 1, 2).Ok()); // empty rectangle
    // Room a ends at x = 4 and the far room starts at x = 20, so they have no wall in a common
    // plane. The same pair fails for an open wall too, and so does a room paired with itself.
    EXPECT_FALSE(builder.AddDoorway(a, far, 1, 0, 2, 2).Ok());
    EXPECT_FALSE(builder.AddOpenWall(a, far).Ok());
    EXPECT_FALSE(builder.AddOpenWall(a, a).Ok());
    EXPECT_EQ(WriteLevel(builder.Level()), before);
}

// The hall's wall at x = 4 is 6 by 3 and the alcove's is 2 by 2, lying wholly inside it. The
// overlap is therefore the alcove's entire wall, which becomes a portal under its old number,
// while the hall's wall is split into the portal and solid pieces around it.
TEST(LevelBuilder, OpenWallBetweenUnequalRoomsCutsOnlyTheLargerWall) {
    LevelBuilder builder;
    const int hall = builder.AddBox({0, 0, 0}, {4, 6, 3});
    const int alcove = builder.AddBox({4, 2, 0}, {6, 4, 2});
    const Opening open = builder.AddOpenWall(hall, alcove);
    ASSERT_TRUE(open.Ok());
    RefHost host(builder.Take());
    EXPECT_EQ(open.surfaceB, static_cast<int>(BoxFace::XMin)); // the alcove's whole wall
    EXPECT_EQ(host.GetSurfaceCount(alcove), 6);
    EXPECT_GT(host.GetSurfaceCount(hall), 6);
    EXPECT_DOUBLE_EQ(PolygonArea(PolygonOf(host.Level(), hall, open.surfaceA)), 4.0);
    ExpectSoundLevel(host.Level());
}

TEST(LevelBuilder, CourtyardOpenToTheSkyWithLightsLayersCogsAndSelection) {
    LevelBuilder builder;
    builder.SetStyle({.material = "grass.mat"});
    const int yard = builder.AddBox({0, 0, 0}, {10, 10, 6});
    const int hall = builder.AddBox({10, 3, 0}, {14, 7, 3});
    // The doorway lies in the plane x = 10, at y 4 to 6 and z 0 to 2.5, within the hall's y 3 to 7
    // and z 0 to 3. It cuts the yard's XMax wall, so the ceiling and XMin numbers used next still
    // name the same faces.
    ASSERT_TRUE(builder.AddDoorway(yard, hall, 4, 0, 6, 2.5).Ok());
    builder.SetSky(yard, static_cast<int>(BoxFace::Ceiling));
    // The last argument picks the kind of sky: false gives the horizon flag checked below, and
    // leaving it out gives the ceiling flag.
    builder.SetSky(yard, static_cast<int>(BoxFace::XMin), false);
    builder.SetColormap(yard, "day.cmp");
    builder.SetMasterColormap("day.cmp");
    const int upper = builder.AddLayer("upper", false);
    builder.SetSectorLayer(hall, upper);
    builder.AddLight({.position = {100, 100, 200}, .flags = 0x2 | 0x40});
    builder.AddLight({.position = {12, 5, 2}, .color = {1, 0.5f, 0}, .range = 6, .layer = upper});
    EXPECT_EQ(builder.AddCog("door.cog", {{"door", "surface", "7"}, {"speed", "float", {}}}), 0);
    // An unknown symbol type refuses the whole cog with -1, and the count of 1 checked later shows
    // that nothing was added for it.
    EXPECT_EQ(builder.AddCog("bad.cog", {{"x", "widget", {}}}), -1);
    builder.Select(hall);
    RefHost host(builder.Take());
    ExpectSoundLevel(host.Level());

    HostSurfaceRecord record{};
    ASSERT_EQ(host.GetSurface(yard, 1, &record, HostMask::kSurfaceFlags), 0);
    EXPECT_EQ(record.surfaceFlags, kHostSurface_CeilingSky);
    ASSERT_EQ(host.GetSurface(yard, 2, &record, HostMask::kSurfaceFlags), 0);
    EXPECT_EQ(record.surfaceFlags, kHostSurface_HorizonSky);
    EXPECT_EQ(host.GetLightCount(), 2);
    // The hall is on a layer that is not shown, yet the point lookup still finds it. Visibility
    // does not limit the search.
    EXPECT_EQ(host.FindSectorAtPoint(12, 5, 2), hall);
    EXPECT_FALSE(host.IsLayerShown(upper));
    EXPECT_EQ(host.GetCogCount(), 1);
    EXPECT_EQ(host.GetCogSymbolType(0, 0), 9);
    EXPECT_EQ(host.GetCogSymbolType(0, 1), 2);
    // The "speed" symbol was given an empty value, which the host reports as a null pointer, so
    // callers must test for null before reading the text.
    EXPECT_EQ(host.GetCogSymbolValue(0, 1), nullptr);
    EXPECT_EQ(host.GetSelectedSector(0), hall);
    // The level survives a file round trip.
    const LevelLoadResult loaded = ParseLevel(WriteLevel(host.Level()));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(WriteLevel(loaded.level), WriteLevel(host.Level()));
}

TEST(LevelBuilder, LongCorridorOfOpenWalls) {
    LevelBuilder builder;
    const int count = 200;
    for (int i = 0; i < count; ++i) {
        // Each room ends exactly where the next begins, since small whole numbers have no rounding
        // in a double. Room 150 covers x 300 to 302, which is why the lookup at x = 301 must
        // return it.
        builder.AddBox({i * 2.0, 0, 0}, {i * 2.0 + 2, 3, 3});
        if (i > 0) {
            ASSERT_TRUE(builder.AddOpenWall(i - 1, i).Ok()) << i;
        }
    }
    RefHost host(builder.Take());
    ExpectSoundLevel(host.Level());
    for (int i = 0; i < count; ++i) {
        // Every room keeps six surfaces: whole walls became portals, nothing was cut.
        ASSERT_EQ(host.GetSurfaceCount(i), 6);
    }
    EXPECT_EQ(host.FindSectorAtPoint(2 * 150 + 1, 1, 1), 150);
}

TEST(LevelBuilder, GridOfRoomsJoinedEveryWayStaysWatertight) {
    // Doorways between horizontal neighbours and open floors between some vertical ones, made
    // in an order that cuts edges which other openings later share.
    LevelBuilder builder;
    builder.SetStyle({.material = "stone.mat"});
    const int n = 4;
    // This must match the order of the AddBox calls below, where k changes fastest, because the
    // sector numbers come from that order. Room (2, 1, 1) is (2 * 4 + 1) * 4 + 1 = 37.
    const auto index = [&](int i, int j, int k) { return (i * n + j) * n + k; };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                builder.AddBox({i * 4.0, j * 4.0, k * 3.0},
                               {i * 4.0 + 4, j * 4.0 + 4, k * 3.0 + 3});
            }
        }
    }
    int portals = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                // Half of the 16 columns have an even i + j, and each has 3 floors to open, so 24
                // portals come from here. The two kinds of doorway add 3 * 4 * 4 = 48 each, 120 in
                // all.
                if (k + 1 < n && (i + j) % 2 == 0) {
                    ASSERT_TRUE(builder.AddOpenWall(index(i, j, k), index(i, j, k + 1)).Ok());
                    ++portals;
                }
                if (i + 1 < n) {
                    ASSERT_TRUE(builder
                                    .AddDoorway(index(i, j, k), index(i + 1, j, k), j * 4.0 + 1,
                                                k * 3.0, j * 4.0 + 2.5, k * 3.0 + 2)
                                    .Ok());
                    ++portals;
                }
                if (j + 1 < n) {
                    ASSERT_TRUE(builder
                                    .AddDoorway(index(i, j, k), index(i, j + 1, k), i * 4.0 + 0.5,
                                                k * 3.0 + 0.5, i * 4.0 + 3, k * 3.0 + 2.5)
                                    .Ok());
                    ++portals;
                }
            }
        }
    }
    RefHost host(builder.Take());
    ExpectSoundLevel(host.Level());
    int adjoins = 0;
    for (const RefSector& sector : host.Level().sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            adjoins += surface.HasAdjoin() ? 1 : 0;
        }
    }
    // A portal is a pair of surfaces, one in each room, so 120 openings must leave 240 adjoined
    // surfaces. A later cut that split a portal or dropped its link would change the sum.
    EXPECT_EQ(adjoins, 2 * portals);
    for (int i = 0; i < n; ++i) {
        // y = 6 lies in the second row (4 to 8) and z = 4.5 in the second storey (3 to 6), hence j
        // = 1 and k = 1.
        EXPECT_EQ(host.FindSectorAtPoint(i * 4.0 + 2, 6, 4.5), index(i, 1, 1));
    }
}

TEST(LevelBuilder, SkylightCutOutOfACeiling) {
    LevelBuilder builder;
    const int room = builder.AddBox({0, 0, 0}, {6, 6, 3});
    const int ceiling = static_cast<int>(BoxFace::Ceiling);
    // Given counter-clockwise seen from above, the opposite of the ceiling's own winding.
    const std::vector<Vec3d> square = {{2, 2, 3}, {4, 2, 3}, {4, 4, 3}, {2, 4, 3}};
    const int sky = builder.CutOut(room, ceiling, square);
    ASSERT_GE(sky, 0);
    builder.SetSky(room, sky);
    // The room ends at x = 6 and y = 6, while this triangle reaches 7.
    EXPECT_EQ(builder.CutOut(room, ceiling, {{5, 5, 3}, {7, 5, 3}, {7, 7, 3}}), -1); // sticks out
    EXPECT_EQ(builder.CutOut(room, ceiling, {{1, 1, 2}, {2, 1, 2}, {2, 2, 2}}), -1); // off plane
    RefHost host(builder.Take());
    ExpectSoundLevel(host.Level());
    // The piece is the square, wound the ceiling's way (seen from below).
    EXPECT_TRUE(CornersMirror(PolygonOf(host.Level(), room, sky), square, 0.0));
    double n[3];
    ASSERT_EQ(host.GetSurfaceNormal(room, sky, n), 0);
    EXPECT_EQ(n[2], -1.0);
    HostSurfaceRecord record{};
    ASSERT_EQ(host.GetSurface(room, sky, &record, HostMask::kSurfaceFlags), 0);
    EXPECT_EQ(record.surfaceFlags, kHostSurface_CeilingSky);
    // The ceiling's pieces still cover it exactly.
    double area = 0.0;
    for (int f = 0; f < host.GetSurfaceCount(room); ++f) {
        // The return code is tested first so that n is never read from an earlier surface. In this
        // room only the ceiling's pieces and the skylight face straight down, so the sum must be 6
        // * 6 = 36, of which the skylight is 4.
        if (host.GetSurfaceNormal(room, f, n) == 0 && n[2] == -1.0) {
            area += PolygonArea(PolygonOf(host.Level(), room, f));
        }
    }
    EXPECT_DOUBLE_EQ(area, 36.0);
}
