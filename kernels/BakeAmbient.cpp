#include "kernels/BakeAmbient.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/LightGrid.h"

#include <algorithm>

namespace {

// The factor one light applies to the vertex; false when it does not reach it.
bool AmbientFactor(const LightingResources& r, const SVertexData& vd, const SLight& light,
                   float4& k) {
    if (light.nSectorIndex < 0 || (light.nFlags & (ELight_Sun | ELight_Sky)) != 0) {
        return false;
    }
    if ((light.nFlags & ELight_Ambient) == 0) {
        return false;
    }
    if (!IsSectorVisible(r, light.nSectorIndex) || !IsLayerVisible(r, light.nLayerIndex)) {
        return false;
    }
    const float3 lightPos = xyz(light.position);
    const float3 l = lightPos - vd.vertex;
    const float d2 = dot(l, l);
    if (d2 >= light.range * light.range) {
        return false;
    }
    const float d = std::sqrt(d2);
    float4 transmission = Splat(1.0f);
    if ((light.nFlags & ELight_NotBlocked) == 0 && light.nSectorIndex != vd.nSectorIndex) {
        SRayPayload payload{};
        if (TraceSegment(r, payload, vd.nSectorIndex, vd.vertex, l,
                         SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex))) {
            return false; // blocked
        }
        transmission = payload.attenuation;
    }
    const float linear = (light.range - d) / light.range;
    k = light.color * transmission * (linear * linear);
    return true;
}

} // namespace

void BakeAmbientGroup(const LightingResources& r, std::uint32_t groupIndex) {
    SVertexData vd;
    if (!GetVertexData(r, vd, static_cast<std::int32_t>(groupIndex))) {
        return;
    }
    // Lights past the bound array read as zero lights, which are not ambient.
    const std::int64_t lightCount =
        std::min<std::int64_t>(r.g_levelInfo->nTotalLights, r.aLights.size());

    float4 g_sharedAcc[kGroupSize];
    const auto candidates = r.lightGrid ? r.lightGrid->Candidates(vd.vertex) : std::nullopt;
    if (candidates) {
        // Only the lights that may reach the vertex, each applied in its own lane in the same
        // order as below: the others would apply nothing.
        std::fill(std::begin(g_sharedAcc), std::end(g_sharedAcc), Splat(1.0f));
        for (const std::uint32_t i : *candidates) {
            float4 k;
            if (i < lightCount && AmbientFactor(r, vd, r.aLights[i], k)) {
                g_sharedAcc[i % kGroupSize] *= k;
            }
        }
    } else {
        for (std::uint32_t t = 0; t < kGroupSize; ++t) {
            float4 product = Splat(1.0f);
            for (std::int64_t i = t; i < lightCount; i += kGroupSize) {
                float4 k;
                if (AmbientFactor(r, vd, r.aLights[i], k)) {
                    product *= k;
                }
            }
            g_sharedAcc[t] = product;
        }
    }
    ReduceProduct(g_sharedAcc);
    if (groupIndex < r.aVertexAccumulation.size()) {
        r.aVertexAccumulation[groupIndex] *= g_sharedAcc[0];
    }
}
