#pragma once
// Rays per second of whole lighting passes (the kernels as the bake runs them, every step
// included) on sampled vertex blocks.

#include "SceneArrays.h"

#include <cstdint>
#include <string>
#include <vector>

struct PassRate {
    std::string name;
    std::uint64_t rays = 0;  // rays the pass traces on the sample (vertices for ambient)
    double seconds1 = 0.0;   // one thread
    double secondsAll = 0.0; // all cores
};

std::vector<PassRate> MeasurePasses(SceneArrays& scene, const std::vector<std::int32_t>& vertices);
