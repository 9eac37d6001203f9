#include "ReferenceWalk.h"

#include "kernels/KernelMath.h"

#include <cmath>

namespace {

float3 Corner(const LightingResources& r, const SSurface& s, std::uint32_t i) {
    return xyz(r.aVertices[s.nFirstVertex + i].position);
}

bool InsideEdges(const LightingResources& r, const SSurface& s, float3 p) {
    const float3 n = xyz(s.normal);
    for (std::uint32_t i = 0; i < s.nNumVertices; ++i) {
        const float3 v1 = Corner(r, s, i);
        const float3 v2 = Corner(r, s, (i + 1) % s.nNumVertices);
        if (dot(cross(n, v2 - v1), p - v1) < -1e-4f) {
            return false;
        }
    }
    return true;
}

bool Crossed(const LightingResources& r, const SSurface& s, float3 start, float3 end, float3& hit) {
    hit = make_float3(0.0f, 0.0f, 0.0f);
    if (static_cast<std::int32_t>(s.nNumVertices) <= 0) {
        return false;
    }
    const float3 n = xyz(s.normal);
    const float3 p0 = Corner(r, s, 0);
    const float ds = dot(n, start - p0);
    const float de = dot(n, end - p0);
    if ((ds > 1e-5f && de > 1e-5f) || (ds < -1e-5f && de < -1e-5f)) {
        return false;
    }
    if (std::fabs(ds) <= 1e-5f && std::fabs(de) <= 1e-5f) {
        hit = start;
        return true;
    }
    const float t = ds / (ds - de);
    hit = start + (end - start) * t;
    return InsideEdges(r, s, hit);
}

} // namespace

float4 ReferenceInterpolateSurfaceLight(const LightingResources& r, std::int32_t surface,
                                        float3 p) {
    const SSurface& s = r.aSurfaces[surface];
    const std::uint32_t count = s.nNumVertices;
    if (r.aVertexColors.data() == nullptr) {
        return Splat(0.0f);
    }
    constexpr float kGuard = 1e-5f;
    float4 sum = Splat(0.0f);
    float weightSum = 0.0f;
    for (std::uint32_t k = 0; k < count; ++k) {
        float3 wPrev = Corner(r, s, (k + count - 1) % count) - p;
        float3 wCurr = Corner(r, s, k) - p;
        float3 wNext = Corner(r, s, (k + 1) % count) - p;
        const float lenPrev = length(wPrev) + kGuard;
        const float lenCurr = length(wCurr) + kGuard;
        const float lenNext = length(wNext) + kGuard;
        wPrev = wPrev / lenPrev;
        wCurr = wCurr / lenCurr;
        wNext = wNext / lenNext;
        const float tanHalfPrev = length(cross(wCurr, wPrev)) / (1.0f + dot(wCurr, wPrev) + kGuard);
        const float tanHalfNext = length(cross(wNext, wCurr)) / (1.0f + dot(wNext, wCurr) + kGuard);
        const float weight = (tanHalfPrev + tanHalfNext) / lenCurr;
        sum += r.aVertexColors[s.nFirstVertex + k] * weight;
        weightSum += weight;
    }
    if (weightSum < kGuard) {
        return Splat(0.0f);
    }
    return sum / weightSum;
}

bool ReferenceTraceRay(const LightingResources& r, SRayPayload& payload, std::int32_t sector,
                       float3 start, float3 end, bool gatherReflection) {
    std::int32_t recurse = 0;
    std::int32_t current = sector;
    std::int32_t previous = -1;
    payload.nHitSurfaceIndex = -1;
    payload.hitPos = start;
    payload.attenuation = Splat(1.0f);
    while (current >= 0 && current != previous && recurse < kMaxRecursion) {
        float3 hit = start;
        std::int32_t hitSurface = -1;
        const SSector& sec = r.aSectors[current];
        for (std::uint32_t i = sec.nFirstSurface; i < sec.nFirstSurface + sec.nNumSurfaces; ++i) {
            if (!(dot(xyz(r.aSurfaces[i].normal), end - start) < 0.0f)) {
                continue;
            }
            if (Crossed(r, r.aSurfaces[i], start, end, hit)) {
                hitSurface = static_cast<std::int32_t>(i);
                break;
            }
        }
        if (hitSurface < 0) {
            return false;
        }
        payload.nHitSurfaceIndex = hitSurface;
        payload.hitPos = hit;
        previous = current;
        const SSurface& s = r.aSurfaces[hitSurface];
        current = s.nAdjoinSector;
        if (current >= 0) {
            if ((s.nFlags & EGpuSurface_IsVisible) != 0) {
                const bool translucent = (s.nFlags & EGpuSurface_IsTranslucent) != 0;
                float4 albedo = s.albedo;
                float4 emissive = s.emissive;
                if (translucent) {
                    albedo *= kSurfaceAlpha;
                    emissive *= kSurfaceAlpha;
                }
                if (gatherReflection) {
                    const float4 light = ReferenceInterpolateSurfaceLight(r, hitSurface, hit);
                    payload.reflection += (albedo * light + emissive) * payload.attenuation;
                }
                if (translucent) {
                    payload.attenuation *= AddScalar(albedo, 1.0f - kSurfaceAlpha);
                }
            }
            ++recurse;
        }
    }
    return payload.nHitSurfaceIndex >= 0;
}
