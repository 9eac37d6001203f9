// Generated levels: sound, the same for the same seed, and shaped as their profile says.
#include "applib/levelgen/LevelGen.h"
#include "refhost/levelfile/LevelCheck.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

// Totals over a whole level, gathered by Count and compared with what the profile promises.
struct Census {
    int sectors = 0;
    int portals = 0;   // adjoin surfaces, each counted from both sides
    int openWalls = 0; // room walls that are one portal over the whole face
    // Level portals, which include ceilings: an opening between two storeys counts once from below
    // and once from above.
    int floorPortals = 0;
    int skySurfaces = 0;
    int lights = 0;
};

// Half the length of the summed cross products of neighbouring corners, with the last corner
// joined to the first. A unit square sums to (0, 0, 2) and gives 1. The polygon must be planar.
// Fewer than three corners give 0.
double PolygonArea(const std::vector<Vec3d>& p) {
    Vec3d sum{0, 0, 0};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec3d& a = p[i];
        const Vec3d& b = p[(i + 1) % p.size()];
        sum.x += a.y * b.z - a.z * b.y;
        sum.y += a.z * b.x - a.x * b.z;
        sum.z += a.x * b.y - a.y * b.x;
    }
    return 0.5 * std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
}

Census Count(const RefLevel& level) {
    Census c;
    c.sectors = int(level.sectors.size());
    c.lights = int(level.lights.size());
    for (const RefSector& sector : level.sectors) {
        // The sector's height range, starting inside out so that the first vertex sets both ends.
        double zLo = 1e30, zHi = -1e30;
        for (const Vec3d& v : sector.vertices) {
            zLo = std::min(zLo, v.z);
            zHi = std::max(zHi, v.z);
        }
        for (const RefSurface& s : sector.surfaces) {
            const auto polygon = SurfacePoints(sector, s);
            bool flat = true;
            for (const Vec3d& v : polygon) {
                // Comparing with the first corner is enough, since a polygon is level when no
                // corner departs from that height.
                flat = flat && std::fabs(v.z - polygon[0].z) < 1e-9;
            }
            // Counted before the adjoin test, because a sky surface without an adjoin would
            // otherwise be skipped.
            c.skySurfaces += (s.surfaceFlags & 0x400) != 0;
            if (!s.HasAdjoin()) {
                continue;
            }
            ++c.portals;
            // Level portals leave here, so they cannot be taken for walls below.
            if (flat) {
                ++c.floorPortals;
                continue;
            }
            // A wall portal as tall as the room is an open wall (doorways stand lower).
            double pLo = 1e30, pHi = -1e30;
            for (const Vec3d& v : polygon) {
                pLo = std::min(pLo, v.z);
                pHi = std::max(pHi, v.z);
            }
            // Adds 1 when the portal reaches both floor and ceiling. In a room from 0 to 3, a
            // portal from 0 to 3 counts and a doorway from 0 to 2 does not. The area test keeps
            // out collapsed polygons.
            c.openWalls += std::fabs(pLo - zLo) < 1e-9 && std::fabs(pHi - zHi) < 1e-9 &&
                           PolygonArea(polygon) > 0.0;
        }
    }
    return c;
}

// Writes vertex positions, adjoin sectors, corner counts and light positions as text. Levels that
// differ elsewhere, for example in surface flags, compare as equal.
std::string Serialize(const RefLevel& level) {
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so even a last-bit
    // difference shows in the text.
    out.precision(17);
    for (const RefSector& sector : level.sectors) {
        for (const Vec3d& v : sector.vertices) {
            out << v.x << ',' << v.y << ',' << v.z << ';';
        }
        for (const RefSurface& s : sector.surfaces) {
            out << '|' << s.adjoinSector << ':' << s.corners.size();
        }
        out << '\n';
    }
    for (const RefLight& l : level.lights) {
        out << l.position.x << ',' << l.position.y << ',' << l.position.z << '\n';
    }
    return out.str();
}

struct ProfileCase {
    LevelProfile profile;
    int sectors;
    double openShareLo, openShareHi; // expected share of open walls among walls
};

class ProfileTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileTest, SoundLevelShapedLikeItsProfile) {
    const ProfileCase& pc = GetParam();
    const LevelGenParams params = ProfileParams(pc.profile, pc.sectors, 7);
    LevelBuilder b = GenerateLevel(params);
    const RefLevel level = b.Take();

    for (const LevelIssue& issue : CheckLevel(level)) {
        ADD_FAILURE() << issue.Text();
    }
    for (std::size_t i = 0; i < level.sectors.size(); ++i) {
        EXPECT_EQ(CountOpenEdges(level.sectors[i]), 0) << "sector " << i;
    }

    const Census c = Count(level);
    // The grid need not hit the requested number exactly: for 300, anything from 270 to 330
    // passes.
    EXPECT_NEAR(c.sectors, pc.sectors, pc.sectors * 0.1);
    // Counts the walls between neighbouring rooms of a storey, without the outer ones. With 3
    // columns and 2 rows that is 2 * 2 + 3 * 1 = 7 per storey.
    const int walls =
        params.storeys * (params.rows * (params.columns - 1) + params.columns * (params.rows - 1));
    // Each open wall has a portal on both sides.
    const double openShare = double(c.openWalls) / 2.0 / walls;
    EXPECT_GE(openShare, pc.openShareLo);
    EXPECT_LE(openShare, pc.openShareHi);
    EXPECT_GT(c.floorPortals, 0);
    EXPECT_EQ(c.skySurfaces, params.columns * params.rows) << "one sky ceiling per top room";
    // The division is in whole numbers: 300 sectors need at least 51 lights.
    EXPECT_GT(c.lights, c.sectors / 6) << "lights spread through the rooms";
}

// Open and Small share one range, so the wall share does not tell them apart. Their difference in
// room size is tested separately below.
INSTANTIATE_TEST_SUITE_P(Profiles, ProfileTest,
                         ::testing::Values(ProfileCase{LevelProfile::Rooms, 300, 0.04, 0.18},
                                           ProfileCase{LevelProfile::Open, 300, 0.52, 0.68},
                                           ProfileCase{LevelProfile::Small, 300, 0.52, 0.68}));

TEST(LevelGen, SameSeedSameLevelOtherSeedOtherLevel) {
    // Builds from scratch on each call, so the second run with seed 3 would also expose state
    // carried over from the first.
    const auto make = [](std::uint64_t seed) {
        LevelBuilder b = GenerateLevel(ProfileParams(LevelProfile::Open, 100, seed));
        return Serialize(b.Take());
    };
    const std::string first = make(3);
    EXPECT_EQ(first, make(3));
    EXPECT_NE(first, make(4));
}

TEST(LevelGen, SmallRoomsAreSmallerThanRooms) {
    // Averages the extent along x over the level's sectors.
    const auto meanWidth = [](LevelProfile profile) {
        LevelBuilder b = GenerateLevel(ProfileParams(profile, 100, 5));
        const RefLevel level = b.Take();
        double sum = 0.0;
        for (const RefSector& s : level.sectors) {
            double lo = 1e30, hi = -1e30;
            for (const Vec3d& v : s.vertices) {
                lo = std::min(lo, v.x);
                hi = std::max(hi, v.x);
            }
            sum += hi - lo;
        }
        return sum / double(level.sectors.size());
    };
    EXPECT_LT(meanWidth(LevelProfile::Small), 0.5 * meanWidth(LevelProfile::Rooms));
}

TEST(LevelGen, ProfileNamesRoundTrip) {
    for (LevelProfile p : {LevelProfile::Rooms, LevelProfile::Open, LevelProfile::Small}) {
        // Stops the test before the optional is dereferenced, in case the name is not recognised.
        ASSERT_TRUE(ParseProfile(ProfileName(p)).has_value());
        EXPECT_EQ(*ParseProfile(ProfileName(p)), p);
    }
    EXPECT_FALSE(ParseProfile("hall").has_value());
}

} // namespace
