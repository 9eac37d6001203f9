#pragma once
// Direct sunlight: a vertex facing the sun is lit when a 512-unit ray towards the sun ends on a
// sky surface. One thread per vertex; the first pass of a bake, so it sets rather than adds.

#include "kernels/KernelResources.h"

#include <cstdint>

// Runs the 256 threads of one group: vertices groupIndex * 256 to groupIndex * 256 + 255.
void SunGroup(const LightingResources& r, std::uint32_t groupIndex);
