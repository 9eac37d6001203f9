/*
 * Averages the light that a vertex receives over the ray directions of GenRay, once for sky and
 * emissive surfaces and once for light reflected by the surfaces hit. Both functions load the
 * vertex, build a tangent frame from its normal and give GroupAverage a callback that traces one
 * ray with ReferenceTraceSegment and returns its light. The order of the sums matters, because
 * floating-point addition rounds differently in another order.
 */
#include "ReferenceKernels.h"

#include "ReferenceWalk.h"
#include "kernels/KernelMath.h"

namespace {

// Lane t of a group sums rays t, t + 256, ...; the lanes meet in the reduction tree.
template <typename RayLight>
float4 GroupAverage(std::uint32_t m, RayLight rayLight) {
    float4 lanes[kGroupSize];
    for (std::uint32_t t = 0; t < kGroupSize; ++t) {
        lanes[t] = Splat(0.0f);
        // With 300 rays, lane 43 adds rays 43 and 299, while lane 44 adds only ray 44. Lanes
        // beyond the ray count stay zero.
        for (std::uint32_t n = t; n < m; n += kGroupSize) {
            lanes[t] += rayLight(GenRay(n, m));
        }
    }
    ReduceSum(lanes);
    return lanes[0] / float(m);
}

} // namespace

float4 ReferenceSkyEmissive(const LightingResources& r, std::int32_t vertex) {
    SVertexData vd;
    const SLevelInfo& info = *r.g_levelInfo;
    // A count of zero would divide by zero in the average, and a negative one would become huge
    // when cast to unsigned.
    if (!GetVertexData(r, vd, vertex) || info.nSkyEmissiveRays <= 0) {
        return Splat(0.0f);
    }
    const STangentFrame frame = GenerateTangentFrame(vd.normal);
    return GroupAverage(std::uint32_t(info.nSkyEmissiveRays), [&](float3 local) {
        const float3 d = ToWorld(frame, local);
        SRayPayload payload{};
        if (!ReferenceTraceSegment(r, payload, vd.nSectorIndex, vd.vertex, d * kSkyDistance,
                                   SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex),
                                   false)) {
            // A ray without a hit adds nothing but still counts in the divisor.
            return Splat(0.0f);
        }
        const SSurface& hit = r.aSurfaces[payload.nHitSurfaceIndex];
        float4 attenuation = payload.attenuation;
        float4 radiance = Splat(0.0f);
        if ((hit.nFlags & EGpuSurface_IsSky) != 0 && (info.nBakeFlags & ELightBake_Sky) != 0) {
            radiance = r.aLights[info.nSkyLightIndex].color;
            if ((info.nBakeFlags & ELightBake_SkyColorFromMaterial) != 0) {
                radiance *= hit.albedo;
            }
            if ((hit.nFlags & EGpuSurface_IsCeilingSky) != 0) {
                // Fades out rays near the horizon: d.z of 0.005 keeps half, 0.01 or more keeps
                // all, and a level or falling ray keeps nothing.
                attenuation *= Clamp01(d.z * 100.0f);
            }
        } else if ((hit.nFlags & EGpuSurface_IsVisible) != 0 &&
                   (info.nBakeFlags & ELightBake_Emissive) != 0) {
            radiance = hit.emissive;
        }
        return radiance * attenuation;
    });
}

float4 ReferenceIndirect(const LightingResources& r, std::int32_t vertex) {
    SVertexData vd;
    if (!GetVertexData(r, vd, vertex) || r.g_levelInfo->nIndirectRays <= 0) {
        return Splat(0.0f);
    }
    const STangentFrame frame = GenerateTangentFrame(vd.normal);
    return GroupAverage(std::uint32_t(r.g_levelInfo->nIndirectRays), [&](float3 local) {
        const float3 d = ToWorld(frame, local);
        SRayPayload payload{};
        // The trace resets the attenuation but only adds to the reflection, so that must start at
        // zero here.
        payload.reflection = Splat(0.0f);
        if (!ReferenceTraceSegment(r, payload, vd.nSectorIndex, vd.vertex, d * kSkyDistance,
                                   SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex),
                                   true)) {
            return Splat(0.0f);
        }
        const SSurface& hit = r.aSurfaces[payload.nHitSurfaceIndex];
        if ((hit.nFlags & EGpuSurface_IsVisible) == 0) {
            // This also drops any reflection gathered on the way.
            return Splat(0.0f);
        }
        // The reflection was attenuated surface by surface during the walk, so it is added outside
        // the product.
        return hit.albedo *
                   ReferenceInterpolateSurfaceLight(r, payload.nHitSurfaceIndex, payload.hitPos) *
                   payload.attenuation +
               payload.reflection;
    });
}
