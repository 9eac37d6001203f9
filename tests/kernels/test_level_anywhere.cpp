// Light that does not depend on where a level lies: the same rooms, moved far from the origin,
// keep every ray of a closed room inside it and every shadow ray in front of a solid wall, with
// both sector walks.

#include "LevelFixture.h"
#include "kernels/Baking.h"
#include "kernels/PointLight.h"
#include "kernels/SkyEmissive.h"
#include "kernels/WalkGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace fixture;

// Where the rooms are moved: powers of ten along each axis and along all three, and one offset of
// no particular kind.
std::vector<float3> Offsets() {
    std::vector<float3> offsets{{0, 0, 0}, {-7389.17f, 2718.28f, -1414.21f}};
    for (const float v : {10.0f, 100.0f, 1000.0f, 10000.0f}) {
        offsets.insert(offsets.end(), {{v, 0, 0}, {0, v, 0}, {0, 0, v}, {v, v, v}});
    }
    return offsets;
}

std::string OffsetName(float3 o) {
    std::string name;
    for (const float c : {o.x, o.y, o.z}) {
        name += (name.empty() ? "" : "_") + std::string(c < 0 ? "m" : "") +
                std::to_string(std::lround(std::fabs(c)));
    }
    return name;
}

enum class Walk { Plain, Prepared };

// Runs a lighting kernel's group for every vertex of the level, with the chosen walk.
template <class Group>
void Dispatch(BuiltLevel& level, Walk walk, Group group) {
    LightingResources r = level.Resources();
    std::unique_ptr<WalkGeometry> prepared;
    if (walk == Walk::Prepared) {
        prepared = BuildWalkGeometry(r);
        ASSERT_NE(prepared, nullptr);
        r.walk = prepared.get();
    }
    for (std::uint32_t v = 0; v < level.vertices.size(); ++v) {
        group(r, v);
    }
}

class LevelAnywhere : public ::testing::TestWithParam<std::tuple<float3, Walk>> {
protected:
    float3 Offset() const { return std::get<0>(GetParam()); }
    Walk WalkKind() const { return std::get<1>(GetParam()); }
    float3 At(float x, float y, float z) const { return Offset() + make_float3(x, y, z); }
};

// A closed 5 x 4 x 3 room whose every surface glows with 1: every ray of every corner ends on
// one of its surfaces, so every corner gathers exactly 1.
TEST_P(LevelAnywhere, EveryCornerOfAClosedGlowingRoomSeesOnlyItsGlow) {
    RecordLevelBuilder b;
    b.AddRoom(At(0, 0, 0), At(5, 4, 3));
    for (int f = 0; f < kFaceCount; ++f) {
        b.FaceOf(0, Face(f)).emissive = {1, 1, 1, 1};
    }
    BuiltLevel level = b.Build();
    level.info.nBakeFlags = ELightBake_Emissive;
    level.info.nSkyEmissiveRays = 1024;
    Dispatch(level, WalkKind(), SkyEmissiveGroup);
    for (std::size_t v = 0; v < level.vertices.size(); ++v) {
        const float4 light = level.accumulation[v];
        for (const float c : {light.x, light.y, light.z, light.w}) {
            EXPECT_NEAR(c, 1.0f, 1e-5f) << "corner " << v;
        }
    }
}

// Two closed rooms side by side, each with its own wall on the plane they share, and a point
// light 0.1 in front of that plane in the first: no corner of the second room gets any light.
TEST_P(LevelAnywhere, ASolidWallStopsEveryShadowRay) {
    RecordLevelBuilder b;
    const std::int32_t lit = b.AddRoom(At(0, 0, 0), At(5, 4, 3));
    const std::int32_t dark = b.AddRoom(At(5, 0, 0), At(10, 4, 3));
    b.AddLight(MakeLight(At(4.9f, 2, 1.5f), 20, {1, 1, 1, 1}, 0, lit));
    BuiltLevel level = b.Build();
    level.info.nBakeFlags = ELightBake_Lights;
    Dispatch(level, WalkKind(), PointLightGroup);
    float brightest = 0;
    for (std::size_t v = 0; v < level.vertices.size(); ++v) {
        const float4 light = level.accumulation[v];
        if (std::int32_t(level.vertices[v].nSectorIndex) == dark) {
            EXPECT_EQ(light.x, 0.0f) << "corner " << v;
            EXPECT_EQ(light.w, 0.0f) << "corner " << v;
        } else {
            brightest = std::max(brightest, light.w);
        }
    }
    EXPECT_GT(brightest, 0.1f); // the light reaches its own room
}

