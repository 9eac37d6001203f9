// The sector walk: adjoins, translucency, reflection, stopping rules.

#include "LevelFixture.h"
#include "kernels/Baking.h"

#include <gtest/gtest.h>

namespace {

using fixture::Ceiling;
using fixture::RecordLevelBuilder;
using fixture::WallX1;

constexpr float kTransmitted = 1.0f - 90.0f / 255.0f; // what a black translucent adjoin lets by

// Unit rooms in a row along x, each joined to the next with the given adjoin flags.
RecordLevelBuilder RoomsInARow(int count, std::uint32_t adjoinFlags) {
    RecordLevelBuilder b;
    for (int i = 0; i < count; ++i) {
        b.AddRoom({float(i), 0, 0}, {float(i + 1), 1, 1});
        if (i > 0) {
            b.Join(i - 1, WallX1, i, adjoinFlags);
        }
    }
    return b;
}

SRayPayload FreshPayload() {
    SRayPayload p{};
    p.reflection = {7, 7, 7, 7};
    p.attenuation = {5, 5, 5, 5};
    return p;
}

TEST(TraceRay, AnInvisibleAdjoinIsCrossedWithoutATrace) {
    auto level = RoomsInARow(2, 0).Build();
    SRayPayload p = FreshPayload();
    EXPECT_FALSE(TraceRay(level.Resources(), p, 0, {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}));
    EXPECT_EQ(p.attenuation.x, 1.0f);
    EXPECT_EQ(p.attenuation.w, 1.0f);
    EXPECT_EQ(p.reflection.x, 7.0f);                         // left as the caller set it
    EXPECT_EQ(p.nHitSurfaceIndex, level.Surface(0, WallX1)); // the last surface found
    EXPECT_FLOAT_EQ(p.hitPos.x, 1.0f);
}

TEST(TraceRay, ASolidWallStopsTheWalkWhereTheSegmentMeetsIt) {
    auto level = RoomsInARow(2, 0).Build();
    SRayPayload p = FreshPayload();
    EXPECT_TRUE(TraceRay(level.Resources(), p, 0, {0.5f, 0.5f, 0.5f}, {2.5f, 0.5f, 0.75f}));
    EXPECT_EQ(p.nHitSurfaceIndex, level.Surface(1, WallX1));
    EXPECT_FLOAT_EQ(p.hitPos.x, 2.0f);
    EXPECT_FLOAT_EQ(p.hitPos.z, 0.6875f);
}

TEST(TraceRay, TranslucentAdjoinsAttenuateByTheirAlbedo) {
    const std::uint32_t translucent = EGpuSurface_IsVisible | EGpuSurface_IsTranslucent;
    struct Case {
        const char* what;
        int rooms;
        float albedo;
        float expected;
    } cases[] = {
        {"one white", 2, 1.0f, 1.0f},
        {"two black", 3, 0.0f, kTransmitted * kTransmitted},
        {"one grey", 2, 0.5f, 0.5f * (90.0f / 255.0f) + kTransmitted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordLevelBuilder b = RoomsInARow(c.rooms, translucent);
        for (int i = 0; i + 1 < c.rooms; ++i) {
            b.FaceOf(i, WallX1).albedo = {c.albedo, c.albedo, c.albedo, c.albedo};
        }
        auto level = b.Build();
        SRayPayload p = FreshPayload();
        const float3 end{float(c.rooms) - 0.5f, 0.5f, 0.5f};
        EXPECT_FALSE(TraceRay(level.Resources(), p, 0, {0.5f, 0.5f, 0.5f}, end));
        EXPECT_NEAR(p.attenuation.x, c.expected, 1e-6f);
        EXPECT_NEAR(p.attenuation.w, c.expected, 1e-6f);
    }
    EXPECT_NEAR(kTransmitted * kTransmitted, 0.41869f, 1e-5f);
}

TEST(TraceRay, AVisibleAdjoinAddsItsReflectionOnlyWhenGathering) {
    RecordLevelBuilder b = RoomsInARow(2, EGpuSurface_IsVisible);
    fixture::FaceSetup& portal = b.FaceOf(0, WallX1);
    portal.albedo = {0.5f, 0.25f, 1.0f, 1.0f};
    portal.emissive = {0.1f, 0.2f, 0.3f, 0.4f};
    portal.cornerLight = {1, 1, 1, 1};
    auto level = b.Build();

    SRayPayload gathered{};
    EXPECT_FALSE(TraceRay(level.Resources(), gathered, 0, {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f},
                          EReflection::Gather));
    EXPECT_EQ(gathered.attenuation.x, 1.0f);
    EXPECT_NEAR(gathered.reflection.x, 0.5f + 0.1f, 1e-5f);
    EXPECT_NEAR(gathered.reflection.y, 0.25f + 0.2f, 1e-5f);
    EXPECT_NEAR(gathered.reflection.z, 1.0f + 0.3f, 1e-5f);
    EXPECT_NEAR(gathered.reflection.w, 1.0f + 0.4f, 1e-5f);

    SRayPayload skipped = FreshPayload();
    TraceRay(level.Resources(), skipped, 0, {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f});
    EXPECT_EQ(skipped.reflection.x, 7.0f);
}

TEST(TraceRay, ReflectionIsWeightedByTheAttenuationBeforeTheAdjoin) {
    // A white translucent adjoin that glows red, with no vertex light on it, seen after a black
    // translucent one.
    const std::uint32_t translucent = EGpuSurface_IsVisible | EGpuSurface_IsTranslucent;
    RecordLevelBuilder b = RoomsInARow(3, translucent);
    b.FaceOf(0, WallX1).albedo = {0, 0, 0, 0};
    b.FaceOf(1, WallX1).albedo = {1, 1, 1, 1};
    b.FaceOf(1, WallX1).emissive = {1, 0, 0, 0};
    auto level = b.Build();
    SRayPayload p{};
    TraceRay(level.Resources(), p, 0, {0.5f, 0.5f, 0.5f}, {2.5f, 0.5f, 0.5f}, EReflection::Gather);
    EXPECT_NEAR(p.reflection.x, (90.0f / 255.0f) * kTransmitted, 1e-6f);
    EXPECT_EQ(p.reflection.y, 0.0f);
    EXPECT_NEAR(p.attenuation.x, kTransmitted, 1e-6f); // the white one keeps it
}

TEST(TraceRay, AnEndJustShortOfAWallStillReachesIt) {
    auto level = RoomsInARow(1, 0).Build();
    SRayPayload p{};
    EXPECT_TRUE(TraceRay(level.Resources(), p, 0, {0.5f, 0.5f, 0.5f}, {0.999995f, 0.5f, 0.5f}));
    EXPECT_EQ(p.nHitSurfaceIndex, level.Surface(0, WallX1));
    EXPECT_FALSE(TraceRay(level.Resources(), p, 0, {0.5f, 0.5f, 0.5f}, {0.999f, 0.5f, 0.5f}));
}

TEST(TraceRay, StopsAfterTheMostAdjoinsOneRayMayCross) {
    auto level = RoomsInARow(300, 0).Build();
    SRayPayload p{};
    EXPECT_TRUE(TraceRay(level.Resources(), p, 0, {0.5f, 0.5f, 0.5f}, {299.5f, 0.5f, 0.5f}));
    EXPECT_EQ(p.nHitSurfaceIndex, level.Surface(kMaxRecursion - 1, WallX1));
    EXPECT_FLOAT_EQ(p.hitPos.x, float(kMaxRecursion));

    // Fewer crossings than the limit end inside the last room.
    EXPECT_FALSE(TraceRay(level.Resources(), p, 0, {0.5f, 0.5f, 0.5f}, {199.5f, 0.5f, 0.5f}));
}

TEST(TraceRay, AnAdjoinBackIntoItsOwnSectorCountsAsAHit) {
    auto level = RoomsInARow(2, 0).Build();
    level.surfaces[level.Surface(0, WallX1)].nAdjoinSector = 0;
    SRayPayload p{};
    EXPECT_TRUE(TraceRay(level.Resources(), p, 0, {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}));
    EXPECT_EQ(p.nHitSurfaceIndex, level.Surface(0, WallX1));
}

TEST(TraceRay, ANegativeStartSectorIsNotWalked) {
    auto level = RoomsInARow(1, 0).Build();
    SRayPayload p = FreshPayload();
    EXPECT_FALSE(TraceRay(level.Resources(), p, -1, {0.5f, 0.5f, 0.5f}, {5, 0.5f, 0.5f}));
    EXPECT_EQ(p.nHitSurfaceIndex, -1);
    EXPECT_EQ(p.attenuation.x, 1.0f);
    EXPECT_EQ(p.hitPos.x, 0.5f);
}

TEST(TraceRay, AtATieTheAdjoinWins) {
    // A ray through the corner where the ceiling (an adjoin) meets a solid wall: the adjoin comes
    // first in the sector's surface range, so the walk goes on into the room above.
    RecordLevelBuilder b;
    b.AddRoom({0, 0, 0}, {1, 1, 1});
    b.AddRoom({0, 0, 1}, {1, 1, 2});
    b.Join(0, Ceiling, 1);
    auto level = b.Build();
    float3 hit{};
    std::int32_t surface = -1;
    ASSERT_TRUE(
        TraceSurfaces(level.Resources(), 0, {0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 1.5f}, hit, surface));
    EXPECT_EQ(surface, level.Surface(0, Ceiling));
}

// A ray from a corner of a room starts on the three planes through it: heading out of one of
// them, it meets that wall where it starts; lying in the floor (here sinking a hair below it on
// its way), it runs on inside the room, to the far wall or to its end; without a way into the
// room given, a segment lying in the floor crosses it where it starts.
TEST(TraceRay, ARayFromACornerStaysInItsRoom) {
    RecordLevelBuilder b;
    b.AddRoom({0, 0, 0}, {4, 3, 2});
    auto level = b.Build();
    const LightingResources r = level.Resources();
    const float3 corner{0, 0, 0};
    const float3 inward = SectorInward(r, 0, corner);
    EXPECT_GT(inward.x, 0.0f);
    EXPECT_GT(inward.y, 0.0f);
    EXPECT_GT(inward.z, 0.0f);

    SRayPayload p{};
    ASSERT_TRUE(TraceSegment(r, p, 0, corner, {-1, 0.5f, 0.5f}, inward)); // into the wall x = 0
    EXPECT_EQ(p.nHitSurfaceIndex, level.Surface(0, fixture::WallX0));
    EXPECT_EQ(p.hitPos.x, 0.0f);
    EXPECT_EQ(p.hitPos.y, 0.0f);
    EXPECT_EQ(p.hitPos.z, 0.0f);

    const float3 alongFloor{8, 3, -1e-6f};
    ASSERT_TRUE(TraceSegment(r, p, 0, corner, alongFloor, inward));
    EXPECT_EQ(p.nHitSurfaceIndex, level.Surface(0, WallX1));
    EXPECT_FLOAT_EQ(p.hitPos.x, 4.0f);
    EXPECT_FLOAT_EQ(p.hitPos.y, 1.5f);

    const float3 shortAlongFloor{0.8f, 0.3f, -1e-6f};
    EXPECT_FALSE(TraceSegment(r, p, 0, corner, shortAlongFloor, inward));
    ASSERT_TRUE(TraceRay(r, p, 0, corner, corner + shortAlongFloor));
    EXPECT_EQ(p.nHitSurfaceIndex, level.Surface(0, fixture::Floor));
    EXPECT_EQ(p.hitPos.x, 0.0f);
}

} // namespace
