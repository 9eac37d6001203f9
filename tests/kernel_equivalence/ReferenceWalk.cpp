#include "ReferenceWalk.h"

#include "kernels/KernelMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

float3 Corner(const LightingResources& r, const SSurface& s, std::uint32_t i) {
    return xyz(r.aVertices[s.nFirstVertex + i % s.nNumVertices].position);
}

// The crossing at t relative to the surface's first corner, against every edge: how far it lies
// outside the farthest one (negative inside), and whether every edge holds it.
struct PolygonTest {
    bool holds = true;
    float outside = -std::numeric_limits<float>::infinity();
};

PolygonTest TestEdges(const LightingResources& r, const SSurface& s, float3 o, float3 d, float t) {
    const float3 n = xyz(s.normal);
    const float3 p0 = Corner(r, s, 0);
    const float3 h = (o - p0) + d * t;
    PolygonTest test;
    for (std::uint32_t i = 0; i < s.nNumVertices; ++i) {
        const float3 a = Corner(r, s, i);
        const float3 in = cross(n, Corner(r, s, i + 1) - a);
        const float len = length(in);
        const float3 inward = len > 0.0f ? in / len : make_float3(0, 0, 0);
        const float e = dot(inward, h - (a - p0));
        test.holds = test.holds && !(e < -1e-4f);
        test.outside = std::max(test.outside, -e);
    }
    return test;
}

// Where the segment leaves the sector through surface i: false when it does not leave through
// that plane; otherwise t, and whether the segment lies in the plane.
bool CrossesPlane(const LightingResources& r, const SSurface& s, float3 o, float3 d, float3 inward,
                  float entered, float& t, bool& inPlane) {
    if (static_cast<std::int32_t>(s.nNumVertices) <= 0) {
        return false;
    }
    const float3 n = xyz(s.normal);
    const float nd = dot(n, d);
    if (!(nd < 0.0f)) {
        return false;
    }
    const float ds = dot(n, o - Corner(r, s, 0));
    const float de = ds + nd;
    if (!(de <= 1e-5f)) {
        return false;
    }
    inPlane = std::fabs(ds) <= 1e-5f && std::fabs(de) <= 1e-5f;
    if (inPlane) {
        t = entered;
        return !(dot(n, inward) > 0.0f); // along the plane, inside: not crossed
    }
    t = std::max(ds / -nd, entered);
    return t < std::numeric_limits<float>::infinity();
}

// The exit: the first surface in the sector's order whose polygon holds its crossing, else the
// nearest within 1e-3.
bool Exit(const LightingResources& r, const SSector& sector, float3 o, float3 d, float3 inward,
          float entered, std::uint32_t& surface, float& at) {
    bool found = false;
    float nearest = 1e-3f;
    for (std::uint32_t i = sector.nFirstSurface; i < sector.nFirstSurface + sector.nNumSurfaces;
         ++i) {
        float t = 0;
        bool inPlane = false;
        if (!CrossesPlane(r, r.aSurfaces[i], o, d, inward, entered, t, inPlane)) {
            continue;
        }
        const PolygonTest test = inPlane ? PolygonTest{} : TestEdges(r, r.aSurfaces[i], o, d, t);
        if (test.holds) {
            surface = i;
            at = t;
            return true;
        }
        if (test.outside <= nearest && (!found || test.outside < nearest)) {
            surface = i;
            at = t;
            nearest = test.outside;
            found = true;
        }
    }
    return found;
}

} // namespace

float4 ReferenceInterpolateSurfaceLight(const LightingResources& r, std::int32_t surface,
                                        float3 p) {
    const SSurface& s = r.aSurfaces[surface];
    const std::uint32_t count = s.nNumVertices;
    if (r.aVertexColors.data() == nullptr || count == 0) {
        return Splat(0.0f);
    }
    const auto color = [&](std::uint32_t k) { return r.aVertexColors[s.nFirstVertex + k % count]; };
    const auto distance = [&](std::uint32_t k) { return length(Corner(r, s, k) - p); };
    const auto direction = [&](std::uint32_t k) { return (Corner(r, s, k) - p) / distance(k); };
    for (std::uint32_t k = 0; k < count; ++k) {
        if (distance(k) < 1e-6f) {
            return color(k);
        }
    }
    const auto sine = [&](std::uint32_t k) {
        return length(cross(direction(k), direction(k + 1)));
    };
    const auto cosine = [&](std::uint32_t k) { return dot(direction(k), direction(k + 1)); };
    for (std::uint32_t k = 0; k < count; ++k) {
        if (cosine(k) < 0.0f && sine(k) <= 1e-6f) {
            const float a = distance(k), b = distance(k + 1);
            return (color(k) * b + color(k + 1) * a) / (a + b);
        }
    }
    // tan of half the angle edge (k, k + 1) subtends.
    const auto tanHalf = [&](std::uint32_t k) {
        const float c = cosine(k);
        return c >= 0.0f ? sine(k) / (1.0f + c) : (1.0f - c) / sine(k);
    };
    float4 sum = Splat(0.0f);
    float weightSum = 0.0f;
    for (std::uint32_t k = 0; k < count; ++k) {
        const float weight = (tanHalf(k + count - 1) + tanHalf(k)) / distance(k);
        sum += color(k) * weight;
        weightSum += weight;
    }
    if (weightSum < 1e-5f) {
        return Splat(0.0f);
    }
    return sum / weightSum;
}

bool ReferenceTraceSegment(const LightingResources& r, SRayPayload& payload, std::int32_t sector,
                           float3 origin, float3 delta, float3 inward, bool gatherReflection) {
    std::int32_t recurse = 0;
    std::int32_t current = sector;
    std::int32_t previous = -1;
    float entered = 0.0f;
    payload.nHitSurfaceIndex = -1;
    payload.hitPos = origin;
    payload.attenuation = Splat(1.0f);
    while (current >= 0 && current != previous && recurse < kMaxRecursion) {
        std::uint32_t surface = 0;
        float t = 0;
        if (!Exit(r, r.aSectors[current], origin, delta, inward, entered, surface, t)) {
            return false;
        }
        const float3 hit = origin + delta * t;
        const auto hitSurface = static_cast<std::int32_t>(surface);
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
            entered = t;
        }
    }
    return payload.nHitSurfaceIndex >= 0;
}
