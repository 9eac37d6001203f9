#pragma once
// Small helpers shared by the kernels: the group size and its reductions, and the few vector
// operations the records' types do not have.

#include "scene/GpuTypes.h"

#include <cmath>
#include <cstdint>

// Threads of one group; every lighting kernel spreads its work over this many lanes.
inline constexpr std::uint32_t kGroupSize = 256;

inline float Clamp01(float x) {
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

inline float4 Splat(float s) {
    return {s, s, s, s};
}
inline float4 AddScalar(float4 a, float s) {
    return {a.x + s, a.y + s, a.z + s, a.w + s};
}

// Float to int conversion as the GPU does it: toward zero, saturating, NaN to 0.
inline std::int32_t TruncToInt(float f) {
    if (std::isnan(f)) {
        return 0;
    }
    if (f <= -2147483648.0f) {
        return INT32_MIN;
    }
    if (f >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<std::int32_t>(f);
}

// The group-shared reduction trees: strides 128, 64, ..., 1, lane t combining lane t + stride.
inline void ReduceSum(float4 (&shared)[kGroupSize]) {
    for (std::uint32_t stride = kGroupSize / 2; stride > 0; stride >>= 1) {
        for (std::uint32_t t = 0; t < stride; ++t) {
            shared[t] += shared[t + stride];
        }
    }
}

inline void ReduceProduct(float4 (&shared)[kGroupSize]) {
    for (std::uint32_t stride = kGroupSize / 2; stride > 0; stride >>= 1) {
        for (std::uint32_t t = 0; t < stride; ++t) {
            shared[t] *= shared[t + stride];
        }
    }
}
