// The point light kernel on a floor probe lit by one or more lights.

#include "LevelFixture.h"
#include "kernels/Baking.h"
#include "kernels/PointLight.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace fixture;

// The fourth component is 1 too, so lit.w must come out equal to the colour channels.
const float4 kWhite{1, 1, 1, 1};

// Room 0: [0,1]^3 with a probe at the floor's centre. Room 1 sits beside it along x, room 2
// above it; neither is joined unless a test joins it.
struct TwoRooms {
    // Still open when the constructor ends: tests add lights and joins to it first and call Build
    // last.
    RecordLevelBuilder builder;
    std::int32_t probe;
    TwoRooms() {
        builder.AddRoom({0, 0, 0}, {1, 1, 1});
        builder.AddRoom({1, 0, 0}, {3, 1, 1});
        probe = builder.AddProbe(0, Floor, {0.5f, 0.5f, 0});
    }
};

// Runs the kernel for the probe alone, since the group index is the vertex index. The kernel adds
// to the accumulation, so a test can seed that entry beforehand and see whether it changes. The
// bake flags in the level are overwritten on each call.
float4 LightProbe(BuiltLevel& level, std::int32_t probe, std::uint32_t bakeFlags = 0) {
    level.info.nBakeFlags = bakeFlags;
    const std::int32_t v = level.ProbeVertex(probe);
    PointLightGroup(level.Resources(), std::uint32_t(v));
    return level.accumulation[v];
}

// The light is 0.5 above the probe with range 1, so the falloff is ((1 - 0.5) / 1)^2 = 0.25 and
// the result 0.5 x 0.25 = 0.125. These are all powers of two, which is why exact comparison works.
TEST(PointLight, LinearFalloffInTheVertexOwnSector) {
    TwoRooms rooms;
    rooms.builder.AddLight(MakeLight({0.5f, 0.5f, 0.5f}, 1.0f, kWhite, 0, 0));
    auto level = rooms.builder.Build();
    const float4 lit = LightProbe(level, rooms.probe);
    EXPECT_EQ(lit.x, 0.125f); // T = ndotl = 0.5, falloff 0.25
    EXPECT_EQ(lit.w, 0.125f);
}

// The light has the same position and range as in the same-sector test, but its sector is the room
// above. The factor 0.5 gives way to 1, so the falloff of 0.25 arrives whole, twice the
// same-sector result.
TEST(PointLight, ThroughAnOpenAdjoinTheTransmissionIsOne) {
    RecordLevelBuilder b;
    b.AddRoom({0, 0, 0}, {1, 1, 0.25f});
    b.AddRoom({0, 0, 0.25f}, {1, 1, 1});
    b.Join(0, Ceiling, 1);
    const std::int32_t probe = b.AddProbe(0, Floor, {0.5f, 0.5f, 0});
    b.AddLight(MakeLight({0.5f, 0.5f, 0.5f}, 1.0f, kWhite, 0, 1));
    auto level = b.Build();
    EXPECT_EQ(LightProbe(level, probe).y, 0.25f);
}

TEST(PointLight, PhysicalFalloff) {
    struct Case {
        const char* what;
        float height;
        float expected;
    } cases[] = {
        {"half a unit above", 0.5f, 0.5f},                                 // 1 x 0.5 x 1 x 4 x 0.25
        {"inverse square capped", 0.01f, 0.01f * 1000.0f * 0.99f * 0.99f}, // not 1 / 0.0001
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoRooms rooms;
        rooms.builder.AddLight(MakeLight({0.5f, 0.5f, c.height}, 1.0f, kWhite, 0, 0));
        auto level = rooms.builder.Build();
        // The tolerance scales with the expected value, because the two cases differ by a factor
        // of about twenty.
        EXPECT_NEAR(LightProbe(level, rooms.probe, ELightBake_PhysicalFalloff).z, c.expected,
                    c.expected * 1e-5f);
    }
}

