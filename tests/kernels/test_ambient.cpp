// Ambient lights multiply the light already gathered at a vertex.

#include "LevelFixture.h"
#include "kernels/BakeAmbient.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace fixture;

// Seeds one floor vertex with known light, runs the ambient kernel on it and compares the result
// with a product worked out by hand. Each test makes a fresh scene and calls Run, which builds the
// level, writes the seed, dispatches that single vertex and reads the same slot back. The seed
// must go in between the build and the kernel, since the kernel scales what it finds there. A
// light that does not apply has to act as a factor of 1, not 0.
const float4 kGrey{0.5f, 0.5f, 0.5f, 1.0f};

// Room 0: [0,10]^3 with a floor probe at (5,5,0) holding (2,4,8,1). Room 1 beside it, not joined.
struct AmbientScene {
    RecordLevelBuilder builder;
    std::int32_t probe;
    AmbientScene() {
        builder.AddRoom({0, 0, 0}, {10, 10, 10});
        builder.AddRoom({10, 0, 0}, {20, 10, 10});
        probe = builder.AddProbe(0, Floor, {5, 5, 0});
    }
    // The lights stay in the builder, so a second call on the same scene would run with both sets.
    float4 Run(const std::vector<SLight>& lights, float4 before = {2, 4, 8, 1}) {
        for (const SLight& l : lights) {
            builder.AddLight(l);
        }
        auto level = builder.Build();
        const std::int32_t v = level.ProbeVertex(probe);
        level.accumulation[v] = before;
        BakeAmbientGroup(level.Resources(), std::uint32_t(v));
        return level.accumulation[v];
    }
};

SLight Ambient(float3 at, float range, float4 color, std::int32_t sector = 0,
               std::uint32_t extraFlags = 0) {
    return MakeLight(at, range, color, ELight_Ambient | extraFlags, sector);
}

struct FactorCase {
    const char* what;
    float distance;
    float4 factor;
    // A share of the expected value; 0 asks for equality. Near the edge 2 - 1.99 loses digits to
    // cancellation, so that case needs some slack.
    float relativeTolerance;
};

class AmbientFalloff : public ::testing::TestWithParam<FactorCase> {};

TEST_P(AmbientFalloff, ScalesTheColourLinearlyToTheRange) {
    const FactorCase c = GetParam();
    AmbientScene scene;
    const float4 lit = scene.Run({Ambient({5, 5, c.distance}, 2, kGrey)});
    const float4 before{2, 4, 8, 1};
    EXPECT_NEAR(lit.x, before.x * c.factor.x, before.x * c.factor.x * c.relativeTolerance);
    EXPECT_NEAR(lit.y, before.y * c.factor.y, before.y * c.factor.y * c.relativeTolerance);
    EXPECT_NEAR(lit.z, before.z * c.factor.z, before.z * c.factor.z * c.relativeTolerance);
    EXPECT_NEAR(lit.w, before.w * c.factor.w, before.w * c.factor.w * c.relativeTolerance);
}

// The factor is colour * ((range - distance) / range)^2: at distance 1 of range 2, 0.5 * 0.25 =
// 0.125, and 0.25 for w, whose colour is 1. Just inside the range it nears 0, but from the range
// on the light is skipped and the factor jumps to 1.
INSTANTIATE_TEST_SUITE_P(
    Distances, AmbientFalloff,
    ::testing::Values(FactorCase{"at the vertex", 0, {0.5f, 0.5f, 0.5f, 1}, 0},
                      FactorCase{"half the range", 1, {0.125f, 0.125f, 0.125f, 0.25f}, 0},
                      FactorCase{
                          "near the edge", 1.99f, {1.25e-5f, 1.25e-5f, 1.25e-5f, 2.5e-5f}, 1e-3f},
                      FactorCase{"at the range", 2, {1, 1, 1, 1}, 0},
                      FactorCase{"beyond", 3, {1, 1, 1, 1}, 0}));

// At distance 0 the falloff is 1 for both ranges, so x becomes 2 * 4 * 4 = 32 and w becomes 1 * 4
// * 4 = 16.
TEST(Ambient, FactorsOfSeveralLightsMultiply) {
    AmbientScene scene;
    const float4 lit =
        scene.Run({Ambient({5, 5, 0}, 2, {4, 4, 4, 4}), Ambient({5, 5, 0}, 3, {4, 4, 4, 4})});
    EXPECT_EQ(lit.x, 32.0f);
    EXPECT_EQ(lit.w, 16.0f);
}

TEST(Ambient, LightsThatDoNotApplyLeaveTheVertexAlone) {
    struct Case {
        const char* what;
        SLight light;
    } cases[] = {
        {"not ambient", MakeLight({5, 5, 1}, 5, kGrey, 0, 0)},
        {"ambient sun", Ambient({5, 5, 1}, 5, kGrey, 0, ELight_Sun)},
        {"ambient sky", Ambient({5, 5, 1}, 5, kGrey, 0, ELight_Sky)},
        {"in no sector", Ambient({5, 5, 1}, 5, kGrey, -1)},
        {"behind a solid wall", Ambient({11, 5, 1}, 10, kGrey, 1)},
    };
    // The vertex is within range of each of these lights, the last at about 6.1 of 10, so distance
    // is not what rules them out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AmbientScene scene;
        const float4 lit = scene.Run({c.light});
        EXPECT_EQ(lit.x, 2.0f);
        EXPECT_EQ(lit.z, 8.0f);
    }
}

TEST(Ambient, AnUnblockedLightIsNeverTraced) {
    AmbientScene scene;
    const float4 lit = scene.Run({Ambient({11, 5, 0}, 12, {4, 4, 4, 4}, 1, ELight_NotBlocked)});
    const float f = (12.0f - 6.0f) / 12.0f;
    EXPECT_FLOAT_EQ(lit.y, 4.0f * 4.0f * f * f);
}

TEST(Ambient, DarknessStaysDark) {
    AmbientScene scene;
    const float4 lit = scene.Run({Ambient({5, 5, 0}, 2, {4, 4, 4, 4})}, {0, 0, 0, 0});
    EXPECT_EQ(lit.x, 0.0f);
    EXPECT_EQ(lit.w, 0.0f);
}

} // namespace
