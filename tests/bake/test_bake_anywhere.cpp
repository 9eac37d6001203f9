// A level bakes the same light wherever it lies: a grid of rooms joined by doorways, lit by point
// lights and their bounces, moved far from the origin, gives every corner the light it gets at
// the origin, up to what the rounding of the moved coordinates explains.
#include "BakeFixture.h"
#include "refhost/geometry/LevelEdit.h"
#include "tests/kernels/CaseName.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Three by three rooms of 5 x 4 x 3, each joined to its neighbours by a doorway, with a point
// light in three of them.
LevelBuilder RoomGrid() {
    LevelBuilder b;
    b.SetStyle({.material = "stone.mat"});
    int room[3][3];
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            room[x][y] = b.AddBox({5.0 * x, 4.0 * y, 0}, {5.0 * x + 5, 4.0 * y + 4, 3});
            if (x > 0) {
                b.AddDoorway(room[x - 1][y], room[x][y], 4.0 * y + 1.5, 0, 4.0 * y + 2.5, 2.2);
            }
            if (y > 0) {
                b.AddDoorway(room[x][y - 1], room[x][y], 5.0 * x + 2, 0, 5.0 * x + 3, 2.2);
            }
        }
    }
    for (const Vec3d at : {Vec3d{2.5, 2, 2.5}, Vec3d{12.5, 6, 2.5}, Vec3d{7.5, 10.5, 1.5}}) {
        b.AddLight({.position = at, .intensity = 2, .range = 12});
    }
    return b;
}

struct Placement {
    const char* what;
    Vec3d offset;
    double tolerance; // relative to the larger of the light and 0.001
};

class BakeAnywhere : public BakeTest, public ::testing::WithParamInterface<Placement> {
protected:
    std::vector<CornerLight> BakeAt(const Vec3d& offset) {
        BakeSettings s = NothingEnabled();
        s.bake_point_lights = 1;
        s.bake_indirect_light = 1;
        s.indirect_ray_count = 256;
        s.indirect_bounces = 2;
        s.normal_smoothing_angle = 35;
        LevelBuilder b = RoomGrid();
        MoveLevel(b.Level(), offset);
        Start(b);
        EXPECT_TRUE(baker->Bake(0, s));
        return AllCornerLight(host->Level());
    }
};

TEST_P(BakeAnywhere, EveryCornerGetsTheLightItGetsAtTheOrigin) {
    static const std::vector<CornerLight> atOrigin = BakeAt({0, 0, 0});
    const Placement p = GetParam();
    const std::vector<CornerLight> moved = BakeAt(p.offset);
    ASSERT_EQ(moved.size(), atOrigin.size());
    double worst = 0;
    std::size_t lit = 0;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        for (int c = 0; c < 4; ++c) {
            const double a = atOrigin[i][c], b = moved[i][c];
            worst = std::max(worst, std::fabs(a - b) / std::max(std::fabs(a), 0.001));
        }
        lit += atOrigin[i][0] > 0.01f;
    }
    EXPECT_LE(worst, p.tolerance) << p.what;
    EXPECT_GT(lit, moved.size() / 2); // most corners see some light
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, BakeAnywhere,
    ::testing::Values(Placement{"origin", {0, 0, 0}, 0.0}, Placement{"ten", {10, 10, 10}, 0.005},
                      Placement{"hundred", {100, 100, 100}, 0.005},
                      Placement{"thousand", {1000, 1000, 1000}, 0.005},
                      Placement{"ten thousand", {10000, 10000, 10000}, 0.02},
                      Placement{"ten thousand along x", {10000, 0, 0}, 0.02},
                      Placement{"ten thousand along y", {0, 10000, 0}, 0.02},
                      Placement{"ten thousand along z", {0, 0, 10000}, 0.02},
                      Placement{"ten along z", {0, 0, 10}, 0.005},
                      Placement{"no round number", {-7389.17, 2718.28, -1414.21}, 0.02}),
    CaseName());

} // namespace