TEST(PointLight, LightsThatCannotReachAddNothing) {
    struct Case {
        const char* what;
        SLight light;
    } cases[] = {
        {"at its range", MakeLight({0.5f, 0.5f, 0.5f}, 0.5f, kWhite, 0, 0)},
        {"in the tangent plane", MakeLight({0.9f, 0.5f, 0}, 2, kWhite, 0, 0)},
        {"behind", MakeLight({0.5f, 0.5f, -0.5f}, 2, kWhite, 0, 0)},
        {"in no sector", MakeLight({0.5f, 0.5f, 0.5f}, 2, kWhite, 0, -1)},
        {"sun", MakeLight({0.5f, 0.5f, 0.5f}, 2, kWhite, ELight_Sun, 0)},
        {"sky", MakeLight({0.5f, 0.5f, 0.5f}, 2, kWhite, ELight_Sky, 0)},
        {"ambient", MakeLight({0.5f, 0.5f, 0.5f}, 2, kWhite, ELight_Ambient, 0)},
        {"hidden layer", MakeLight({0.5f, 0.5f, 0.5f}, 2, kWhite, 0, 0, 3)},
        {"behind a solid wall", MakeLight({1.5f, 0.5f, 0.5f}, 2, kWhite, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoRooms rooms;
        rooms.builder.AddLight(c.light);
        auto level = rooms.builder.Build();
        const std::int32_t v = level.ProbeVertex(rooms.probe);
        // Starting from 2 tells "adds nothing" apart from "writes zero".
        level.accumulation[v] = {2, 2, 2, 2};
        const float4 lit = LightProbe(level, rooms.probe);
        EXPECT_EQ(lit.x, 2.0f);
        EXPECT_EQ(lit.w, 2.0f);
    }
}

// Unlike sun, sky and ambient, these two flags do not exclude a light, so the result is the plain
// 0.125 of the same-sector test.
TEST(PointLight, SpotAndAnchorFlagsLightLikeAnyOther) {
    TwoRooms rooms;
    rooms.builder.AddLight(
        MakeLight({0.5f, 0.5f, 0.5f}, 1.0f, kWhite, ELight_SpotLight | ELight_Anchor, 0));
    auto level = rooms.builder.Build();
    EXPECT_EQ(LightProbe(level, rooms.probe).x, 0.125f);
}

// The wall between the rooms is solid, yet the light arrives. Its offset from the probe is (1, 0,
// 0.5), so the cosine factor is the raw height 0.5; dividing by the distance 1.118 would give
// 0.447 and fail the check.
TEST(PointLight, AnUnblockedLightShinesThroughWallsWithTheUnnormalisedCosine) {
    TwoRooms rooms;
    rooms.builder.AddLight(MakeLight({1.5f, 0.5f, 0.5f}, 2, kWhite, ELight_NotBlocked, 1));
    auto level = rooms.builder.Build();
    const float d = std::sqrt(1.25f);
    const float falloff = ((2 - d) / 2) * ((2 - d) / 2);
    EXPECT_NEAR(LightProbe(level, rooms.probe).x, 0.5f * falloff, 1e-6f);
}

TEST(PointLight, ABlackTranslucentAdjoinPassesWhatItsAlphaLeaves) {
    // Builds a fresh level per call and sets the black albedo both times, so the adjoin flags are
    // the only difference between the two results.
    auto lightThrough = [](std::uint32_t adjoinFlags) {
        TwoRooms rooms;
        rooms.builder.Join(0, WallX1, 1, adjoinFlags);
        rooms.builder.FaceOf(0, WallX1).albedo = {0, 0, 0, 0};
        rooms.builder.AddLight(MakeLight({1.5f, 0.5f, 0.5f}, 2, kWhite, 0, 1));
        auto level = rooms.builder.Build();
        return LightProbe(level, rooms.probe).y;
    };
    const float open = lightThrough(0);
    const float tinted = lightThrough(EGpuSurface_IsVisible | EGpuSurface_IsTranslucent);
    const float d = std::sqrt(1.25f);
    EXPECT_NEAR(open, ((2 - d) / 2) * ((2 - d) / 2), 1e-6f); // T = 1 through the open adjoin
    // A black, zero-alpha surface lets through 1 - 90/255 = 165/255, about 0.647, so 0.1945
    // through the open adjoin becomes about 0.1258.
    EXPECT_NEAR(tinted, open * (165.0f / 255.0f), 1e-6f);
}

// In each case the light itself would reach the probe, giving 3.125, so an unchanged 3 shows that
// the vertex was skipped.
TEST(PointLight, VerticesOutsideTheBakeAreNotTouched) {
    struct Case {
        const char* what;
        void (*prepare)(BuiltLevel&);
    } cases[] = {
        {"invisible surface", [](BuiltLevel& l) { l.surfaces[l.Surface(0, Floor)].nFlags = 0; }},
        {"sector out of scope", [](BuiltLevel& l) { l.sectorMasks[0] = 0b10; }},
        {"layer out of scope", [](BuiltLevel& l) { l.layerMasks[0] = 0; }},
        {"beyond the vertex count", [](BuiltLevel& l) { l.info.nTotalVertices -= 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoRooms rooms;
        rooms.builder.AddLight(MakeLight({0.5f, 0.5f, 0.5f}, 1.0f, kWhite, 0, 0));
        auto level = rooms.builder.Build();
        // Changes the level after Build, because these masks and counts are part of the built
        // data. Lowering the vertex count by one drops just the last vertex, so that case relies
        // on the probe being last.
        c.prepare(level);
        const std::int32_t v = level.ProbeVertex(rooms.probe);
        level.accumulation[v] = {3, 3, 3, 3};
        EXPECT_EQ(LightProbe(level, rooms.probe).x, 3.0f);
    }
}

// 512 lights straight above the probe, all in its sector, with strengths spread over many
// magnitudes: lane t sums lights t and t + 256, then the tree adds lanes 128 apart, 64 apart...
// Lights are added in the order of their indices, so that a light that does not reach a vertex
// leaves its sum as it was wherever the light stands in the list.
TEST(PointLight, SumsLightsInTheOrderOfTheirIndices) {
    constexpr int kLights = 512;
    std::vector<float> strengths(kLights);
    for (int i = 0; i < kLights; ++i) {
        // The exponent runs from -20 to 20 and the factor from 1 to 3.22, which makes float
        // rounding depend on the order of addition. Light 0 gets 2^-20, light 1 gets 1.37 x 2^-9.
        strengths[i] = std::ldexp(1.0f + 0.37f * float(i % 7), (i * 11) % 41 - 20);
    }
    TwoRooms rooms;
    for (int i = 0; i < kLights; ++i) {
        const float s = strengths[i];
        rooms.builder.AddLight(MakeLight({0.5f, 0.5f, 0.5f}, 1.0f, {s, s, s, s}, 0, 0));
    }
    auto level = rooms.builder.Build();
    const float lit = LightProbe(level, rooms.probe).x;

    // Each light alone gives strength x 0.125 exactly (a power-of-two scale).
    float lanes[256];
    // Works out what a sum over 256 lanes would give, as a contrast to the result the kernel must
    // produce.
    for (int t = 0; t < 256; ++t) {
        lanes[t] = strengths[t] * 0.125f;
        lanes[t] += strengths[t + 256] * 0.125f;
    }
    // Each round folds the upper half onto the lower, so after stride 1 the whole total is in
    // lanes[0].
    for (int stride = 128; stride > 0; stride /= 2) {
        for (int t = 0; t < stride; ++t) {
            lanes[t] += lanes[t + stride];
        }
    }
    // Must stay a float: a wider type would round differently and no longer match the kernel bit
    // for bit.
    float inOrder = 0;
    for (int i = 0; i < kLights; ++i) {
        inOrder += strengths[i] * 0.125f;
    }
    // If both orders rounded to the same value, the check below would pass whichever one the
    // kernel used.
    ASSERT_NE(lanes[0], inOrder) << "the strengths must make the order of the sum visible";
    EXPECT_EQ(lit, inOrder);
}

} // namespace
