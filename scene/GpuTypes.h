#pragma once
// Vector types shared by the scene records and the kernels. Plain aggregates, 4-byte fields;
// arithmetic is single precision and evaluated in the order written (the build forbids
// contraction into fused multiply-add), so results are the same bits on every x86-64 machine.

#include <cmath>
#include <cstdint>

struct float3 {
    float x, y, z;
};

struct float4 {
    float x, y, z, w;
};

struct int4 {
    std::int32_t x, y, z, w;
};

struct uint2 {
    std::uint32_t x, y;
};

static_assert(sizeof(float3) == 12 && sizeof(float4) == 16 && sizeof(int4) == 16);
static_assert(sizeof(uint2) == 8);

inline float3 make_float3(float x, float y, float z) { return {x, y, z}; }
inline float3 xyz(const float4& v) { return {v.x, v.y, v.z}; }

inline float3 operator+(float3 a, float3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline float3 operator-(float3 a, float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float3 operator-(float3 a) { return {-a.x, -a.y, -a.z}; }
inline float3 operator*(float3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float3 operator*(float s, float3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline float3 operator/(float3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
inline float3& operator+=(float3& a, float3 b) { return a = a + b; }

inline float dot(float3 a, float3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float3 cross(float3 a, float3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(float3 a) { return std::sqrt(dot(a, a)); }
// Scales to unit length (the GPU's normalize: v * rsqrt(dot(v, v)), here as a true division).
inline float3 normalize(float3 a) { return a / length(a); }

inline float4 make_float4(float x, float y, float z, float w) { return {x, y, z, w}; }
inline float4 operator+(float4 a, float4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 operator-(float4 a, float4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 operator*(float4 a, float4 b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline float4 operator*(float4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline float4 operator*(float s, float4 a) { return {s * a.x, s * a.y, s * a.z, s * a.w}; }
inline float4 operator/(float4 a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
inline float4& operator+=(float4& a, float4 b) { return a = a + b; }
inline float4& operator*=(float4& a, float4 b) { return a = a * b; }
inline float4& operator*=(float4& a, float s) { return a = a * s; }
