#pragma once
// Generated levels for tests and benchmarks: a 3-D grid of box rooms with jittered sizes, joined
// through doorways, fully open walls and floor openings, the top storey open to a ceiling sky,
// point lights spread through the rooms, and the sun, anchor and sky lights. The same parameters
// and seed always give the same level.

#include "refhost/builder/LevelBuilder.h"

#include <cstdint>
#include <optional>
#include <string_view>

enum class LevelProfile { Rooms, Open, Small };

struct LevelGenParams {
    int columns = 10;             // rooms along x
    int rows = 10;                // rooms along y
    int storeys = 3;              // rooms along z
    double roomSize = 10.0;       // mean width and depth of a room
    double roomHeight = 6.0;      // mean height of a storey
    double jitter = 0.3;          // room sizes vary by up to this fraction either way
    double openWallShare = 0.1;   // walls that are fully open
    double solidWallShare = 0.05; // walls with no opening at all
    double floorOpeningShare = 0.25;
    int roomsPerLight = 3; // one point light in about every this many rooms
    std::uint64_t seed = 1;
};

// The parameters of a profile with its grid sized to about `sectors` rooms (three storeys).
LevelGenParams ProfileParams(LevelProfile profile, int sectors, std::uint64_t seed = 1);

std::string_view ProfileName(LevelProfile profile);
std::optional<LevelProfile> ParseProfile(std::string_view name);

// Builds the level; the sector of room (x, y, z) is (z * rows + y) * columns + x.
LevelBuilder GenerateLevel(const LevelGenParams& params);
