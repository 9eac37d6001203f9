// A bake gives the same bits whatever the number of worker threads.
#include "BakeFixture.h"

#include <cstring>

namespace {

// A grid of rooms joined by doorways, the top storey open to the sky, with lights spread
// through the rooms and a sun with a sky light.
LevelBuilder RoomGrid(int nx, int ny, int nz) {
    LevelBuilder b;
    b.SetStyle({.material = "stone.mat"});
    const auto index = [&](int x, int y, int z) { return (z * ny + y) * nx + x; };
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                b.AddBox({10.0 * x, 10.0 * y, 8.0 * z},
                         {10.0 * x + 10, 10.0 * y + 10, 8.0 * z + 8});
            }
        }
    }
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                if (x + 1 < nx) {
                    b.AddDoorway(index(x, y, z), index(x + 1, y, z), 10.0 * y + 3, 8.0 * z,
                                 10.0 * y + 6, 8.0 * z + 5);
                }
                if (y + 1 < ny) {
                    b.AddDoorway(index(x, y, z), index(x, y + 1, z), 10.0 * x + 4, 8.0 * z,
                                 10.0 * x + 7, 8.0 * z + 5);
                }
                if (z + 1 == nz) {
                    b.SetSky(index(x, y, z), static_cast<int>(BoxFace::Ceiling));
                }
                if ((x + y + z) % 3 == 0) {
                    b.AddLight({.position = {10.0 * x + 5, 10.0 * y + 5, 8.0 * z + 4},
                                .color = {1.0f, 0.8f, 0.6f},
                                .range = 25});
                }
            }
        }
    }
    b.AddLight({.position = {30, 20, 100}, .flags = 0x2});
    b.AddLight({.position = {0, 0, 0}, .flags = 0x8});
    b.AddLight({.position = {0, 0, 0}, .color = {0.5f, 0.6f, 1.0f}, .flags = 0x4});
    return b;
}

std::vector<CornerLight> AllLight(const RefHost& host) {
    std::vector<CornerLight> out;
    for (const RefSector& sector : host.Level().sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            out.insert(out.end(), surface.light.begin(), surface.light.end());
        }
    }
    return out;
}

} // namespace

TEST_F(BakeTest, SameBitsWithOneWorkerAndWithAllCores) {
    BakeSettings s;
    s.sky_emissive_ray_count = 256;
    s.indirect_ray_count = 256;
    s.indirect_bounces = 2;
    std::vector<CornerLight> results[2];
    for (int run = 0; run < 2; ++run) {
        vc::SetWorkerThreads(run == 0 ? 1 : 0);
        LevelBuilder b = RoomGrid(10, 10, 2);
        Start(b);
        ASSERT_TRUE(baker->Bake(0, s));
        results[run] = AllLight(*host);
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(host->Level().sectors.size(), 200u);
    std::size_t lit = 0;
    for (std::size_t i = 0; i < results[0].size(); ++i) {
        ASSERT_EQ(std::memcmp(&results[0][i], &results[1][i], sizeof(CornerLight)), 0)
            << "vertex " << i;
        lit += results[0][i][0] > 0.0f;
    }
    EXPECT_GT(lit, results[0].size() / 2) << "the level is mostly lit";
}
