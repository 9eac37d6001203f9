// The sky and emissive kernel, checked against exact sums and against an independent box tracer.

#include "CaseName.h"
#include "LevelFixture.h"
#include "kernels/Baking.h"
#include "kernels/SkyEmissive.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace fixture;

// Where a ray from a point inside an axis-aligned box leaves it, found by slabs.
struct BoxExit {
    Face face;
    float distance;
};

// For each axis, takes the plane the direction heads for and the multiple of d needed to reach it;
// the smallest of the three is the exit. The point must be inside the box. The comparison is
// strict, so at a tie the earlier axis wins, x before y before z.
BoxExit ExitOfBox(float3 lo, float3 hi, float3 p, float3 d) {
    BoxExit best{Floor, std::numeric_limits<float>::infinity()};
    auto consider = [&](float component, float from, float low, float high, Face lowFace,
                        Face highFace) {
        // A component of exactly 0 never meets its two planes, so that axis is skipped, which also
        // avoids a division by zero.
        if (component > 0) {
            const float t = (high - from) / component;
            if (t < best.distance) {
                best = {highFace, t};
            }
        } else if (component < 0) {
            const float t = (low - from) / component;
            if (t < best.distance) {
                best = {lowFace, t};
            }
        }
    };
    consider(d.x, p.x, lo.x, hi.x, WallX0, WallX1);
    consider(d.y, p.y, lo.y, hi.y, WallY0, WallY1);
    consider(d.z, p.z, lo.z, hi.z, Floor, Ceiling);
    return best;
}

// Runs the kernel for the probe's own group only and returns that vertex's accumulated value, so
// anything stored there before the call is part of the result.
float4 RunProbe(BuiltLevel& level, std::int32_t probe, std::uint32_t flags) {
    level.info.nBakeFlags = flags;
    const std::int32_t v = level.ProbeVertex(probe);
    SkyEmissiveGroup(level.Resources(), std::uint32_t(v));
    return level.accumulation[v];
}

// A flat wide room [-100,100]^2 x [0,1]: every ray from the floor's centre leaves through the
// ceiling, whose flags and colours the cases choose.
struct OpenSky {
    RecordLevelBuilder builder;
    std::int32_t probe;
    explicit OpenSky(std::uint32_t ceilingFlags) {
        builder.AddRoom({-100, -100, 0}, {100, 100, 1});
        FaceSetup& ceiling = builder.FaceOf(0, Ceiling);
        ceiling.flags = ceilingFlags;
        // The three possible sources have different values, so the result tells which was used: 1
        // for the sky light's colour, the albedo for the material's colour, 3 for emission.
        ceiling.albedo = {0.2f, 0.4f, 0.8f, 1};
        ceiling.emissive = {3, 3, 3, 3};
        probe = builder.AddProbe(0, Floor, {0, 0, 0});
        // Adding the light is not enough: a test must also point nSkyLightIndex at it, which is 0
        // because it is the first light added.
        builder.AddLight(MakeLight({0, 0, 0}, 0, {1, 1, 1, 1}, ELight_Sky, -1));
    }
};

struct SkyCase {
    const char* what;
    std::uint32_t ceilingFlags;
    std::uint32_t bakeFlags;
    float4 expected;
};

class SkyAndEmissiveFlags : public ::testing::TestWithParam<SkyCase> {};

TEST_P(SkyAndEmissiveFlags, DecideWhatTheCeilingGives) {
    const SkyCase c = GetParam();
    OpenSky scene(c.ceilingFlags);
    auto level = scene.builder.Build();
    level.info.nSkyLightIndex = 0;
    const float4 lit = RunProbe(level, scene.probe, c.bakeFlags);
    EXPECT_EQ(lit.x, c.expected.x);
    EXPECT_EQ(lit.y, c.expected.y);
    EXPECT_EQ(lit.z, c.expected.z);
    EXPECT_EQ(lit.w, c.expected.w);
}

constexpr std::uint32_t kSky = ELightBake_Sky;
constexpr std::uint32_t kEmissive = ELightBake_Emissive;
constexpr std::uint32_t kFromMaterial = ELightBake_SkyColorFromMaterial;
constexpr std::uint32_t kVisible = EGpuSurface_IsVisible;

// A sky surface gives its emission only if it is visible and sky baking is off. With sky on it
// gives the sky colour alone, 1 and not 1 + 3 = 4, and an invisible one with sky off gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkyAndEmissiveFlags,
    ::testing::Values(
        SkyCase{"horizon sky", EGpuSurface_IsHorizonSky, kSky | kEmissive, {1, 1, 1, 1}},
        SkyCase{
            "ceiling sky with rays rising enough", EGpuSurface_IsCeilingSky, kSky, {1, 1, 1, 1}},
        SkyCase{"sky colour from material",
                EGpuSurface_IsHorizonSky,
                kSky | kFromMaterial,
                {0.2f, 0.4f, 0.8f, 1}},
        SkyCase{"invisible sky with sky off", EGpuSurface_IsHorizonSky, kEmissive, {0, 0, 0, 0}},
        SkyCase{"visible sky with sky off glows",
                EGpuSurface_IsHorizonSky | kVisible,
                kEmissive,
                {3, 3, 3, 3}},
        SkyCase{"visible sky with sky on",
                EGpuSurface_IsHorizonSky | kVisible,
                kSky | kEmissive,
                {1, 1, 1, 1}},
        SkyCase{"emissive with emissive off", kVisible, kSky, {0, 0, 0, 0}},
        SkyCase{"emissive", kVisible, kEmissive, {3, 3, 3, 3}}),
    CaseName());

