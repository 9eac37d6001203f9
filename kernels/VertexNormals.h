#pragma once
// Smoothed vertex normals: each vertex's surface normal plus the normals of its neighbours whose
// surfaces lie within the smoothing angle, in fixed point (1024 per unit). One thread per vertex.

#include "kernels/KernelResources.h"

#include <cstdint>

// Runs the 256 threads of one group: vertices groupIndex * 256 to groupIndex * 256 + 255.
void VertexNormalsGroup(const NormalsResources& r, std::uint32_t groupIndex);
