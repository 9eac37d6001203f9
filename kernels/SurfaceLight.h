#pragma once
// The parts of light interpolation that every implementation of it shares: what a point on a
// polygon's boundary gets, and the terms of the mean-value weights, so that the one-point, the
// four-corner and the eight-point versions give the same bits.

#include "kernels/KernelResources.h"
#include "scene/GpuTypes.h"

#include <cstdint>

// tan(angle / 2) from the sine and cosine of the angle an edge subtends at the point: the form
// that does not cancel for either kind of angle.
inline float TanHalfAngle(float sine, float cosine) {
    return cosine >= 0.0f ? sine / (1.0f + cosine) : (1.0f - cosine) / sine;
}

// (ca * rb + cb * ra) / (ra + rb): the light at a point of an edge between two corners at
// distances ra and rb.
inline float4 EdgeBlend(float4 ca, float4 cb, float ra, float rb) {
    return (ca * rb + cb * ra) / (ra + rb);
}

// The light at p when p is at a corner (within kCornerSnap; the first such corner) or on an edge
// (the first edge whose angle at p is within kOnEdgeSine of a straight one): true and `light`
// set; false elsewhere, where the mean-value weights apply. The surface has corners and colours.
bool InterpolateAtBoundary(const LightingResources& r, const SSurface& s, float3 p, float4& light);

// The weights with which InterpolateSurfaceLight's rule blends the surface's corners at p: one
// per corner, in the surface's order, written to `weights` (room for nNumVertices). False, with
// nothing written, when no corner gets any (the light there is zero).
bool SurfaceLightWeights(const LightingResources& r, const SSurface& s, float3 p, float* weights);