// The ceiling is sky and sky baking is on, but with no light to take the colour from the rays
// bring 0.
TEST(SkyEmissive, WithoutASkyLightTheSkyIsDark) {
    OpenSky scene(EGpuSurface_IsHorizonSky);
    auto level = scene.builder.Build(); // nSkyLightIndex stays -1
    EXPECT_EQ(RunProbe(level, scene.probe, kSky).x, 0.0f);
}

// The ceiling brings 1 on top of the seeded 0.5, so overwriting would give 1 and fail.
TEST(SkyEmissive, AddsToWhatEarlierPassesGathered) {
    OpenSky scene(EGpuSurface_IsHorizonSky);
    auto level = scene.builder.Build();
    level.info.nSkyLightIndex = 0;
    level.accumulation[level.ProbeVertex(scene.probe)] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(RunProbe(level, scene.probe, kSky).y, 1.5f);
}

// The expected light of a probe in a single box room, from the same ray set traced by slabs.
template <class Radiance>
float4 ExpectedInBox(float3 lo, float3 hi, float3 p, float3 normal, std::uint32_t rays,
                     Radiance radiance) {
    // The frame and the rays come from the kernel's own helpers, so both sides use the same
    // directions; only the tracing is independent. An error in the ray set itself would not show
    // here.
    const STangentFrame frame = GenerateTangentFrame(normal);
    float4 sum{0, 0, 0, 0};
    for (std::uint32_t n = 0; n < rays; ++n) {
        const float3 d = ToWorld(frame, GenRay(n, rays));
        const BoxExit exit = ExitOfBox(lo, hi, p, d);
        // A ray whose exit is farther than kSkyDistance adds nothing, but the division below still
        // counts it.
        if (exit.distance <= kSkyDistance) {
            sum += radiance(exit.face, d);
        }
    }
    // Divides by the full ray count, not by the number of rays that hit something.
    return sum / float(rays);
}

TEST(SkyEmissive, AWallVertexSeesACeilingSkyOnlyThroughRisingRays) {
    // Off-centre, so that no ray heads exactly at an edge between two faces.
    const float3 lo{0, 0, 0}, hi{4, 4, 4}, p{0, 1.3f, 2.2f};
    RecordLevelBuilder b;
    b.AddRoom(lo, hi);
    b.FaceOf(0, Ceiling).flags = EGpuSurface_IsCeilingSky;
    const std::int32_t probe = b.AddProbe(0, WallX0, p);
    b.AddLight(MakeLight({0, 0, 0}, 0, {1, 1, 1, 1}, ELight_Sky, -1));
    auto level = b.Build();
    level.info.nSkyLightIndex = 0;
    // Must match the 512 passed to ExpectedInBox, since GenRay spreads its directions according to
    // the total.
    level.info.nSkyEmissiveRays = 512;
    const float4 lit = RunProbe(level, probe, kSky | kEmissive);

    // The normal {1, 0, 0} is that of WallX0, pointing into the room.
    const float4 expected = ExpectedInBox(lo, hi, p, {1, 0, 0}, 512, [](Face face, float3 d) {
        // A ceiling sky fades in with the ray's rise: d.z = 0.005 gives half, 0.01 or more gives
        // the full value, and level or falling rays give 0.
        const float f = face == Ceiling ? std::min(1.0f, std::max(0.0f, d.z * 100.0f)) : 0.0f;
        return float4{f, f, f, f};
    });
    // Keeps the comparison meaningful: if no ray reached the ceiling, both sides would be 0 and
    // agree.
    EXPECT_GT(expected.x, 0.05f);
    EXPECT_LT(expected.x, 0.5f); // the downward half of the rays brings nothing
    EXPECT_NEAR(lit.x, expected.x, 1e-5f);
    EXPECT_NEAR(lit.w, expected.w, 1e-5f);
}

// Only one wall glows, so most directions bring no light. In the tall room steep rays also travel
// much farther before they meet a surface. The average must cover the whole set in both rooms.
TEST(SkyEmissive, RaysThatReachNothingStillCountInTheAverage) {
    for (float height : {4.0f, 1000.0f}) {
        SCOPED_TRACE(height);
        const float3 lo{0, 0, 0}, hi{4, 4, height}, p{1.3f, 1.7f, 0};
        RecordLevelBuilder b;
        b.AddRoom(lo, hi);
        b.FaceOf(0, WallY0).emissive = {2, 2, 2, 0};
        const std::int32_t probe = b.AddProbe(0, Floor, p);
        // The ray count is left as Build sets it, and the expected sum below assumes that this is
        // 256.
        auto level = b.Build();
        const float4 lit = RunProbe(level, probe, kEmissive);
        const float4 expected = ExpectedInBox(lo, hi, p, {0, 0, 1}, 256, [](Face face, float3) {
            return face == WallY0 ? float4{2, 2, 2, 0} : float4{0, 0, 0, 0};
        });
        EXPECT_GT(expected.x, 0.0f);
        EXPECT_NEAR(lit.x, expected.x, 1e-5f);
        // The wall's emission has 0 in its fourth component, so nothing may leak into w.
        EXPECT_EQ(lit.w, 0.0f);
    }
}

// An average over no rays would be 0 / 0, so the seeded 0.5 has to come back unchanged rather than
// as NaN.
TEST(SkyEmissive, NoRaysNoChange) {
    OpenSky scene(EGpuSurface_IsHorizonSky);
    auto level = scene.builder.Build();
    level.info.nSkyLightIndex = 0;
    level.info.nSkyEmissiveRays = 0;
    level.accumulation[level.ProbeVertex(scene.probe)] = {0.5f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(RunProbe(level, scene.probe, kSky).x, 0.5f);
}

} // namespace
