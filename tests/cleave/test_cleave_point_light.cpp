// A point light cleaving reference-host levels: rooms joined by doorways and open walls.

#include "RefLevelUtil.h"
#include "cleave/ShadowBeam.h"
#include "scene/SceneRecords.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kCleaveAll = 0x3003;
constexpr int kRoomA = 0;
constexpr int kRoomB = 1;

using DoorwayLevel = DoorwayRooms;

// The shadow-edge planes of the door's edges as the light at (5, 5, 5) sees them, edge by edge
// in the door's own corner order (the order decides which side each cut plane lies on).
struct DoorEdges {
    std::vector<PlaneTriple> upright; // the edges at y = 4 and y = 6
    std::vector<PlaneTriple> bottom;  // the edge at z = 2
};

DoorEdges DoorShadowEdges(const RefHost& host, const Opening& door) {
    std::vector<float3> corners;
    for (const Vec3d& p : Corners(host, door.sectorA, door.surfaceA)) {
        corners.push_back({float(p.x), float(p.y), float(p.z)});
    }
    const float3 reference = MeanPoint(corners);
    DoorEdges edges;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const float3 p = corners[i];
        const float3 q = corners[(i + 1) % corners.size()];
        const PlaneTriple t =
            MakePlaneTriple({5, 5, 5}, false, p, q, reference, true, kPortalBeamWidth);
        if (p.y == q.y) {
            edges.upright.push_back(t);
        } else if (p.z == 2.0f && q.z == 2.0f) {
            edges.bottom.push_back(t);
        }
    }
    return edges;
}

TEST(CleavePointLight, ClosedRoomCutsNothing) {
    LevelBuilder b;
    b.AddBox({0, 0, 0}, {10, 10, 10});
    b.AddLight(PointLight({3, 4, 5}, 100));
    RefHost host(b.Take());
    const std::size_t vertices = host.Level().sectors[0].vertices.size();
    CleaveOneLight(host, 0, kCleaveAll);
    EXPECT_EQ(SurfaceCount(host, 0), 6);
    EXPECT_EQ(host.Level().sectors[0].vertices.size(), vertices);
}

TEST(CleavePointLight, FarRoomIsCutAlongBothCutPlanesOfEachWallBorderedDoorEdge) {
    DoorwayLevel level;
    ASSERT_TRUE(level.door.Ok());
    RefHost& host = level.host;
    const std::vector<int> before = SurfaceCounts(host);
    CleaveOneLight(host, 0, kCleaveAll);

    // The light's own room is never cut.
    EXPECT_EQ(SurfaceCount(host, kRoomA), before[kRoomA]);

    // The far wall x = 20 is crossed only by the shadow planes of the two upright door edges
    // (at y = 2 and y = 8 there); each gives one plus and one minus cut: 1 + 2 * 2 pieces.
    const std::vector<int> farWall = SurfacesOnPlane(host, kRoomB, {1, 0, 0}, 20);
    EXPECT_EQ(farWall.size(), 5u);
    const DoorEdges edges = DoorShadowEdges(host, level.door);
    ASSERT_EQ(edges.upright.size(), 2u);
    ASSERT_EQ(edges.bottom.size(), 1u);
    for (const PlaneTriple& edge : edges.upright) {
        EXPECT_TRUE(AnyCornerOnPlane(host, kRoomB, farWall, edge.plus, 1e-4));
        EXPECT_TRUE(AnyCornerOnPlane(host, kRoomB, farWall, edge.minus, 1e-4));
        EXPECT_FALSE(AnyCornerOnPlane(host, kRoomB, farWall, edge.boundary, 1e-3))
            << "cuts follow the tilted cut planes, not the boundary itself";
    }

    // The floor is crossed by the lower door edge's shadow (x = 13.3 on the floor).
    const std::vector<int> floor = SurfacesOnPlane(host, kRoomB, {0, 0, 1}, 0);
    EXPECT_TRUE(AnyCornerOnPlane(host, kRoomB, floor, edges.bottom[0].plus, 1e-4));
    EXPECT_TRUE(AnyCornerOnPlane(host, kRoomB, floor, edges.bottom[0].minus, 1e-4));

    // The wall holding the door faces away from the light: untouched (its pieces around the
    // door stay as they were).
    EXPECT_EQ(SurfacesOnPlane(host, kRoomB, {1, 0, 0}, 10).size(), std::size_t(before[kRoomB] - 5));
}

