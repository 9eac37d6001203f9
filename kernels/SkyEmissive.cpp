#include "kernels/SkyEmissive.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"

namespace {

// Rays into a ceiling sky rising less than this much per unit length are dimmed.
constexpr float kCeilingRiseScale = 100.0f;

struct SkyParams {
    std::uint32_t bakeFlags;
    float4 skyColor;
};

// What one ray brings back (radiance times transmission); false when the walk is not stopped.
bool RayRadiance(const LightingResources& r, const SVertexData& vd, const SkyParams& params,
                 float3 d, float4& light) {
    SRayPayload payload{};
    if (!TraceRay(r, payload, vd.nSectorIndex, vd.vertex + d * kRayBias,
                  vd.vertex + d * kSkyDistance)) {
        return false;
    }
    const SSurface& hit = Fetch(r.aSurfaces, r.nSurfaces, std::uint32_t(payload.nHitSurfaceIndex));
    float4 attenuation = payload.attenuation;
    float4 radiance = Splat(0.0f);
    if ((hit.nFlags & EGpuSurface_IsSky) != 0 && (params.bakeFlags & ELightBake_Sky) != 0) {
        radiance = params.skyColor;
        if ((params.bakeFlags & ELightBake_SkyColorFromMaterial) != 0) {
            radiance *= hit.albedo;
        }
        if ((hit.nFlags & EGpuSurface_IsCeilingSky) != 0) {
            attenuation *= Clamp01(d.z * kCeilingRiseScale);
        }
    } else if ((hit.nFlags & EGpuSurface_IsVisible) != 0 &&
               (params.bakeFlags & ELightBake_Emissive) != 0) {
        radiance = hit.emissive;
    }
    light = radiance * attenuation;
    return true;
}

} // namespace

void SkyEmissiveGroup(const LightingResources& r, std::uint32_t groupIndex) {
    SVertexData vd;
    if (!GetVertexData(r, vd, static_cast<std::int32_t>(groupIndex))) {
        return;
    }
    const SLevelInfo& info = *r.g_levelInfo;
    const std::int32_t rayCount = info.nSkyEmissiveRays;
    if (rayCount <= 0) {
        return; // no rays: nothing to average
    }
    SkyParams params{info.nBakeFlags, Splat(0.0f)};
    if ((params.bakeFlags & ELightBake_Sky) != 0 && info.nSkyLightIndex >= 0 &&
        std::uint32_t(info.nSkyLightIndex) < r.nLights) {
        params.skyColor = r.aLights[info.nSkyLightIndex].color;
    }
    const STangentFrame frame = GenerateTangentFrame(vd.normal);
    const auto m = static_cast<std::uint32_t>(rayCount);
    const float3* rays = CachedRaySet(m);

    float4 shared[kGroupSize];
    for (std::uint32_t t = 0; t < kGroupSize; ++t) {
        float4 sum = Splat(0.0f);
        for (std::uint32_t n = t; n < m; n += kGroupSize) {
            float4 light;
            if (RayRadiance(r, vd, params, ToWorld(frame, RayOfSet(rays, n, m)), light)) {
                sum += light;
            }
        }
        shared[t] = sum;
    }
    ReduceSum(shared);
    if (groupIndex < r.nVertexAccumulation) {
        r.aVertexAccumulation[groupIndex] += shared[0] / float(m);
    }
}
