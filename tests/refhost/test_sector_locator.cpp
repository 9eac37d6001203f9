// FindSectorAtPoint looks only at the sectors whose boxes share the point's grid cell: it must
// answer exactly as testing every sector in order does, and follow changes to the level.
#include "RefhostTestSupport.h"
#include "applib/levelgen/LevelGen.h"
#include "refhost/geometry/SectorLocator.h"

#include <random>
#include <utility>
#include <vector>

namespace {

int FirstHolder(const RefLevel& level, const Vec3d& p) {
    for (std::size_t s = 0; s < level.sectors.size(); ++s) {
        if (SectorContains(level.sectors[s], p)) {
            return static_cast<int>(s);
        }
    }
    return -1;
}

// Points that the tolerance or the sector order decides: corners shared by several sectors,
// moved a hair inside (5e-7) and outside (2e-6) of the 1e-6 tolerance; the middle of each
// sector's box; random points over the level and beyond it.
std::vector<Vec3d> ProbePoints(const RefLevel& level) {
    std::vector<Vec3d> points;
    Vec3d lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (const RefSector& sector : level.sectors) {
        Vec3d a, b;
        if (!SectorBounds(sector, a, b)) {
            continue;
        }
        points.push_back((a + b) * 0.5);
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
        for (std::size_t k = 0; k < sector.vertices.size(); k += 3) {
            const Vec3d c = sector.vertices[k];
            points.push_back(c);
            points.push_back(c + Vec3d{5e-7, 5e-7, 5e-7});
            points.push_back(c - Vec3d{5e-7, 5e-7, 5e-7});
            for (const Vec3d step : {Vec3d{2e-6, 0, 0}, Vec3d{0, 2e-6, 0}, Vec3d{0, 0, 2e-6}}) {
                points.push_back(c + step);
                points.push_back(c - step);
            }
        }
    }
    std::mt19937 random(7);
    const Vec3d margin = (hi - lo) * 0.1;
    std::uniform_real_distribution<double> x(lo.x - margin.x, hi.x + margin.x);
    std::uniform_real_distribution<double> y(lo.y - margin.y, hi.y + margin.y);
    std::uniform_real_distribution<double> z(lo.z - margin.z, hi.z + margin.z);
    for (int i = 0; i < 2000; ++i) {
        points.push_back({x(random), y(random), z(random)});
    }
    return points;
}

void ExpectSameAsTestingEverySector(RefHost& host, const std::vector<Vec3d>& points) {
    const RefLevel& level = std::as_const(host).Level();
    std::size_t held = 0, differ = 0;
    for (const Vec3d& p : points) {
        const int expected = FirstHolder(level, p);
        const int found = host.FindSectorAtPoint(p.x, p.y, p.z);
        held += expected >= 0;
        if (found != expected && ++differ <= 5) {
            ADD_FAILURE() << "(" << p.x << ", " << p.y << ", " << p.z << "): found " << found
                          << ", first holder " << expected;
        }
    }
    EXPECT_EQ(differ, 0u);
    // Most probes lie in some sector, or the comparison would say little.
    EXPECT_GT(held, points.size() / 2);
}

class SectorLocatorTest : public ::testing::TestWithParam<LevelProfile> {};

TEST_P(SectorLocatorTest, SameAnswersAsTestingEverySectorBeforeAndAfterSplits) {
    LevelBuilder builder = GenerateLevel(ProfileParams(GetParam(), 90, 3));
    RefHost host(builder.Take());
    const std::vector<Vec3d> points = ProbePoints(std::as_const(host).Level());
    ExpectSameAsTestingEverySector(host, points);

    // Cut surfaces of a few sectors (adjoins cut their mirror too); the grid is kept.
    int splits = 0;
    const int sectors = host.GetSectorCount();
    for (int s = 0; s < sectors; s += 7) {
        for (int f = 0; f < host.GetSurfaceCount(s); f += 3) {
            double box[6];
            host.GetSectorBounds(s, box);
            const double normal[3] = {1, 0, 0};
            splits += host.SplitSurface(s, f, normal, (box[0] + box[3]) / 2, 0, 0) >= 0;
        }
    }
    EXPECT_GT(splits, 0);
    ExpectSameAsTestingEverySector(host, points);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SectorLocatorTest,
                         ::testing::Values(LevelProfile::Rooms, LevelProfile::Open,
                                           LevelProfile::Small),
                         [](const auto& p) { return std::string(ProfileName(p.param)); });

TEST(SectorLocator, FollowsChangesToTheLevel) {
    RefHost host(MakeTwoRooms().level);
    ASSERT_EQ(host.FindSectorAtPoint(2, 2, 1.5), 0);

    // Corners moved through the level itself.
    host.StartUndo(u"move");
    host.AddUndoSector(0, 0, 2);
    for (Vec3d& v : host.Level().sectors[0].vertices) {
        v.x += 100;
    }
    EXPECT_EQ(host.FindSectorAtPoint(2, 2, 1.5), -1);
    EXPECT_EQ(host.FindSectorAtPoint(102, 2, 1.5), 0);

    // Undone.
    ASSERT_TRUE(host.Undo());
    EXPECT_EQ(host.FindSectorAtPoint(2, 2, 1.5), 0);
    EXPECT_EQ(host.FindSectorAtPoint(102, 2, 1.5), -1);

    // A sector added, and a whole new level.
    RefLevel moved = MakeTwoRooms().level;
    host.Level().sectors.push_back(moved.sectors[1]);
    for (Vec3d& v : host.Level().sectors[2].vertices) {
        v.z += 50;
    }
    EXPECT_EQ(host.FindSectorAtPoint(6, 2, 51), 2);
    host.SetLevel(RefLevel{});
    EXPECT_EQ(host.FindSectorAtPoint(2, 2, 1.5), -1);
    host.SetLevel(std::move(moved));
    EXPECT_EQ(host.FindSectorAtPoint(6, 2, 1.5), 1);
}

// Two cubes side by side, the right one first: the grid has two cells along x and their border is
// the shared face, so a point a hair left of it lies in the left cell yet, within the tolerance,
// in the first sector, the right cube.
TEST(SectorLocator, ABoxWidenedByTheToleranceReachesTheNextCell) {
    LevelBuilder builder;
    const int right = builder.AddBox({4, 0, 0}, {8, 8, 8});
    const int left = builder.AddBox({0, 0, 0}, {4, 8, 8});
    RefHost host(builder.Take());
    EXPECT_EQ(host.FindSectorAtPoint(4 - 5e-7, 4, 4), right);
    EXPECT_EQ(host.FindSectorAtPoint(4 - 2e-6, 4, 4), left);
    EXPECT_EQ(host.FindSectorAtPoint(4 + 5e-7, 4, 4), right);
}

// Levels the grid does not suit: many sectors over the same space, and an extent too large for a
// double. The answers stay those of testing every sector in order.
TEST(SectorLocator, OverlappingOrHugeSectorsStillGiveTheFirstHolder) {
    LevelBuilder overlapping;
    for (int i = 0; i < 200; ++i) {
        overlapping.AddBox({0, 0, 0}, {10 + 0.01 * i, 10, 10});
    }
    LevelBuilder huge;
    huge.AddBox({0, 0, 0}, {4, 4, 4});
    huge.AddBox({-1e308, -1e308, -1e308}, {1e308, 1e308, 1e308});
    for (LevelBuilder* builder : {&overlapping, &huge}) {
        RefHost host(builder->Take());
        for (const Vec3d& p : {Vec3d{5, 5, 5}, Vec3d{10.5, 5, 5}, Vec3d{2, 2, 2}, Vec3d{1e6, 0, 0},
                               Vec3d{-20, 5, 5}}) {
            EXPECT_EQ(host.FindSectorAtPoint(p.x, p.y, p.z),
                      FirstHolder(std::as_const(host).Level(), p))
                << p.x << ", " << p.y << ", " << p.z;
        }
    }
}

TEST(SectorLocator, SectorsWithoutSurfacesOrCornersHoldNothing) {
    RefLevel level = MakeTwoRooms().level;
    level.sectors[0].surfaces.clear();
    level.sectors[1].vertices.clear();
    level.sectors[1].surfaces.clear();
    RefHost host(std::move(level));
    EXPECT_EQ(host.FindSectorAtPoint(2, 2, 1.5), -1);
    EXPECT_EQ(host.FindSectorAtPoint(6, 2, 1.5), -1);
}

} // namespace
