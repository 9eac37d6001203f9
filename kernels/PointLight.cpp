#include "kernels/PointLight.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/LightGrid.h"

#include <algorithm>

namespace {

constexpr std::uint32_t kExcludedLights = ELight_Sun | ELight_Sky | ELight_Ambient;
constexpr float kMinSquaredDistance = 0.001f; // caps the inverse-square term at 1000

// The light one point light brings to the vertex; false when it does not reach it.
bool LightContribution(const LightingResources& r, const SVertexData& vd, const SLight& light,
                       bool physicalFalloff, float4& k) {
    if (light.nSectorIndex < 0 || (light.nFlags & kExcludedLights) != 0) {
        return false;
    }
    if (!IsSectorVisible(r, light.nSectorIndex) || !IsLayerVisible(r, light.nLayerIndex)) {
        return false;
    }
    const float3 lightPos = xyz(light.position);
    const float3 l = lightPos - vd.vertex;
    const float ndotl = dot(l, vd.normal);
    if (ndotl <= 0.0f) {
        return false;
    }
    const float d2 = dot(l, l);
    if (d2 >= light.range * light.range) {
        return false;
    }
    float4 transmission;
    if ((light.nFlags & ELight_NotBlocked) != 0 || light.nSectorIndex == vd.nSectorIndex) {
        transmission = Splat(ndotl);
    } else {
        SRayPayload payload{};
        if (TraceSegment(r, payload, vd.nSectorIndex, vd.vertex, l,
                         SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex))) {
            return false; // blocked
        }
        transmission = payload.attenuation;
    }
    const float d = std::sqrt(d2);
    k = light.color * transmission;
    if (physicalFalloff) {
        const float edge = Clamp01(1.0f - d / light.range);
        k *= Clamp01(dot(l / d, vd.normal)) * (1.0f / std::max(d2, kMinSquaredDistance)) *
             (edge * edge);
    } else {
        const float linear = (light.range - d) / light.range;
        k *= linear * linear;
    }
    return true;
}

} // namespace

void PointLightGroup(const LightingResources& r, std::uint32_t groupIndex) {
    SVertexData vd;
    if (!GetVertexData(r, vd, static_cast<std::int32_t>(groupIndex))) {
        return;
    }
    const SLevelInfo& info = *r.g_levelInfo;
    const bool physicalFalloff = (info.nBakeFlags & ELightBake_PhysicalFalloff) != 0;
    // Lights past the bound array read as zero lights, which never reach a vertex.
    const std::int64_t lightCount = std::min<std::int64_t>(info.nTotalLights, r.aLights.size());

    float4 shared[kGroupSize];
    const auto candidates = r.lightGrid ? r.lightGrid->Candidates(vd.vertex) : std::nullopt;
    if (candidates) {
        // Only the lights that may reach the vertex, each added to its own lane in the same
        // order as below: the others would add nothing.
        std::fill(std::begin(shared), std::end(shared), Splat(0.0f));
        for (const std::uint32_t i : *candidates) {
            float4 k;
            if (i < lightCount && LightContribution(r, vd, r.aLights[i], physicalFalloff, k)) {
                shared[i % kGroupSize] += k;
            }
        }
    } else {
        for (std::uint32_t t = 0; t < kGroupSize; ++t) {
            float4 sum = Splat(0.0f);
            for (std::int64_t i = t; i < lightCount; i += kGroupSize) {
                float4 k;
                if (LightContribution(r, vd, r.aLights[i], physicalFalloff, k)) {
                    sum += k;
                }
            }
            shared[t] = sum;
        }
    }
    ReduceSum(shared);
    if (groupIndex < r.aVertexAccumulation.size()) {
        r.aVertexAccumulation[groupIndex] += shared[0];
    }
}
