#pragma once
// Whole bakes through the baker on a reference host: time against vertex count, the speed-up
// from one worker thread to all cores, and the default bake with either walk.

#include <cstdint>
#include <vector>

struct BakeTiming {
    int sectors = 0;
    std::int32_t vertices = 0;
    double seconds = 0.0;
};

// One whole bake of a generated rooms level of about `sectors` rooms with `workers` worker
// threads (0: all cores); fixed ray counts.
BakeTiming TimeWholeBake(int sectors, int workers);

// One whole bake with the default settings on all cores of the generated rooms level of about
// `sectors` rooms that the ray table measures, each ray walked alone or a vertex's rays together.
BakeTiming TimeDefaultBake(int sectors, bool singleRayWalk);
