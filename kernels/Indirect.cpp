#include "kernels/Indirect.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/RayBatch.h"

#include <algorithm>
#include <iterator>

namespace {

// What a ray that the walk stopped brings back, given the light at its hit; false when the
// surface that stopped it is not visible.
bool RayBounce(const LightingResources& r, const SRayPayload& payload, float4 hitLight,
               float4& light) {
    const SSurface& hit = r.aSurfaces[std::uint32_t(payload.nHitSurfaceIndex)];
    if ((hit.nFlags & EGpuSurface_IsVisible) == 0) {
        return false;
    }
    light = hit.albedo * hitLight * payload.attenuation + payload.reflection;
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
    const float3 inward = SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex);
    const auto m = static_cast<std::uint32_t>(rayCount);
    const float3* rays = CachedRaySet(m);
    const std::uint16_t* order = CachedRayOrder(m);

    // Lane t of the group sums rays t, t + kGroupSize, ... in that order, whichever batch they
    // are walked in.
    float4 shared[kGroupSize];
    std::fill(std::begin(shared), std::end(shared), Splat(0.0f));
    SVertexRays batch;
    float4 hitLight[kRayBatchSize];
    for (std::uint32_t first = 0; first < m; first += kRayBatchSize) {
        const std::uint32_t count = std::min(kRayBatchSize, m - first);
        batch.Trace(r, vd, inward, frame, rays, order, first, count, m, EReflection::Gather);
        batch.InterpolateHitLight(r, hitLight);
        for (std::uint32_t k = 0; k < count; ++k) {
            float4 light;
            if (batch.stopped[k] && RayBounce(r, batch.payloads[k], hitLight[k], light)) {
                shared[(first + k) % kGroupSize] += light;
            }
        }
    }
    ReduceSum(shared);
    const float4 bounce = shared[0] / float(m);
    if (groupIndex < r.aVertexColorsWrite.size()) {
        r.aVertexColorsWrite[groupIndex] = bounce;
    }
    if (groupIndex < r.aVertexAccumulation.size()) {
        r.aVertexAccumulation[groupIndex] += bounce;
    }
}
