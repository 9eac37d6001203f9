#pragma once
// Direct light of the ordinary lights (not sun, sky or ambient). One group per vertex; lane t
// takes lights t, t + 256, ...; the lanes' sums meet in the group's reduction tree.

#include "kernels/KernelResources.h"

#include <cstdint>

// Runs the whole group for vertex groupIndex, adding to aVertexAccumulation.
void PointLightGroup(const LightingResources& r, std::uint32_t groupIndex);
