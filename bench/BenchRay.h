#pragma once
// A ray of the bench: the kernel's segment and the sector it starts in.

#include "scene/GpuTypes.h"

#include <cstdint>

struct BenchRay {
    float3 start;
    float3 end;
    std::int32_t sector;
};
