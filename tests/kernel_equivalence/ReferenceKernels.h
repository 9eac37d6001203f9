#pragma once
// The sky and emissive and the indirect kernels written plainly over the reference walk: every
// ray direction from GenRay, every walk by ReferenceTraceRay, the lanes' sums in the group's
// reduction order. The kernels must add the same bits.

#include "kernels/KernelResources.h"

#include <cstdint>

// What each kernel adds to aVertexAccumulation for the vertex (zero when it is not lit).
float4 ReferenceSkyEmissive(const LightingResources& r, std::int32_t vertex);
float4 ReferenceIndirect(const LightingResources& r, std::int32_t vertex);
