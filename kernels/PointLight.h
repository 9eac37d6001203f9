#pragma once
// Direct light of the ordinary lights (not sun, sky or ambient). One group per vertex; the lights
// that reach it are added in the order of their indices.

#include "kernels/KernelResources.h"

#include <cstdint>

// Runs the whole group for vertex groupIndex (or aVertexList[groupIndex] when the list is bound),
// adding to aVertexAccumulation.
void PointLightGroup(const LightingResources& r, std::uint32_t groupIndex);

// False when the light adds nothing to a vertex at `vertex` whatever else holds (it is not a
// point light, or the vertex lies beyond its range): the kernel's own tests, in its arithmetic.
bool LightMayReach(const SLight& light, float3 vertex);
