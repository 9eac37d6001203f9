// The sun kernel: direction from the sun (and anchor), sky test, tint through adjoins.

#include "LevelFixture.h"
#include "kernels/Sun.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace fixture;

// The cosine of 45 degrees, the angle between the slanted sun and both the floor and the wall.
constexpr float kHalfSqrt2 = 0.70710677f;

// A wide room [0,20]x[0,10]x[0,10] whose ceiling is horizon sky.
struct SkyRoom {
    // The room is 20 long so that slanted rays reach the sky ceiling before the far wall: from x =
    // 5 on the floor, a 45-degree ray meets the ceiling at x = 15.
    RecordLevelBuilder builder;
    SkyRoom() {
        builder.AddRoom({0, 0, 0}, {20, 10, 10});
        builder.FaceOf(0, Ceiling).flags = EGpuSurface_IsHorizonSky;
    }
};

// Has to come before RunSun, because adding a sun light does not select it. An anchor of -1 means
// there is none.
void SetSun(BuiltLevel& level, std::int32_t sun, std::int32_t anchor = -1) {
    level.info.nSunLightIndex = sun;
    level.info.nAnchorLightIndex = anchor;
}

// Runs every group of the pass, as a dispatch of ceil(V / 256) groups would.
void RunSun(BuiltLevel& level) {
    // Rounds up so that a partly filled last group still runs: 257 vertices give (257 + 255) / 256
    // = 2 groups.
    const auto groups = (std::uint32_t(level.info.nTotalVertices) + 255) / 256;
    for (std::uint32_t g = 0; g < groups; ++g) {
        SunGroup(level.Resources(), g);
    }
}

// The position {10, 0, 10} normalises to (0.707, 0, 0.707). Both floor probes get the same value
// although they stand in different places, and the wall with normal +x gets it too, from the x
// component.
TEST(Sun, WithoutAnAnchorThePositionIsADirectionFromTheOrigin) {
    SkyRoom room;
    const std::int32_t floorA = room.builder.AddProbe(0, Floor, {2, 5, 0});
    const std::int32_t floorB = room.builder.AddProbe(0, Floor, {5, 2, 0});
    const std::int32_t wall = room.builder.AddProbe(0, WallX0, {0, 5, 5});
    room.builder.AddLight(MakeLight({10, 0, 10}, 0, {1, 1, 1, 1}, ELight_Sun, -1));
    auto level = room.builder.Build();
    SetSun(level, 0);
    RunSun(level);
    for (std::int32_t probe : {floorA, floorB, wall}) {
        SCOPED_TRACE(probe);
        EXPECT_NEAR(level.accumulation[level.ProbeVertex(probe)].x, kHalfSqrt2, 1e-6f);
    }
}

// The direction is sun minus anchor, {0, 0, 5}, which is straight up. With the offset it is {100,
// -50, 13} minus {100, -50, 8}, the same vector, so the results match exactly.
TEST(Sun, AnAnchorSetsTheDirectionAndMovingBothChangesNothing) {
    auto litWith = [](float3 offset) {
        SkyRoom room;
        const std::int32_t probe = room.builder.AddProbe(0, Floor, {5, 5, 0});
        room.builder.AddLight(
            MakeLight(float3{0, 0, 10} + offset, 0, {1, 0.5f, 0.25f, 1}, ELight_Sun, -1));
        room.builder.AddLight(
            MakeLight(float3{0, 0, 5} + offset, 0, {1, 1, 1, 1}, ELight_Anchor, -1));
        auto level = room.builder.Build();
        // The indices follow the order of the AddLight calls: sun 0, anchor 1.
        SetSun(level, 0, 1);
        RunSun(level);
        return level.accumulation[level.ProbeVertex(probe)];
    };
    const float4 here = litWith({0, 0, 0});
    EXPECT_EQ(here.x, 1.0f);
    EXPECT_EQ(here.y, 0.5f);
    EXPECT_EQ(here.z, 0.25f);
    EXPECT_EQ(here.w, 1.0f);
    const float4 moved = litWith({100, -50, 3});
    EXPECT_EQ(moved.x, here.x);
    EXPECT_EQ(moved.z, here.z);
}

