#pragma once
// Light from sky surfaces (coloured by the sky light) and emissive surfaces, gathered with a
// fixed set of cosine-weighted rays. One group per vertex; lane t casts rays t, t + 256, ...; the
// average over all rays is added to aVertexAccumulation.

#include "kernels/KernelResources.h"

#include <cstdint>

void SkyEmissiveGroup(const LightingResources& r, std::uint32_t groupIndex);
