#pragma once
// One bounce of indirect light: cosine-weighted rays gather the light that the surfaces they hit
// (and the visible adjoins they cross) reflect from the previous bounce. One group per vertex;
// lane t casts rays t, t + 256, .... The average is written to aVertexColorsWrite and added to
// aVertexAccumulation.

#include "kernels/KernelResources.h"

#include <cstdint>

void IndirectGroup(const LightingResources& r, std::uint32_t groupIndex);
