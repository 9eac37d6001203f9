/*
 * Gathers sky and emissive light at one vertex by tracing a shared ray set in batches from it.
 * Each ray that stops on a surface is turned into radiance by RayRadiance and summed into one of
 * kGroupSize lanes; the lanes are then reduced to a total, and the mean is added to the vertex's
 * accumulated light.
 */
#include "kernels/SkyEmissive.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/RayBatch.h"

#include <algorithm>
#include <iterator>

namespace {

// Rays into a ceiling sky rising less than this much per unit length are dimmed.
constexpr float kCeilingRiseScale = 100.0f;

struct SkyParams {
    std::uint32_t bakeFlags;
    float4 skyColor;
};

// What a ray in direction `d` that the walk stopped brings back (radiance times transmission).
float4 RayRadiance(const LightingResources& r, const SkyParams& params, float3 d,
                   const SRayPayload& payload) {
    // The index is used unchecked, so callers may pass only the payload of a ray that stopped.
    const SSurface& hit = r.aSurfaces[std::uint32_t(payload.nHitSurfaceIndex)];
    float4 attenuation = payload.attenuation;
    float4 radiance = Splat(0.0f);
    // A sky surface met while sky baking is off falls through to the emissive test and can still
    // give its own light.
    if ((hit.nFlags & EGpuSurface_IsSky) != 0 && (params.bakeFlags & ELightBake_Sky) != 0) {
        radiance = params.skyColor;
        if ((params.bakeFlags & ELightBake_SkyColorFromMaterial) != 0) {
            radiance *= hit.albedo;
        }
        if ((hit.nFlags & EGpuSurface_IsCeilingSky) != 0) {
            // A rise of 0.005 gives a factor of 0.5, 0.01 or more gives 1, and a level or falling
            // ray gets nothing.
            attenuation *= Clamp01(d.z * kCeilingRiseScale);
        }
    } else if ((hit.nFlags & EGpuSurface_IsVisible) != 0 &&
               (params.bakeFlags & ELightBake_Emissive) != 0) {
        radiance = hit.emissive;
    }
    return radiance * attenuation;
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
    // Without a valid sky light the colour stays zero, so sky surfaces bring back black.
    SkyParams params{info.nBakeFlags, Splat(0.0f)};
    if ((params.bakeFlags & ELightBake_Sky) != 0 && info.nSkyLightIndex >= 0 &&
        std::uint32_t(info.nSkyLightIndex) < r.aLights.size()) {
        params.skyColor = r.aLights[info.nSkyLightIndex].color;
    }
    const STangentFrame frame = GenerateTangentFrame(vd.normal);
    const float3 inward = SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex);
    const auto m = static_cast<std::uint32_t>(rayCount);
    const float3* rays = CachedRaySet(m);
    const std::uint16_t* order = CachedRayOrder(m);

    // Lane t of the group sums rays t, t + kGroupSize, ... in that order, whichever batch they
    // are walked in.
    float4 shared[kGroupSize];
    std::fill(std::begin(shared), std::end(shared), Splat(0.0f));
    SVertexRays batch;
    for (std::uint32_t first = 0; first < m; first += kRayBatchSize) {
        const std::uint32_t count = std::min(kRayBatchSize, m - first);
        // RayRadiance reads only the hit surface and the attenuation, so light from adjoins
        // crossed on the way is skipped.
        batch.Trace(r, vd, inward, frame, rays, order, first, count, m, EReflection::Skip);
        for (std::uint32_t k = 0; k < count; ++k) {
            if (batch.stopped[k]) {
                shared[(first + k) % kGroupSize] +=
                    RayRadiance(r, params, batch.directions[k], batch.payloads[k]);
            }
        }
    }
    ReduceSum(shared);
    if (groupIndex < r.aVertexAccumulation.size()) {
        // The divisor counts rays that never stopped too; they contribute zero.
        r.aVertexAccumulation[groupIndex] += shared[0] / float(m);
    }
}
