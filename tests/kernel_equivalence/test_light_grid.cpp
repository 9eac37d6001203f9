// The point light and ambient kernels give the same bits with the light grid as over all lights,
// on a generated level with many lights, some of them ambient or not blocked by walls (so that
// vertices near the edge of a light's reach see it), and lights whose reach the grid must treat
// with care: negative and zero ranges, a light far outside the level, NaN and infinite ranges.
#include "applib/levelgen/LevelGen.h"
#include "bench/SceneArrays.h"
#include "kernels/BakeAmbient.h"
#include "kernels/KernelMath.h"
#include "kernels/LightGrid.h"
#include "kernels/PointLight.h"
#include "kernels/WalkGeometry.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

bool SameBits(float4 a, float4 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Lights of NaN or infinite range make every vertex they reach NaN, so they are added only
// where asked for.
SceneArrays LevelWithOddLights(bool unboundedReach) {
    LevelBuilder builder = GenerateLevel(ProfileParams(LevelProfile::Rooms, 75, 9));
    RefHost host(builder.Take());
    SceneArrays scene = GatherScene(host, 4);
    std::vector<SLight> added;
    std::size_t ordinary = 0;
    for (SLight& light : scene.lights) {
        if ((light.nFlags & (ELight_Sun | ELight_Sky)) != 0 || light.nSectorIndex < 0) {
            continue;
        }
        if (++ordinary % 4 == 0) {
            light.nFlags |= ELight_Ambient;
        }
        if (ordinary % 3 == 0) {
            light.nFlags |= ELight_NotBlocked;
        }
        if (ordinary == 2) {
            std::vector<float> ranges = {-light.range, 0.0f};
            if (unboundedReach) {
                ranges.push_back(std::numeric_limits<float>::quiet_NaN());
                ranges.push_back(std::numeric_limits<float>::infinity());
            }
            for (const float range : ranges) {
                SLight odd = light;
                odd.range = range;
                added.push_back(odd);
                odd.nFlags |= ELight_Ambient;
                added.push_back(odd);
            }
            SLight far = light;
            far.position.x += 1e6f;
            far.range = 10.0f;
            added.push_back(far);
        }
    }
    scene.lights.insert(scene.lights.end(), added.begin(), added.end());
    scene.info.nTotalLights = std::int32_t(scene.lights.size());
    return scene;
}

// Wide cells (the default) and narrow ones, whose lists follow each light's reach closely.
class LightGridTest : public ::testing::TestWithParam<double> {};

TEST_P(LightGridTest, PointAndAmbientLightGiveTheSameBitsAsOverAllLights) {
    SceneArrays scene = LevelWithOddLights(false);
    ASSERT_GT(scene.lights.size(), 30u);
    const std::unique_ptr<WalkGeometry> walk = BuildWalkGeometry(scene.Resources());
    LightingResources plain = scene.Resources();
    plain.walk = walk.get();
    const std::unique_ptr<LightGrid> grid = BuildLightGrid(plain, GetParam());
    ASSERT_NE(grid, nullptr);
    LightingResources gridded = plain;
    gridded.lightGrid = grid.get();

    std::size_t lit = 0, dimmed = 0, pruned = 0;
    for (std::int32_t v = 0; v < scene.info.nTotalVertices; ++v) {
        const auto i = std::size_t(v);
        const auto candidates = grid->Candidates(xyz(scene.vertices[i].position));
        ASSERT_TRUE(candidates.has_value()) << "every vertex lies in the grid";
        pruned += candidates->size() < scene.lights.size();
        // Every light within reach is on the list.
        const float3 p = xyz(scene.vertices[i].position);
        std::size_t next = 0;
        for (std::uint32_t l = 0; l < scene.lights.size(); ++l) {
            const float3 d = xyz(scene.lights[l].position) - p;
            const double reach = std::fabs(double(scene.lights[l].range));
            const double distance =
                std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
            while (next < candidates->size() && (*candidates)[next] < l) {
                ++next;
            }
            const bool listed = next < candidates->size() && (*candidates)[next] == l;
            ASSERT_TRUE(listed || distance >= reach) << "light " << l << ", vertex " << v;
        }

        float4 expected[2], actual[2];
        for (const bool useGrid : {false, true}) {
            const LightingResources& r = useGrid ? gridded : plain;
            scene.accumulation[i] = Splat(0.0f);
            PointLightGroup(r, std::uint32_t(v));
            (useGrid ? actual : expected)[0] = scene.accumulation[i];
            scene.accumulation[i] = Splat(1.0f);
            BakeAmbientGroup(r, std::uint32_t(v));
            (useGrid ? actual : expected)[1] = scene.accumulation[i];
        }
        ASSERT_TRUE(SameBits(actual[0], expected[0])) << "point lights, vertex " << v;
        ASSERT_TRUE(SameBits(actual[1], expected[1])) << "ambient lights, vertex " << v;
        ASSERT_TRUE(std::isfinite(expected[0].x) && std::isfinite(expected[1].x)) << v;
        lit += expected[0].x > 0.0f;
        dimmed += expected[1].x != 1.0f;
    }
    // The comparisons covered lit and dimmed vertices, and the grid did leave lights out.
    EXPECT_GT(lit, 100u);
    EXPECT_GT(dimmed, 100u);
    EXPECT_GT(pruned, 100u);
}

INSTANTIATE_TEST_SUITE_P(CellSizes, LightGridTest, ::testing::Values(0.0, 6.0));

TEST(LightGrid, PointsOutsideTheGridTestEveryLight) {
    SceneArrays scene = LevelWithOddLights(true);
    const std::unique_ptr<LightGrid> grid = BuildLightGrid(scene.Resources());
    ASSERT_NE(grid, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(grid->Candidates(make_float3(nan, 0.0f, 0.0f)).has_value());
    EXPECT_FALSE(grid->Candidates(make_float3(-1e7f, 0.0f, 0.0f)).has_value());
    // A light that is not a finite reach is a candidate everywhere.
    const auto some = grid->Candidates(xyz(scene.vertices[0].position));
    ASSERT_TRUE(some.has_value());
    std::size_t unbounded = 0;
    for (const std::uint32_t i : *some) {
        unbounded += !std::isfinite(scene.lights[i].range);
    }
    EXPECT_EQ(unbounded, 4u) << "NaN and infinite ranges, point and ambient";
}

} // namespace
