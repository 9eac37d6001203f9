// Scope masks, the ray set, tangent frames, light interpolation and the polygon tests.

#include "CaseName.h"
#include "kernels/Baking.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// One planar polygon surface at z = 0 facing +z, with its own vertices and corner colours.
struct PolygonFixture {
    std::vector<SSurface> surfaces;
    std::vector<SVertex> vertices;
    std::vector<float4> colors;
    SLevelInfo info{};

    PolygonFixture(const std::vector<float3>& corners, const std::vector<float4>& cornerColors) {
        SSurface s{};
        s.normal = {0, 0, 1, 0};
        s.nFirstVertex = 0;
        s.nNumVertices = static_cast<std::uint32_t>(corners.size());
        // -1 means the surface leads to no other sector, so it is solid.
        s.nAdjoinSector = -1;
        s.nFlags = EGpuSurface_IsVisible;
        surfaces.push_back(s);
        for (const float3& c : corners) {
            SVertex v{};
            v.position = {c.x, c.y, c.z, 1};
            vertices.push_back(v);
        }
        colors = cornerColors;
    }

    // The views and the info pointer refer to this fixture's own members, so the fixture must
    // outlive the result and its vectors must not be resized while it is in use.
    LightingResources Resources() {
        LightingResources r{};
        r.aSurfaces = ArrayView(surfaces);
        r.aVertices = ArrayView(vertices);
        r.aVertexColors = colors.empty() ? KernelArray<const float4>{} : ArrayView(colors);
        r.g_levelInfo = &info;
        return r;
    }
};

