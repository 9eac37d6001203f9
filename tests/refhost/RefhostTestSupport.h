#pragma once
// Fixtures shared by the reference host tests: small hand-built levels, a scratch project
// folder, and whole-level consistency checks.

#include "refhost/builder/LevelBuilder.h"
#include "refhost/geometry/LevelEdit.h"
#include "refhost/geometry/PolygonGeometry.h"
#include "refhost/host/RefHost.h"
#include "refhost/levelfile/LevelCheck.h"
#include "refhost/levelfile/LevelFile.h"
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

// Two 4 x 4 x 3 rooms side by side along x (sector 0 at x 0..4, sector 1 at x 4..8), joined
// by a doorway 1 wide and 2 high at y 1..2 from the floor.
struct TwoRooms {
    RefLevel level;
    Opening door;
};

inline TwoRooms MakeTwoRooms() {
    LevelBuilder builder;
    builder.SetStyle({.material = "stone.mat"});
    const int a = builder.AddBox({0, 0, 0}, {4, 4, 3});
    const int b = builder.AddBox({4, 0, 0}, {8, 4, 3});
    TwoRooms rooms;
    rooms.door = builder.AddDoorway(a, b, 1, 0, 2, 2);
    rooms.level = builder.Take();
    return rooms;
}

// Every error and warning of the level, and every crack, as test failures.
inline void ExpectSoundLevel(const RefLevel& level) {
    for (const LevelIssue& issue : CheckLevel(level)) {
        ADD_FAILURE() << (issue.error ? "error " : "warning ") << issue.Text();
    }
    for (std::size_t s = 0; s < level.sectors.size(); ++s) {
        EXPECT_EQ(CountOpenEdges(level.sectors[s]), 0) << "sector " << s << " has cracks";
        for (std::size_t f = 0; f < level.sectors[s].surfaces.size(); ++f) {
            if (level.sectors[s].surfaces[f].HasAdjoin()) {
                EXPECT_TRUE(IsMutualAdjoin(level, static_cast<int>(s), static_cast<int>(f)))
                    << "sector " << s << " surface " << f;
            }
        }
    }
}

inline std::vector<Vec3d> PolygonOf(const RefLevel& level, int sector, int surface) {
    const RefSector& owner = level.sectors.at(static_cast<std::size_t>(sector));
    return SurfacePoints(owner, owner.surfaces.at(static_cast<std::size_t>(surface)));
}

inline double PolygonArea(const std::vector<Vec3d>& polygon) {
    return Length(NewellNormal(polygon)) * 0.5;
}
