#pragma once
// A plain sector walk kept beside the kernels' tuned one: every record is read afresh, every
// candidate surface gets the full crossing test, and nothing is precomputed. The kernels' walk
// must give the same bits.

#include "kernels/Baking.h"

bool ReferenceTraceRay(const LightingResources& r, SRayPayload& payload, std::int32_t sector,
                       float3 start, float3 end, bool gatherReflection);
