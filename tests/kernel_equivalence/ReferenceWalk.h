#pragma once
// A plain sector walk kept beside the kernels' tuned one: every record is read afresh, every
// candidate surface gets the full crossing test, and nothing is precomputed or shared between
// corners. The kernels' walk and interpolation must give the same bits.

#include "kernels/Baking.h"

// Mean-value interpolation of aVertexColors, every corner's terms computed afresh.
float4 ReferenceInterpolateSurfaceLight(const LightingResources& r, std::int32_t surface, float3 p);

bool ReferenceTraceRay(const LightingResources& r, SRayPayload& payload, std::int32_t sector,
                       float3 start, float3 end, bool gatherReflection);