// A vertex that faces the sun is overwritten, not added to: the seeded 9 becomes 0 or 1, never 10.
// One that does not face it is skipped. The wall case has a cosine of exactly 0, since the sun
// stands straight up and the wall's normal is horizontal, and that already counts as facing away.
TEST(Sun, UnlitVerticesAreSetToZeroAndAwayFacingOnesKeepTheirValue) {
    struct Case {
        const char* what;
        std::uint32_t ceilingFlags;
        float roomHeight;
        Face probeFace;
        float expected;
    } cases[] = {
        {"solid ceiling", EGpuSurface_IsVisible, 10, Floor, 0.0f},
        {"sky beyond the ray", EGpuSurface_IsHorizonSky, 1000, Floor, 0.0f},
        {"facing away", EGpuSurface_IsHorizonSky, 10, WallX1, 9.0f},
        {"ceiling sky", EGpuSurface_IsCeilingSky, 10, Floor, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordLevelBuilder b;
        b.AddRoom({0, 0, 0}, {10, 10, c.roomHeight});
        b.FaceOf(0, Ceiling).flags = c.ceilingFlags;
        // The probe has to lie on the face it is given: z = 0 for the floor, x = 10 for WallX1.
        const float3 at = c.probeFace == Floor ? float3{5, 5, 0} : float3{10, 5, 5};
        const std::int32_t probe = b.AddProbe(0, c.probeFace, at);
        b.AddLight(MakeLight({0, 0, 10}, 0, {1, 1, 1, 1}, ELight_Sun, -1));
        auto level = b.Build();
        SetSun(level, 0);
        const std::int32_t v = level.ProbeVertex(probe);
        level.accumulation[v] = {9, 9, 9, 9};
        RunSun(level);
        EXPECT_EQ(level.accumulation[v].x, c.expected);
    }
}

// The ray crosses the tinted adjoin and finds sky only on the upper room's ceiling. Red and alpha
// have albedo 1 and pass whole; green and blue have 0 and keep 1 - 90/255 = 165/255, about 0.647.
TEST(Sun, ATranslucentRedAdjoinTintsTheSunlight) {
    RecordLevelBuilder b;
    b.AddRoom({0, 0, 0}, {10, 10, 5});
    b.AddRoom({0, 0, 5}, {10, 10, 10});
    b.Join(0, Ceiling, 1, EGpuSurface_IsVisible | EGpuSurface_IsTranslucent);
    b.FaceOf(0, Ceiling).albedo = {1, 0, 0, 1};
    b.FaceOf(1, Ceiling).flags = EGpuSurface_IsHorizonSky;
    const std::int32_t probe = b.AddProbe(0, Floor, {5, 5, 0});
    b.AddLight(MakeLight({0, 0, 10}, 0, {1, 1, 1, 1}, ELight_Sun, -1));
    auto level = b.Build();
    SetSun(level, 0);
    RunSun(level);
    const float4 lit = level.accumulation[level.ProbeVertex(probe)];
    EXPECT_NEAR(lit.x, 1.0f, 1e-6f);
    EXPECT_NEAR(lit.y, 165.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(lit.z, 165.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(lit.w, 1.0f, 1e-6f);
}

// The stack of 300 rooms has more adjoins than one ray may cross. The walk ends at the ceiling of
// room 255, the 256th adjoin from the floor probe, and that surface's flags decide between 1 and
// 0.
TEST(Sun, AfterTheLastAllowedAdjoinOnlyASkyFlagOnItLights) {
    for (bool skyOnLastAdjoin : {true, false}) {
        SCOPED_TRACE(skyOnLastAdjoin);
        RecordLevelBuilder b;
        for (int i = 0; i < 300; ++i) {
            b.AddRoom({0, 0, float(i)}, {1, 1, float(i + 1)});
            if (i > 0) {
                b.Join(i - 1, Ceiling, i);
            }
        }
        if (skyOnLastAdjoin) {
            // Replaces the flags only; the surface remains an adjoin to room 256.
            b.FaceOf(255, Ceiling).flags = EGpuSurface_IsHorizonSky;
        }
        const std::int32_t probe = b.AddProbe(0, Floor, {0.5f, 0.5f, 0});
        b.AddLight(MakeLight({0, 0, 10}, 0, {1, 1, 1, 1}, ELight_Sun, -1));
        auto level = b.Build();
        SetSun(level, 0);
        RunSun(level);
        EXPECT_EQ(level.accumulation[level.ProbeVertex(probe)].x, skyOnLastAdjoin ? 1.0f : 0.0f);
    }
}

// With no sun selected the pass leaves the vertex alone, unlike a sun that is blocked, which would
// set it to 0.
TEST(Sun, WithoutASunNothingIsWritten) {
    SkyRoom room;
    const std::int32_t probe = room.builder.AddProbe(0, Floor, {5, 5, 0});
    auto level = room.builder.Build();
    level.accumulation[level.ProbeVertex(probe)] = {4, 4, 4, 4};
    RunSun(level); // nSunLightIndex is -1
    EXPECT_EQ(level.accumulation[level.ProbeVertex(probe)].x, 4.0f);
}

} // namespace
