#pragma once
// A ray of the bench: the kernel's segment (its origin and the vector to its end), the sector it
// starts in and the way into that sector from the origin (see TraceSegment).

#include "scene/GpuTypes.h"

#include <cstdint>

struct BenchRay {
    float3 start;
    float3 delta;
    std::int32_t sector;
    float3 inward;
};