// The corners run counter-clockwise seen from +z, the side the normal points to. Each corner
// lights a channel of its own, so an interpolated colour reads directly as the four corner
// weights, in corner order.
PolygonFixture Square(float side) {
    return PolygonFixture({{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}},
                          {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

void ExpectNear(float4 actual, float4 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// Index n lives in word n / 32 at bit n % 32. The sector words therefore hold 0 to 32 and nothing
// above, and the layer words hold only 33, which is bit 1 of word 1. Layer 1 has the same bit
// position in word 0 and must stay out.
TEST(ScopeMasks, BitsCountFromTheLowEndOfEachWord) {
    const std::uint32_t sectorWords[2] = {0xffffffffu, 1u};
    const std::uint32_t layerWords[2] = {0u, 2u};
    SLevelInfo info{};
    LightingResources r{};
    r.aSectorMasks = {sectorWords, 2};
    r.aLayerMasks = {layerWords, 2};
    r.g_levelInfo = &info;

    EXPECT_TRUE(IsSectorVisible(r, 0));
    EXPECT_TRUE(IsSectorVisible(r, 31));
    EXPECT_TRUE(IsSectorVisible(r, 32));
    EXPECT_FALSE(IsSectorVisible(r, 33));
    EXPECT_TRUE(IsLayerVisible(r, 33));
    EXPECT_FALSE(IsLayerVisible(r, 32));
    EXPECT_FALSE(IsLayerVisible(r, 1));
    // Past the array (also a negative index taken as unsigned) reads as not in scope.
    EXPECT_FALSE(IsSectorVisible(r, 64));
    EXPECT_FALSE(IsSectorVisible(r, -1));
}

struct RayCase {
    std::uint32_t n, m;
    float3 expected;
    float tolerance;
};

class GenRayCases : public ::testing::TestWithParam<RayCase> {};

TEST_P(GenRayCases, MatchKnownDirections) {
    const RayCase c = GetParam();
    const float3 d = GenRay(c.n, c.m);
    EXPECT_NEAR(d.x, c.expected.x, c.tolerance);
    EXPECT_NEAR(d.y, c.expected.y, c.tolerance);
    EXPECT_NEAR(d.z, c.expected.z, c.tolerance);
}

// The height depends on n / m alone, so 1 of 2 and 128 of 256 share z = 0.707071. The angle is n
// with its bits mirrored behind the binary point, as a part of a full turn: 1 gives 1/2, which
// points along -x, and 128 gives 1/256, about 0.0245 radians. Ray 0 is tilted by 0.01 instead of
// running along the normal.
INSTANTIATE_TEST_SUITE_P(
    Hammersley, GenRayCases,
    ::testing::Values(RayCase{0, 256, {0.01f, 0.0f, 0.99995f}, 1e-6f},
                      RayCase{1, 2, {-0.707142f, 0.0f, 0.707071f}, 2e-6f},
                      RayCase{128, 256, {0.706929f, 0.017354f, 0.707071f}, 2e-6f}));

// The strict bounds on z mean that no ray lies in the plane of its own surface and none runs
// exactly along the normal.
TEST(GenRay, EveryDirectionIsAUnitVectorStrictlyInsideTheHemisphere) {
    for (std::uint32_t m : {256u, 1024u}) {
        for (std::uint32_t n = 0; n < m; ++n) {
            const float3 d = GenRay(n, m);
            SCOPED_TRACE(::testing::Message() << "ray " << n << " of " << m);
            EXPECT_NEAR(length(d), 1.0f, 1e-5f);
            EXPECT_GT(d.z, 0.0f);
            EXPECT_LT(d.z, 1.0f);
        }
    }
}

// A fingerprint of every bit of the three ray sets the dialog offers. The 64-bit and the 32-bit
// suites check the same value, so a build or a CPU whose ray set differs in any bit fails here.
// When the ray set is changed on purpose, the failure prints the new value to put here.
TEST(GenRay, RaySetsHaveTheSameBitsInEveryBuild) {
    std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    for (std::uint32_t m : {256u, 512u, 1024u}) {
        for (std::uint32_t n = 0; n < m; ++n) {
            const float3 d = GenRay(n, m);
            for (const float c : {d.x, d.y, d.z}) {
                // Mixes in a whole 32-bit word per step, not single bytes, so a bytewise FNV-1a
                // gives another value. The order of rays and components counts, and comparing bits
                // tells -0 from 0.
                hash = (hash ^ std::bit_cast<std::uint32_t>(c)) * 0x100000001b3ull;
            }
        }
    }
    EXPECT_EQ(hash, 0xcf8ea3a7f5685675ull) << std::hex << "0x" << hash;
}

struct FrameCase {
    float3 normal, tangent, binormal;
};

class TangentFrameCases : public ::testing::TestWithParam<FrameCase> {};

TEST_P(TangentFrameCases, UseThePoleSafeUpVector) {
    const FrameCase c = GetParam();
    const STangentFrame f = GenerateTangentFrame(c.normal);
    EXPECT_FLOAT_EQ(f.tangent.x, c.tangent.x);
    EXPECT_FLOAT_EQ(f.tangent.y, c.tangent.y);
    EXPECT_FLOAT_EQ(f.tangent.z, c.tangent.z);
    EXPECT_FLOAT_EQ(f.binormal.x, c.binormal.x);
    EXPECT_FLOAT_EQ(f.binormal.y, c.binormal.y);
    EXPECT_FLOAT_EQ(f.binormal.z, c.binormal.z);
}

// The expected axes fit tangent = up x normal and binormal = normal x tangent. For the x normal,
// up is z; for the z normal, up has to be x, because a cross product with a parallel vector is
// zero and could not be normalized.
INSTANTIATE_TEST_SUITE_P(Poles, TangentFrameCases,
                         ::testing::Values(FrameCase{{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
                                           FrameCase{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));

TEST(TangentFrame, IsOrthonormalAndCarriesZAlongTheNormal) {
    // The second normal is close to -z but not on it, so the frame is also checked where a z up
    // vector would be nearly parallel to the normal.
    const float3 normals[] = {normalize({0.3f, -0.4f, 0.866f}), normalize({0.0f, 0.04f, -1.0f}),
                              normalize({-1.0f, 2.0f, 0.5f})};
    for (const float3& n : normals) {
        const STangentFrame f = GenerateTangentFrame(n);
        EXPECT_NEAR(length(f.tangent), 1.0f, 1e-6f);
        EXPECT_NEAR(length(f.binormal), 1.0f, 1e-6f);
        EXPECT_NEAR(dot(f.tangent, n), 0.0f, 1e-6f);
        EXPECT_NEAR(dot(f.binormal, n), 0.0f, 1e-6f);
        EXPECT_NEAR(dot(f.tangent, f.binormal), 0.0f, 1e-6f);
        // Local z must map to the normal itself; otherwise rays made with z > 0 could leave
        // through the back of the surface.
        const float3 z = ToWorld(f, {0, 0, 1});
        EXPECT_NEAR(z.x, n.x, 1e-6f);
        EXPECT_NEAR(z.y, n.y, 1e-6f);
        EXPECT_NEAR(z.z, n.z, 1e-6f);
    }
}

struct InterpolationCase {
    const char* what;
    float3 point;
    float4 expected;
    float tolerance;
};

class InterpolationOnUnitSquare : public ::testing::TestWithParam<InterpolationCase> {};

TEST_P(InterpolationOnUnitSquare, UsesMeanValueWeights) {
    const InterpolationCase c = GetParam();
    PolygonFixture square = Square(1.0f);
    ExpectNear(InterpolateSurfaceLight(square.Resources(), 0, c.point), c.expected, c.tolerance);
}

// Inside, the mean-value weights; at a corner, that corner's light; on an edge, the linear blend
// of its corners.
INSTANTIATE_TEST_SUITE_P(
    Points, InterpolationOnUnitSquare,
    ::testing::Values(
        InterpolationCase{"centre", {0.5f, 0.5f, 0}, {0.25f, 0.25f, 0.25f, 0.25f}, 1e-5f},
        InterpolationCase{"quarter", {0.25f, 0.5f, 0}, {0.375f, 0.125f, 0.125f, 0.375f}, 1e-4f},
        InterpolationCase{
            "near corner", {0.001f, 0.001f, 0}, {0.9981f, 0.0008f, 0.0002f, 0.0008f}, 1e-4f},
        InterpolationCase{"at first corner", {0, 0, 0}, {1, 0, 0, 0}, 0.0f},
        InterpolationCase{"at third corner", {1, 1, 0}, {0, 0, 1, 0}, 0.0f},
        InterpolationCase{"mid edge", {0.5f, 0, 0}, {0.5f, 0.5f, 0, 0}, 1e-6f},
        InterpolationCase{
            "a quarter along the second edge", {1, 0.25f, 0}, {0, 0.75f, 0.25f, 0}, 1e-6f},
        InterpolationCase{
            "a hair inside the last edge", {1e-7f, 0.5f, 0}, {0.5f, 0, 0, 0.5f}, 1e-5f}),
    CaseName());

TEST(Interpolation, DegenerateInputsGiveZero) {
    PolygonFixture noCorners({}, {});
    EXPECT_EQ(InterpolateSurfaceLight(noCorners.Resources(), 0, {0, 0, 0}).w, 0.0f);

    PolygonFixture square = Square(1.0f);
    LightingResources unbound = square.Resources();
    // Only the colours are taken away. The polygon and the point inside it stay valid, so the zero
    // comes from the unbound slot.
    unbound.aVertexColors = {};
    const float4 light = InterpolateSurfaceLight(unbound, 0, {0.5f, 0.5f, 0});
    EXPECT_EQ(light.x + light.y + light.z + light.w, 0.0f);
}

struct EdgeCase {
    float side;
    float outside; // distance outside the first edge (y = 0)
    bool onSurface;
};

class EdgeTolerance : public ::testing::TestWithParam<EdgeCase> {};

// A point counts as on the polygon while it lies less than 1e-4 outside each edge, however long.
TEST_P(EdgeTolerance, IsADistance) {
    const EdgeCase c = GetParam();
    PolygonFixture square = Square(c.side);
    EXPECT_EQ(IsPointOnSurface(square.Resources(), 0, {c.side / 2, -c.outside, 0}), c.onSurface);
}

// A cross product with the raw edge grows with its length: 0.5e-4 outside an edge of 10 would give
// 5e-4 and fail, so the length must be divided out. Negative distances lie on the inner side of
// the first edge: -0.25 is inside the unit square, while -1.25 is 0.25 past the opposite edge.
INSTANTIATE_TEST_SUITE_P(
    Lengths, EdgeTolerance,
    ::testing::Values(EdgeCase{1.0f, 0.5e-4f, true}, EdgeCase{1.0f, 2e-4f, false},
                      EdgeCase{10.0f, 0.5e-4f, true}, EdgeCase{10.0f, 2e-4f, false},
                      EdgeCase{1.0f, -0.25f, true}, EdgeCase{1.0f, -1.25f, false}));

struct CrossingCase {
    const char* what;
    float3 start, end;
    bool crossed;
    float3 hit;
};

class SurfaceCrossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(SurfaceCrossing, FindsWhereTheSegmentMeetsThePolygon) {
    const CrossingCase c = GetParam();
    PolygonFixture square = Square(1.0f);
    // Starts at a value no case expects, so a hit that was never written shows up even when the
    // result is false.
    float3 hit{9, 9, 9};
    EXPECT_EQ(IsSurfCrossed(square.Resources(), 0, c.start, c.end, hit), c.crossed) << c.what;
    EXPECT_NEAR(hit.x, c.hit.x, 1e-6f) << c.what;
    EXPECT_NEAR(hit.y, c.hit.y, 1e-6f) << c.what;
    EXPECT_NEAR(hit.z, c.hit.z, 1e-6f) << c.what;
}

// A segment wholly on one side sets the hit to zero, but one that meets the plane beside the
// polygon still reports the plane point, so only the return value tells whether there was a
// crossing. A segment lying in the plane reports its start. An end 5e-6 short of the plane still
// counts as reaching it.
INSTANTIATE_TEST_SUITE_P(
    Segments, SurfaceCrossing,
    ::testing::Values(
        CrossingCase{"through", {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, true, {0.5f, 0.5f, 0}},
        CrossingCase{"slanted", {0, 0, 1}, {1, 0.5f, -1}, true, {0.5f, 0.25f, 0}},
        CrossingCase{"both above", {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f}, false, {0, 0, 0}},
        CrossingCase{"both below", {0.5f, 0.5f, -1}, {0.5f, 0.5f, -0.5f}, false, {0, 0, 0}},
        CrossingCase{
            "in the plane", {0.2f, 0.2f, 1e-6f}, {5, 5, -1e-6f}, true, {0.2f, 0.2f, 1e-6f}},
        CrossingCase{"beside the polygon", {2, 2, 1}, {2, 2, -1}, false, {2, 2, 0}},
        CrossingCase{
            "ends just short", {0.5f, 0.5f, 1}, {0.5f, 0.5f, 5e-6f}, true, {0.5f, 0.5f, 0}}));

TEST(SurfaceCrossing, APolygonWithoutCornersIsNeverCrossed) {
    PolygonFixture empty({}, {});
    float3 hit{9, 9, 9};
    EXPECT_FALSE(IsSurfCrossed(empty.Resources(), 0, {0, 0, 1}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.x + hit.y + hit.z, 0.0f);
}

} // namespace
