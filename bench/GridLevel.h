#pragma once
// A generated level for benchmarks: a grid of box rooms joined by adjoins, with gaps (solid
// walls), glass between some rooms, sky over some, point lights, and the sun and sky lights.

#include "tests/kernels/LevelFixture.h"

#include <cstdint>

struct GridLevelShape {
    int columns = 34;
    int rows = 34;
    float roomSize = 4.0f;
    float roomHeight = 3.0f;
    int roomsPerLight = 4;
    float lightRange = 12.0f;
    std::int32_t rays = 256; // sky/emissive and indirect rays per vertex
};

fixture::BuiltLevel MakeGridLevel(const GridLevelShape& shape);
