#pragma once
// Ambient lights multiply the light already accumulated at a vertex by their colour weighted by
// a linear distance falloff. One group per vertex; lane t takes lights t, t + 256, ...; the lanes'
// products meet in the group's reduction tree.

#include "kernels/KernelResources.h"

#include <cstdint>

// Runs the whole group for vertex groupIndex, multiplying aVertexAccumulation in place.
void BakeAmbientGroup(const LightingResources& r, std::uint32_t groupIndex);
