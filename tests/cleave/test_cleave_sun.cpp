// The sun cleaving through sky surfaces of reference-host levels.

#include "RefLevelUtil.h"
#include "scene/SceneRecords.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kSunCleave = ELightBake_Sun | ELightBake_AllowSunCleave;

// A room [0,10]^3 whose ceiling is sky; the sun is far up and to one side.
RefHost SkyRoom(Vec3d sunPosition, const Vec3d* anchor, bool bSkyCeiling = true) {
    LevelBuilder b;
    const int room = b.AddBox({0, 0, 0}, {10, 10, 10});
    if (bSkyCeiling) {
        b.SetSky(room, int(BoxFace::Ceiling));
    }
    LightDesc sun;
    sun.position = sunPosition;
    sun.flags = kLightCleave | kLightSun;
    b.AddLight(sun);
    if (anchor != nullptr) {
        LightDesc light;
        light.position = *anchor;
        light.flags = kLightAnchor;
        b.AddLight(light);
    }
    return RefHost(b.Take());
}

// The x positions at which the floor's pieces have corners inside the room (not at x = 0 or 10).
std::vector<double> FloorCutXs(const RefHost& host) {
    std::vector<double> xs;
    for (int s : SurfacesOnPlane(host, 0, {0, 0, 1}, 0)) {
        for (const Vec3d& p : Corners(host, 0, s)) {
            if (p.x > 1e-6 && p.x < 10 - 1e-6) {
                xs.push_back(p.x);
            }
        }
    }
    return xs;
}

TEST(CleaveSun, SunThroughASkyCeilingCutsTheRoomBelow) {
    // Towards the sun: (1, 0, 4) without an anchor. The shadow of the sky opening's edge at x = 10
    // falls on the floor at x = 7.5. With an anchor at (200, 0, 0) the direction is (-1, 0, 4) and
    // the shadow of the edge at x = 0 falls at x = 2.5.
    const Vec3d anchor{200, 0, 0};
    struct Case {
        const char* name;
        const Vec3d* anchor;
        double shadowX;
    };
    const Case cases[] = {
        {"no anchor: the sun's own position is the direction", nullptr, 7.5},
        {"anchor: from the anchor to the sun", &anchor, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefHost host = SkyRoom({100, 0, 400}, c.anchor);
        CleaveOneLight(host, 0, kSunCleave);
        // Floor: one plus and one minus cut beside the shadow line.
        EXPECT_EQ(SurfacesOnPlane(host, 0, {0, 0, 1}, 0).size(), 3u);
        const std::vector<double> xs = FloorCutXs(host);
        ASSERT_FALSE(xs.empty());
        for (double x : xs) {
            // The strip around the shadow line widens by 4/3 * 0.005 per unit of depth.
            EXPECT_NEAR(x, c.shadowX, 0.1);
            EXPECT_GT(std::fabs(x - c.shadowX), 0.01);
        }
        // The side walls are cut too (near the sky's edge the two cut planes cross inside them,
        // so four pieces there); the sky itself never is.
        EXPECT_EQ(SurfacesOnPlane(host, 0, {0, 1, 0}, 0).size(), 4u);
        EXPECT_EQ(SurfacesOnPlane(host, 0, {0, 1, 0}, 10).size(), 4u);
        EXPECT_EQ(SurfacesOnPlane(host, 0, {0, 0, 1}, 10).size(), 1u);
    }
}

TEST(CleaveSun, WhatStopsTheSun) {
    const std::uint32_t selected = kSunCleave | ELightBake_Selected;
    struct Case {
        const char* name;
        Vec3d sun;
        bool bSkyCeiling;
        std::uint32_t bakeFlags;
        std::vector<std::uint32_t> mask;
        bool bCut;
    };
    const std::vector<Case> cases = {
        {"sun above the sky", {100, 0, 400}, true, kSunCleave, {}, true},
        {"either sun bit suffices", {100, 0, 400}, true, ELightBake_AllowSunCleave, {}, true},
        {"the other sun bit alone", {100, 0, 400}, true, ELightBake_Sun, {}, true},
        {"no sun bit",
         {100, 0, 400},
         true,
         ELightBake_Lights | ELightBake_AllowLightCleave,
         {},
         false},
        {"sun below the horizon: the sky faces it", {100, 0, -400}, true, kSunCleave, {}, false},
        {"no sky surface", {100, 0, 400}, false, kSunCleave, {}, false},
        {"room selected", {100, 0, 400}, true, selected, {0x1}, true},
        {"room not selected", {100, 0, 400}, true, selected, {0x2}, false},
        {"room's bit clear in the mask", {100, 0, 400}, true, selected, {0x0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefHost host = SkyRoom(c.sun, nullptr, c.bSkyCeiling);
        CleaveOneLight(host, 0, c.bakeFlags, c.mask);
        EXPECT_EQ(SurfaceCount(host, 0) > 6, c.bCut);
    }
}

// The sun through a sky ceiling into room A, and on through an opening in A's floor into the
// cellar below: both rooms are cut, the cellar at depth 1.
TEST(CleaveSun, BeamContinuesThroughAdjoins) {
    LevelBuilder b;
    const int room = b.AddBox({0, 0, 0}, {10, 10, 10});
    const int cellar = b.AddBox({0, 0, -10}, {10, 10, 0});
    b.SetSky(room, int(BoxFace::Ceiling));
    ASSERT_TRUE(b.AddDoorway(room, cellar, 2, 2, 8, 8).Ok()); // hole in the floor
    LightDesc sun;
    sun.position = {100, 0, 400};
    sun.flags = kLightCleave | kLightSun;
    b.AddLight(sun);
    RefHost host(b.Take());
    const std::vector<int> before = SurfaceCounts(host);
    CleaveOneLight(host, 0, kSunCleave);
    EXPECT_GT(SurfaceCount(host, room), before[std::size_t(room)]);
    EXPECT_GT(SurfaceCount(host, cellar), before[std::size_t(cellar)]);
}

} // namespace
