#include "kernels/Indirect.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"

namespace {

// What one ray brings back; false when the walk is not stopped by a visible surface.
bool RayBounce(const LightingResources& r, const SVertexData& vd, float3 d, float4& light) {
    SRayPayload payload{};
    payload.reflection = Splat(0.0f);
    if (!TraceRay(r, payload, vd.nSectorIndex, vd.vertex + d * kRayBias,
                  vd.vertex + d * kSkyDistance, EReflection::Gather)) {
        return false;
    }
    const SSurface& hit = Fetch(r.aSurfaces, r.nSurfaces, std::uint32_t(payload.nHitSurfaceIndex));
    if ((hit.nFlags & EGpuSurface_IsVisible) == 0) {
        return false;
    }
    light = hit.albedo * InterpolateSurfaceLight(r, payload.nHitSurfaceIndex, payload.hitPos) *
                payload.attenuation +
            payload.reflection;
    return true;
}

} // namespace

void IndirectGroup(const LightingResources& r, std::uint32_t groupIndex) {
    SVertexData vd;
    if (!GetVertexData(r, vd, static_cast<std::int32_t>(groupIndex))) {
        return;
    }
    const std::int32_t rayCount = r.g_levelInfo->nIndirectRays;
    if (rayCount <= 0) {
        return; // no rays: nothing to average
    }
    const STangentFrame frame = GenerateTangentFrame(vd.normal);
    const auto m = static_cast<std::uint32_t>(rayCount);
    const float3* rays = CachedRaySet(m);

    float4 shared[kGroupSize];
    for (std::uint32_t t = 0; t < kGroupSize; ++t) {
        float4 sum = Splat(0.0f);
        for (std::uint32_t n = t; n < m; n += kGroupSize) {
            float4 light;
            if (RayBounce(r, vd, ToWorld(frame, RayOfSet(rays, n, m)), light)) {
                sum += light;
            }
        }
        shared[t] = sum;
    }
    ReduceSum(shared);
    const float4 bounce = shared[0] / float(m);
    if (groupIndex < r.nVertexColorsWrite) {
        r.aVertexColorsWrite[groupIndex] = bounce;
    }
    if (groupIndex < r.nVertexAccumulation) {
        r.aVertexAccumulation[groupIndex] += bounce;
    }
}