// The light of a 5 x 4 floor whose corners hold red, green, blue and white, at and near its
// corners and between them, where it lies and at the origin.
class InterpolationAnywhere : public ::testing::TestWithParam<float3> {};

TEST_P(InterpolationAnywhere, GivesEachCornerItsLightAndTheRestAsAtTheOrigin) {
    const auto floorLight = [](float3 offset) {
        RecordLevelBuilder b;
        b.AddRoom(offset, offset + make_float3(5, 4, 3));
        BuiltLevel level = b.Build();
        const SSurface& floor = level.surfaces[level.Surface(0, Floor)];
        const float4 colors[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        for (std::uint32_t k = 0; k < 4; ++k) {
            level.colors[floor.nFirstVertex + k] = colors[k];
        }
        return level;
    };
    BuiltLevel origin = floorLight({0, 0, 0});
    BuiltLevel moved = floorLight(GetParam());
    const std::int32_t s = origin.Surface(0, Floor);
    const SSurface& floor = origin.surfaces[s];
    for (std::uint32_t k = 0; k < 4; ++k) {
        const float3 corner = xyz(moved.vertices[floor.nFirstVertex + k].position);
        const float4 light = InterpolateSurfaceLight(moved.Resources(), s, corner);
        const float4 own = moved.colors[floor.nFirstVertex + k];
        EXPECT_EQ(std::memcmp(&light, &own, sizeof light), 0) << "corner " << k;
    }
    // Near the first corner, on the edges' midpoints, inside.
    const float3 points[] = {{0.01f, 0.01f, 0}, {0.1f, 0.05f, 0}, {2.5f, 0, 0}, {5, 2, 0},
                             {2.5f, 4, 0},      {0, 2, 0},        {2.5f, 2, 0}, {1, 3, 0}};
    for (const float3 p : points) {
        const float4 here = InterpolateSurfaceLight(origin.Resources(), s, p);
        const float4 there = InterpolateSurfaceLight(moved.Resources(), s, GetParam() + p);
        for (const auto& [a, b] : {std::pair{here.x, there.x}, std::pair{here.y, there.y},
                                   std::pair{here.z, there.z}, std::pair{here.w, there.w}}) {
            EXPECT_NEAR(a, b, 2e-3f) << p.x << ", " << p.y;
        }
    }
    // Approaching the corner, its light.
    for (const float d : {0.1f, 0.01f, 0.001f}) {
        const float4 near = InterpolateSurfaceLight(origin.Resources(), s, {d, d, 0});
        EXPECT_NEAR(near.x, 1.0f, 2 * d) << d;
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, InterpolationAnywhere, ::testing::ValuesIn(Offsets()),
                         [](const ::testing::TestParamInfo<float3>& p) {
                             return OffsetName(p.param);
                         });

INSTANTIATE_TEST_SUITE_P(Offsets, LevelAnywhere,
                         ::testing::Combine(::testing::ValuesIn(Offsets()),
                                            ::testing::Values(Walk::Plain, Walk::Prepared)),
                         [](const ::testing::TestParamInfo<std::tuple<float3, Walk>>& p) {
                             return OffsetName(std::get<0>(p.param)) +
                                    (std::get<1>(p.param) == Walk::Plain ? "_plain" : "_prepared");
                         });

} // namespace
