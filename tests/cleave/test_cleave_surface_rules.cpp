// Which surfaces are cut, what adjoin cuts keep, and the depth and split limits.

#include "RefLevelUtil.h"
#include "cleave/SurfaceCleaving.h"
#include "refhost/geometry/LevelEdit.h"
#include "scene/SceneRecords.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kCleaveAll = 0x3003;
constexpr int kFarWall = int(BoxFace::XMax);

TEST(CleaveSurfaceRules, ExcludedSurfacesAreNeverCut) {
    struct Case {
        const char* name;
        std::uint32_t surfaceFlags;
        int geometryMode;
        int lightingMode;
        std::size_t pieces;
    };
    const Case cases[] = {
        {"ordinary wall", 0, 4, 3, 5},
        {"lowest modes that are still cut", 0, 4, 2, 5},
        {"script-linked", 0x2, 4, 3, 1},
        {"ceiling sky", 0x400, 4, 3, 1},
        {"horizon sky", 0x200, 4, 3, 1},
        {"geometry mode 3", 0, 3, 3, 1},
        {"not drawn", 0, 0, 3, 1},
        {"lighting mode 1", 0, 4, 1, 1},
        {"other flags do not matter", 0x1 | 0x100, 4, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorwayRooms level;
        RefSurface& wall = level.host.Level().sectors[DoorwayRooms::kRoomB].surfaces[kFarWall];
        wall.surfaceFlags = c.surfaceFlags;
        wall.geometryMode = c.geometryMode;
        wall.lightingMode = c.lightingMode;
        CleaveOneLight(level.host, 0, kCleaveAll);
        const std::vector<int> pieces =
            SurfacesOnPlane(level.host, DoorwayRooms::kRoomB, {1, 0, 0}, 20);
        EXPECT_EQ(pieces.size(), c.pieces);
        for (int s : pieces) {
            EXPECT_EQ(level.host.Level().sectors[1].surfaces[std::size_t(s)].surfaceFlags,
                      c.surfaceFlags);
        }
    }
}

// A box of the given size with a hand-made beam whose one boundary plane halves it at x = size/2.
TEST(CleaveSurfaceRules, TinySurfacesAndPlanesThatCastNoShadow) {
    struct Case {
        const char* name;
        float size;
        bool castsShadow;
        std::size_t floorPieces;
        std::size_t wallPieces; // the wall y = 0, 1 high
    };
    const Case cases[] = {
        {"floor of area 0.0016 is cut", 0.04f, true, 2, 2},
        {"floor of area 0.0004 is too small", 0.02f, true, 1, 2},
        {"plane that casts no shadow", 0.04f, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBuilder b;
        b.AddBox({0, 0, 0}, {c.size, c.size, 1});
        RefHost host(b.Take());
        const CleavePlane plane{{1, 0, 0}, {c.size / 2, 0, 0}, c.castsShadow};
        ShadowBeam beam;
        beam.boundaryPlanes = {plane};
        beam.cutPlanesPlus = {plane};
        beam.cutPlanesMinus = {plane};
        beam.bValid = true;
        const CleaveContext context{&host, host.GetLevel(), kCleaveAll};
        CleaveSector(context, 10.0f, 0, {c.size / 2, c.size / 2, 0.5f}, beam, beam.cutPlanesPlus,
                     false);
        EXPECT_EQ(SurfacesOnPlane(host, 0, {0, 0, 1}, 0).size(), c.floorPieces);
        EXPECT_EQ(SurfacesOnPlane(host, 0, {0, 1, 0}, 0).size(), c.wallPieces);
    }
}

// Room B's far wall is an open wall into room E, drawn (geometry mode 5) and flagged. The cut
// wall's pieces must stay paired with the mirror's pieces, corner for corner, with the mode kept.
TEST(CleaveSurfaceRules, CutAdjoinsKeepMirrorsAndGeometryModes) {
    DoorwayRooms level;
    RefHost& host = level.host;
    {
        LevelBuilder b;
        b.Level() = std::move(host.Level());
        const int e = b.AddBox({20, 0, 0}, {30, 10, 10});
        OpeningStyle drawn;
        drawn.adjoinFlags = 0x1;
        drawn.geometryMode = 5;
        ASSERT_TRUE(b.AddOpenWall(DoorwayRooms::kRoomB, e, drawn).Ok());
        host.SetLevel(b.Take());
    }
    CleaveOneLight(host, 0, kCleaveAll);

    const std::vector<int> pieces = SurfacesOnPlane(host, DoorwayRooms::kRoomB, {1, 0, 0}, 20);
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(SurfacesOnPlane(host, 2, {1, 0, 0}, 20).size(), 5u);
    const RefLevel& model = host.Level();
    for (int s : pieces) {
        SCOPED_TRACE(s);
        const RefSurface& piece = model.sectors[1].surfaces[std::size_t(s)];
        ASSERT_EQ(piece.adjoinSector, 2);
        EXPECT_TRUE(IsMutualAdjoin(model, 1, s));
        const RefSurface& mirror = model.sectors[2].surfaces[std::size_t(piece.adjoinSurface)];
        EXPECT_TRUE(CornersMirror(Corners(host, 1, s), Corners(host, 2, piece.adjoinSurface),
                                  kMirrorTolerance));
        EXPECT_EQ(piece.geometryMode, 5);
        EXPECT_EQ(mirror.geometryMode, 5);
        EXPECT_EQ(piece.adjoinFlags, 0x1u);
        EXPECT_EQ(mirror.adjoinFlags, 0x1u);
    }
}

// A corridor of 28 rooms along x, each joined to the next by the same doorway. The light in room
// 0 sees through every doorway, but adjoins are followed only to depth 25: room 25 is cut, room
// 26 is never reached.
TEST(CleaveLimits, PropagationStopsAtDepth25) {
    LevelBuilder b;
    constexpr int kRooms = 28;
    for (int i = 0; i < kRooms; ++i) {
        b.AddBox({10.0 * i, 0, 0}, {10.0 * i + 10, 10, 10});
        if (i > 0) {
            ASSERT_TRUE(b.AddDoorway(i - 1, i, 4, 2, 6, 7).Ok());
        }
    }
    b.AddLight(PointLight({5, 5, 5}, 1e4));
    RefHost host(b.Take());
    const std::vector<int> before = SurfaceCounts(host);
    CleaveOneLight(host, 0, kCleaveAll);
    const std::vector<int> after = SurfaceCounts(host);
    EXPECT_EQ(after[0], before[0]);
    for (int i = 1; i <= 25; ++i) {
        EXPECT_GT(after[std::size_t(i)], before[std::size_t(i)]) << "room " << i;
    }
    for (int i = 26; i < kRooms; ++i) {
        EXPECT_EQ(after[std::size_t(i)], before[std::size_t(i)]) << "room " << i;
    }
}

// A corridor 1100 long whose floor is crossed by 1100 shadow planes: one CleaveSector call stops
// after 1000 cuts.
TEST(CleaveLimits, OneSectorPassStopsAfter1000Splits) {
    LevelBuilder b;
    b.AddBox({0, 0, 0}, {1100, 4, 4});
    RefHost host(b.Take());
    for (RefSurface& surface : host.Level().sectors[0].surfaces) {
        surface.lightingMode = 1; // only the floor may be cut
    }
    host.Level().sectors[0].surfaces[int(BoxFace::Floor)].lightingMode = 3;
    ShadowBeam beam;
    for (int i = 0; i < 1100; ++i) {
        beam.boundaryPlanes.push_back({{1, 0, 0}, {float(i) + 0.5f, 0, 0}, true});
    }
    beam.cutPlanesPlus = beam.boundaryPlanes;
    beam.cutPlanesMinus = beam.boundaryPlanes;
    beam.bValid = true;
    const CleaveContext context{&host, host.GetLevel(), kCleaveAll};
    CleaveSector(context, 1e6f, 0, {1099.9f, 2, 2}, beam, beam.cutPlanesPlus, false);
    EXPECT_EQ(SurfaceCount(host, 0), 6 + 1000);
    EXPECT_EQ(SurfacesOnPlane(host, 0, {0, 0, 1}, 0).size(), 1001u);
}

} // namespace
