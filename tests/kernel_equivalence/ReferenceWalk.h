#pragma once
// A plain sector walk kept beside the kernels' tuned one: every record is read afresh, every plane
// the segment leaves through is sorted by where it does, each polygon is tested in that order
// until one holds the crossing, and nothing is precomputed or shared between corners. The
// kernels' walk and interpolation must give the same bits.

#include "kernels/Baking.h"

// Mean-value interpolation of aVertexColors, every corner's terms computed afresh.
float4 ReferenceInterpolateSurfaceLight(const LightingResources& r, std::int32_t surface, float3 p);

// The segment from origin to origin + delta, with the way into the start sector (see
// TraceSegment).
bool ReferenceTraceSegment(const LightingResources& r, SRayPayload& payload, std::int32_t sector,
                           float3 origin, float3 delta, float3 inward, bool gatherReflection);
