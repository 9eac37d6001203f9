// A bake gives the same bits whatever the number of worker threads.
#include "BakeFixture.h"
#include "applib/levelgen/LevelGen.h"

#include <cstring>

TEST_F(BakeTest, SameBitsWithOneWorkerAndWithAllCores) {
    BakeSettings s;
    s.sky_emissive_ray_count = 256;
    s.indirect_ray_count = 256;
    s.indirect_bounces = 2;
    std::vector<CornerLight> results[2];
    for (int run = 0; run < 2; ++run) {
        vc::SetWorkerThreads(run == 0 ? 1 : 0);
        // Rooms joined by doorways, open walls and floor openings, sky over the top storey.
        LevelBuilder b = GenerateLevel(ProfileParams(LevelProfile::Open, 200, 5));
        Start(b);
        ASSERT_TRUE(baker->Bake(0, s));
        results[run] = AllCornerLight(host->Level());
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(host->Level().sectors.size(), 192u);
    std::size_t lit = 0;
    for (std::size_t i = 0; i < results[0].size(); ++i) {
        ASSERT_EQ(std::memcmp(&results[0][i], &results[1][i], sizeof(CornerLight)), 0)
            << "vertex " << i;
        lit += results[0][i][0] > 0.0f;
    }
    EXPECT_GT(lit, results[0].size() / 2) << "the level is mostly lit";
}
