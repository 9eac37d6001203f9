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

bool LightMayReach(const SLight& light, float3 vertex) {
    if (light.nSectorIndex < 0 || (light.nFlags & kExcludedLights) != 0) {
        return false;
    }
    // The same operations as the range test of LightContribution.
    const float3 l = xyz(light.position) - vertex;
    return !(dot(l, l) >= light.range * light.range);
}

void PointLightGroup(const LightingResources& r, std::uint32_t groupIndex) {
    std::uint32_t vertex = groupIndex;
    if (r.aVertexList.data() != nullptr) {
        if (groupIndex >= r.aVertexList.size()) {
            return;
        }
        vertex = r.aVertexList[groupIndex];
    }
    SVertexData vd;
    if (vertex > std::uint32_t(INT32_MAX) ||
        !GetVertexData(r, vd, static_cast<std::int32_t>(vertex))) {
        return;
    }
    const SLevelInfo& info = *r.g_levelInfo;
    const bool physicalFalloff = (info.nBakeFlags & ELightBake_PhysicalFalloff) != 0;
    // Lights past the bound array read as zero lights, which never reach a vertex.
    const std::int64_t lightCount = std::min<std::int64_t>(info.nTotalLights, r.aLights.size());

    // The lights that reach the vertex, added in the order of their indices: a light that does
    // not reach it changes nothing, wherever it stands in the list, so a light edit changes only
    // the sums of the vertices within the light's reach.
    float4 sum = Splat(0.0f);
    const auto candidates = r.lightGrid ? r.lightGrid->Candidates(vd.vertex) : std::nullopt;
    if (candidates) {
        for (const std::uint32_t i : *candidates) {
            float4 k;
            if (i < lightCount && LightContribution(r, vd, r.aLights[i], physicalFalloff, k)) {
                sum += k;
            }
        }
    } else {
        for (std::int64_t i = 0; i < lightCount; ++i) {
            float4 k;
            if (LightContribution(r, vd, r.aLights[i], physicalFalloff, k)) {
                sum += k;
            }
        }
    }
    if (vertex < r.aVertexAccumulation.size()) {
        r.aVertexAccumulation[vertex] += sum;
    }
}
