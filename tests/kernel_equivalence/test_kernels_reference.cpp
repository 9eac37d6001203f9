// The sky and emissive and the indirect kernels add the same bits as their plain reference
// versions on generated levels, for several ray counts (the kernels keep a shared ray set), with
// rays walked together and each alone.
#include "ReferenceKernels.h"
#include "applib/levelgen/LevelGen.h"
#include "bench/SceneArrays.h"
#include "kernels/Baking.h"
#include "kernels/Indirect.h"
#include "kernels/KernelMath.h"
#include "kernels/SkyEmissive.h"
#include "kernels/WalkGeometry.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

bool SameBits(float4 a, float4 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(RaySet, EqualsGenRayBitForBit) {
    for (std::uint32_t m : {1u, 3u, 256u, 1000u, 1024u, 256u}) {
        const float3* set = CachedRaySet(m);
        ASSERT_NE(set, nullptr) << m;
        for (std::uint32_t n = 0; n < m; ++n) {
            const float3 expected = GenRay(n, m);
            ASSERT_EQ(std::memcmp(&set[n], &expected, sizeof expected), 0) << n << " of " << m;
        }
    }
    EXPECT_EQ(CachedRaySet(0), nullptr);
    EXPECT_EQ(CachedRaySet(1u << 20), nullptr) << "too large to keep";
}

struct KernelCase {
    LevelProfile profile;
    std::int32_t rays;
};

class KernelReferenceTest : public ::testing::TestWithParam<KernelCase> {};

TEST_P(KernelReferenceTest, SkyEmissiveAndIndirectAddTheReferenceBits) {
    LevelBuilder builder = GenerateLevel(ProfileParams(GetParam().profile, 48, 33));
    RefHost host(builder.Take());
    SceneArrays scene = GatherScene(host, GetParam().rays);
    // Emissive floors in some rooms, so that the emissive branch takes part.
    for (std::size_t i = 0; i < scene.surfaces.size(); i += 7) {
        scene.surfaces[i].emissive = {0.5f, 0.4f, 0.3f, 0.4f};
    }
    for (std::size_t v = 0; v < scene.colorsRead.size(); ++v) {
        const float f = float(v % 89) / 89.0f;
        scene.colorsRead[v] = {f, 0.5f * f, 1.0f - f, 0.3f};
    }
    // The kernels as a dispatch runs them, over the prepared walk records.
    const std::unique_ptr<WalkGeometry> walk = BuildWalkGeometry(scene.Resources());
    LightingResources r = scene.Resources();
    r.walk = walk.get();
    // Rays walked together (as the kernels do), and each alone.
    for (const bool single : {false, true}) {
        r.singleRayWalk = single;
        std::size_t lit = 0;
        for (std::int32_t v = 0; v < scene.info.nTotalVertices; v += 5) {
            const std::size_t i = std::size_t(v);
            scene.accumulation[i] = Splat(0.0f);
            SkyEmissiveGroup(r, std::uint32_t(v));
            ASSERT_TRUE(SameBits(scene.accumulation[i], ReferenceSkyEmissive(r, v)))
                << "sky and emissive, vertex " << v << (single ? ", single rays" : "");
            lit += scene.accumulation[i].w > 0.0f;

            scene.accumulation[i] = Splat(0.0f);
            IndirectGroup(r, std::uint32_t(v));
            ASSERT_TRUE(SameBits(scene.accumulation[i], ReferenceIndirect(r, v)))
                << "indirect, vertex " << v << (single ? ", single rays" : "");
        }
        EXPECT_GT(lit, 100u) << "the sample is mostly lit";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, KernelReferenceTest,
                         ::testing::Values(KernelCase{LevelProfile::Rooms, 256},
                                           KernelCase{LevelProfile::Open, 300},
                                           KernelCase{LevelProfile::Small, 64},
                                           // More rays than the kernels walk in one run.
                                           KernelCase{LevelProfile::Small, 1100}));

} // namespace
