// One bounce of indirect light.

#include "LevelFixture.h"
#include "kernels/Indirect.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace fixture;

// Checks the light a vertex gathers from the surfaces its rays end on and from glowing adjoins
// they cross. Each test describes rooms in a builder, builds the level, adjusts seeds or masks,
// and runs the kernel for one probe or, through RunAll, for every vertex in index order. The
// kernel takes its light from the corner colours, writes the bounce to colorsWrite and adds the
// same amount to accumulation. The tests read both arrays, so a change to either output shows.
void RunAll(BuiltLevel& level) {
    for (std::uint32_t v = 0; v < level.vertices.size(); ++v) {
        IndirectGroup(level.Resources(), v);
    }
}

TEST(Indirect, ALitCeilingReflectsItsAlbedo) {
    RecordLevelBuilder b;
    b.AddRoom({-100, -100, 0}, {100, 100, 1});
    // This refers into the builder's room list, so it must not be used after another AddRoom,
    // which may move the rooms.
    FaceSetup& ceiling = b.FaceOf(0, Ceiling);
    ceiling.albedo = {0.5f, 0.5f, 0.5f, 1};
    ceiling.cornerLight = {1, 1, 1, 1};
    const std::int32_t probe = b.AddProbe(0, Floor, {0, 0, 0});
    auto level = b.Build();
    const std::int32_t v = level.ProbeVertex(probe);
    // A seed that differs per channel shows that the bounce is added to the earlier light and does
    // not replace it.
    level.accumulation[v] = {1, 2, 3, 4};
    IndirectGroup(level.Resources(), std::uint32_t(v));

    const float4 bounce = level.colorsWrite[v];
    // The room is so wide and low that the rays end on the ceiling, whose light is 1 everywhere: 1
    // * 0.5 gives 0.5, and w gives 1 * 1.
    EXPECT_NEAR(bounce.x, 0.5f, 1e-5f);
    EXPECT_NEAR(bounce.z, 0.5f, 1e-5f);
    EXPECT_NEAR(bounce.w, 1.0f, 1e-5f);
    EXPECT_EQ(level.accumulation[v].x, 1.0f + bounce.x);
    EXPECT_EQ(level.accumulation[v].w, 4.0f + bounce.w);
}

TEST(Indirect, AGlowingAdjoinOnTheWayAddsItsLight) {
    // Every ray crosses a black glowing adjoin and ends on a black ceiling above it.
    RecordLevelBuilder b;
    b.AddRoom({-100, -100, 0}, {100, 100, 1});
    b.AddRoom({-100, -100, 1}, {100, 100, 2});
    b.Join(0, Ceiling, 1, EGpuSurface_IsVisible);
    b.FaceOf(0, Ceiling).albedo = {0, 0, 0, 0};
    b.FaceOf(0, Ceiling).emissive = {1, 0.5f, 0.25f, 1};
    b.FaceOf(1, Ceiling).albedo = {0, 0, 0, 0};
    const std::int32_t probe = b.AddProbe(0, Floor, {0, 0, 0});
    auto level = b.Build();
    const std::int32_t v = level.ProbeVertex(probe);
    IndirectGroup(level.Resources(), std::uint32_t(v));
    // The glow arrives in full although the adjoin's albedo is 0, so emission is not scaled by
    // albedo.
    EXPECT_EQ(level.colorsWrite[v].x, 1.0f);
    EXPECT_EQ(level.colorsWrite[v].y, 0.5f);
    EXPECT_EQ(level.colorsWrite[v].z, 0.25f);
    EXPECT_EQ(level.accumulation[v].w, 1.0f);
}

TEST(Indirect, ReflectionCountsOnlyForRaysStoppedByAVisibleSurface) {
    // A glowing visible adjoin above the probe; beyond it a tall room whose walls are solid but
    // not drawn. Every ray crosses the adjoin or hits an undrawn wall, or ends in mid-air.
    RecordLevelBuilder b;
    b.AddRoom({0, 0, 0}, {4, 4, 1});
    b.AddRoom({0, 0, 1}, {4, 4, 1000});
    b.Join(0, Ceiling, 1, EGpuSurface_IsVisible);
    b.FaceOf(0, Ceiling).albedo = {1, 1, 1, 1};
    b.FaceOf(0, Ceiling).emissive = {1, 1, 1, 1};
    b.FaceOf(0, Ceiling).cornerLight = {1, 1, 1, 1};
    for (int room : {0, 1}) {
        for (Face wall : {WallX0, WallX1, WallY0, WallY1}) {
            // Clearing the flags only stops the walls from being drawn. They join no room, so they
            // still stop rays.
            b.FaceOf(room, wall).flags = 0;
        }
    }
    const std::int32_t probe = b.AddProbe(0, Floor, {1.3f, 1.7f, 0});
    auto level = b.Build();
    const std::int32_t v = level.ProbeVertex(probe);
    IndirectGroup(level.Resources(), std::uint32_t(v));
    // Even the glow of the crossed adjoin is dropped here, unlike in the test above, where the
    // rays went on to end on a visible ceiling.
    EXPECT_EQ(level.colorsWrite[v].x, 0.0f);
    EXPECT_EQ(level.accumulation[v].x, 0.0f);
}

TEST(Indirect, SectorsOutsideTheBakeNeitherGatherNorReflect) {
    RecordLevelBuilder b;
    b.AddRoom({0, 0, 0}, {4, 4, 4});
    b.AddRoom({4, 0, 0}, {8, 4, 4});
    b.Join(0, WallX1, 1, EGpuSurface_IsVisible);
    for (int room : {0, 1}) {
        for (int f = 0; f < kFaceCount; ++f) {
            b.FaceOf(room, Face(f)).cornerLight = {1, 1, 1, 1};
        }
    }
    auto level = b.Build();
    // Bit 0 is sector 0. Room 1 is lit just as brightly, so its vertices stay at zero because of
    // the mask and not for want of light.
    level.sectorMasks[0] = 0b01; // only room 0 is baked
    RunAll(level);
    for (std::size_t v = 0; v < level.vertices.size(); ++v) {
        SCOPED_TRACE(v);
        const bool baked = level.vertices[v].nSectorIndex == 0;
        EXPECT_EQ(level.colorsWrite[v].x > 0.0f, baked);
        EXPECT_EQ(level.accumulation[v].y > 0.0f, baked);
    }
}

TEST(Indirect, TheSameInputsGiveTheSameBits) {
    RecordLevelBuilder b;
    b.AddRoom({0, 0, 0}, {4, 4, 4});
    b.AddRoom({4, 0, 0}, {8, 4, 4});
    b.Join(0, WallX1, 1, EGpuSurface_IsVisible | EGpuSurface_IsTranslucent);
    for (int f = 0; f < kFaceCount; ++f) {
        b.FaceOf(1, Face(f)).cornerLight = {0.3f, 0.6f, 0.9f, 1};
    }
    auto first = b.Build();
    auto second = b.Build();
    RunAll(first);
    RunAll(second);
    // memcmp below reads as many bytes from the second array as the first one holds, so the sizes
    // must match before it runs.
    ASSERT_EQ(first.colorsWrite.size(), second.colorsWrite.size());
    EXPECT_EQ(std::memcmp(first.colorsWrite.data(), second.colorsWrite.data(),
                          first.colorsWrite.size() * sizeof(float4)),
              0);
    // Two all-black results would also compare equal, so some light must have been gathered.
    float total = 0;
    for (const float4& c : first.colorsWrite) {
        total += c.x;
    }
    EXPECT_GT(total, 0.0f);
}

} // namespace