TEST(CleavePointLight, RangeLimitsWhatIsReached) {
    struct Case {
        double range;
        bool bFloorCut;            // floor of room B, 5 below the light
        std::size_t farWallPieces; // far wall of room B, 15 from the light
    };
    const Case cases[] = {
        {4.0, false, 1},  // the door's plane is 5 away: nothing passes
        {6.0, true, 1},   // passes the door and reaches the floor, not the far wall
        {100.0, true, 5}, // reaches everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range);
        DoorwayLevel level(c.range);
        CleaveOneLight(level.host, 0, kCleaveAll);
        EXPECT_EQ(SurfacesOnPlane(level.host, kRoomB, {0, 0, 1}, 0).size() > 1, c.bFloorCut);
        EXPECT_EQ(SurfacesOnPlane(level.host, kRoomB, {1, 0, 0}, 20).size(), c.farWallPieces);
    }
}

// Four rooms in a 2 x 2 grid on the floor: A [0,10]^2, B east of A, C north of A, D north-east.
// The corner line x = 10, y = 10 is where all four meet. With every wall between them open, the
// upright edge of the A-B opening at that corner is bordered only by adjoins on both sides, and
// its shadow plane (the diagonal y = x through D) must not cut D. Closing the A-C wall puts a
// solid surface along that edge, and D's floor and ceiling are then cut along the diagonal.
TEST(CleavePointLight, EdgesBorderedOnlyByAdjoinsCastNoShadow) {
    struct Case {
        const char* name;
        bool bOpenAC;
        std::size_t dPieces; // pieces of D's floor, and of D's ceiling
    };
    const Case cases[] = {
        {"all walls open", true, 1},
        {"wall between A and C solid", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBuilder b;
        const int a = b.AddBox({0, 0, 0}, {10, 10, 10});
        const int east = b.AddBox({10, 0, 0}, {20, 10, 10});
        const int north = b.AddBox({0, 10, 0}, {10, 20, 10});
        const int d = b.AddBox({10, 10, 0}, {20, 20, 10});
        ASSERT_TRUE(b.AddOpenWall(a, east).Ok());
        ASSERT_TRUE(b.AddOpenWall(east, d).Ok());
        ASSERT_TRUE(b.AddOpenWall(north, d).Ok());
        if (c.bOpenAC) {
            ASSERT_TRUE(b.AddOpenWall(a, north).Ok());
        }
        b.AddLight(PointLight({5, 5, 5}, 100));
        RefHost host(b.Take());
        const std::vector<int> before = SurfaceCounts(host);
        CleaveOneLight(host, 0, kCleaveAll);
        EXPECT_EQ(SurfacesOnPlane(host, d, {0, 0, 1}, 0).size(), c.dPieces);
        EXPECT_EQ(SurfacesOnPlane(host, d, {0, 0, -1}, -10).size(), c.dPieces);
        // No shadow plane of this light crosses the rooms beside A.
        EXPECT_EQ(SurfaceCount(host, east), before[std::size_t(east)]);
        EXPECT_EQ(SurfaceCount(host, north), before[std::size_t(north)]);
        EXPECT_EQ(SurfaceCount(host, a), before[std::size_t(a)]);
    }
}

// Three rooms in a row along x: A and B share an open wall at x = 10, B and C a doorway at x = 20
// (y 4..6, z 2..8, so that only its upright edges shadow the far wall x = 30).
TEST(CleavePointLight, LightOnAnAdjoinContinuesBehindIt) {
    struct Case {
        const char* name;
        double x;
    };
    const Case cases[] = {
        {"exactly on the open wall", 10.0},
        {"3e-6 in front of it", 10.0 - 3e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelBuilder b;
        const int a = b.AddBox({0, 0, 0}, {10, 10, 10});
        const int mid = b.AddBox({10, 0, 0}, {20, 10, 10});
        const int far = b.AddBox({20, 0, 0}, {30, 10, 10});
        ASSERT_TRUE(b.AddOpenWall(a, mid).Ok());
        ASSERT_TRUE(b.AddDoorway(mid, far, 4, 2, 6, 8).Ok());
        b.AddLight(PointLight({c.x, 5, 5}, 100));
        RefHost host(b.Take());
        const std::vector<int> before = SurfaceCounts(host);
        CleaveOneLight(host, 0, kCleaveAll);
        // The light counts as inside the middle room: neither A nor the middle room is cut
        // (no opening lies between the light and them), but the room behind the doorway is.
        EXPECT_EQ(SurfaceCount(host, a), before[std::size_t(a)]);
        EXPECT_EQ(SurfaceCount(host, mid), before[std::size_t(mid)]);
        EXPECT_EQ(SurfacesOnPlane(host, far, {1, 0, 0}, 30).size(), 5u);
    }
}

TEST(CleavePointLight, LightsThatDoNotCleave) {
    struct Case {
        const char* name;
        std::uint32_t lightFlags;
        double range;
        std::uint32_t bakeFlags;
        Vec3d position;
        bool bCuts;
    };
    const Case cases[] = {
        {"cleaving light", 0x40, 100, kCleaveAll, {5, 5, 5}, true},
        {"any one light bake bit suffices", 0x40, 100, ELightBake_Emissive, {5, 5, 5}, true},
        {"no cleave bit", 0x00, 100, kCleaveAll, {5, 5, 5}, false},
        {"ambient", 0x60, 100, kCleaveAll, {5, 5, 5}, false},
        {"sky light", 0x44, 100, kCleaveAll, {5, 5, 5}, false},
        {"anchor", 0x48, 100, kCleaveAll, {5, 5, 5}, false},
        {"range at the floor", 0x40, 1e-5, kCleaveAll, {5, 5, 5}, false},
        {"no light bake bit",
         0x40,
         100,
         ELightBake_Indirect | ELightBake_AllowSunCleave,
         {5, 5, 5},
         false},
        {"outside every sector", 0x40, 100, kCleaveAll, {-5, 5, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorwayLevel level;
        RefLight& light = level.host.Level().lights[0];
        light.flags = c.lightFlags;
        light.range = c.range;
        light.position = c.position;
        const std::vector<int> before = SurfaceCounts(level.host);
        CleaveOneLight(level.host, 0, c.bakeFlags);
        EXPECT_EQ(SurfaceCounts(level.host) != before, c.bCuts);
    }
}

TEST(CleavePointLight, SelectionAndVisibleLayers) {
    const std::uint32_t selected = kCleaveAll | ELightBake_Selected;
    const std::uint32_t layers = kCleaveAll | ELightBake_VisibleLayers;
    struct Case {
        const char* name;
        std::uint32_t bakeFlags;
        std::vector<std::uint32_t> mask;
        int lightLayer;
        int roomBLayer;
        bool bRoomBCut;
    };
    const std::vector<Case> cases = {
        {"light's room selected; room B is cut though not selected", selected, {0x1}, 0, 0, true},
        {"light's room not selected", selected, {0x2}, 0, 0, false},
        {"empty mask restricts nothing", selected, {}, 0, 0, true},
        {"mask without the selected bit restricts nothing", kCleaveAll, {0x2}, 0, 0, true},
        {"light on a hidden layer", layers, {}, 1, 0, false},
        {"room B on a hidden layer", layers, {}, 0, 1, false},
        {"hidden layers ignored without the layers bit", kCleaveAll, {}, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoorwayLevel level;
        RefLevel& model = level.host.Level();
        model.layers.push_back(RefLayer{"Hidden", false, {}});
        model.lights[0].layer = c.lightLayer;
        model.sectors[kRoomB].layer = c.roomBLayer;
        const int before = SurfaceCount(level.host, kRoomB);
        CleaveOneLight(level.host, 0, c.bakeFlags, c.mask);
        EXPECT_EQ(SurfaceCount(level.host, kRoomB) != before, c.bRoomBCut);
    }
}

} // namespace
