#pragma once
// Four lanes of plain IEEE single-precision operations (GCC and Clang vector extensions). Each
// lane rounds exactly as the same scalar code does: no fused operations (contraction is off for
// the whole build), and the square root is the correctly rounded one.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Marks the AVX2 build of a hot function that is built twice, for AVX2 and for the baseline
// instruction set; UseAvx2Build picks one. The AVX2 build only encodes the same lane operations
// more compactly (three-operand forms, fewer register copies): no FMA is enabled and contraction
// is off, so both give the same bits.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define LANES_AVX2_BUILD [[gnu::target("avx2")]]
#define LANES_HAS_AVX2_BUILD 1
#else
#define LANES_AVX2_BUILD
#define LANES_HAS_AVX2_BUILD 0
#endif

namespace lanes {

using Lanes = float __attribute__((vector_size(16)));
using Mask = std::int32_t __attribute__((vector_size(16)));

inline Lanes Load(const float* values) {
    Lanes v;
    __builtin_memcpy(&v, values, sizeof v);
    return v;
}

inline void Store(float* out, Lanes v) {
    __builtin_memcpy(out, &v, sizeof v);
}

inline Lanes Splat4(float s) {
    return Lanes{s, s, s, s};
}

// Bit i set when lane i of the mask is set.
inline unsigned Bits(Mask m) {
#if defined(__SSE2__)
    return unsigned(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
#else
    return unsigned(m[0] & 1) | unsigned(m[1] & 2) | unsigned(m[2] & 4) | unsigned(m[3] & 8);
#endif
}

// ~a & b lane by lane, as one instruction: written as a vector expression the compiler may pick a
// blend with zero instead.
inline Mask AndNot(Mask a, Mask b) {
#if defined(__SSE2__)
    return reinterpret_cast<Mask>(
        _mm_andnot_si128(reinterpret_cast<__m128i>(a), reinterpret_cast<__m128i>(b)));
#else
    return ~a & b;
#endif
}

// |v| lane by lane: the sign bit cleared, so a NaN stays a NaN.
inline Lanes Abs(Lanes v) {
    const Mask magnitude = Mask{} + 0x7FFFFFFF;
    return reinterpret_cast<Lanes>(reinterpret_cast<Mask>(v) & magnitude);
}

inline Lanes Sqrt(Lanes v) {
#if defined(__SSE2__)
    return reinterpret_cast<Lanes>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Whether the AVX2 builds run: when the CPU has AVX2, unless the environment variable
// VELTRANE_CPU is "baseline" (so that one machine can check that both builds give the same
// light).
inline bool UseAvx2Build() {
#if LANES_HAS_AVX2_BUILD
    const char* forced = std::getenv("VELTRANE_CPU");
    if (forced != nullptr && std::string_view(forced) == "baseline") {
        return false;
    }
    __builtin_cpu_init(); // may run before the C runtime's own initialisers
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

} // namespace lanes
