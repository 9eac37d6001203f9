/*
 * Computes direct sunlight for one group of vertices: the sun's direction is found once, then each
 * vertex facing it traces a single ray that way and stores the sun's colour scaled by the cosine
 * and the ray's attenuation.
 */
#include "kernels/Sun.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"

namespace {

bool IsLightIndex(const LightingResources& r, std::int32_t index) {
    return index >= 0 && std::uint32_t(index) < r.aLights.size();
}

} // namespace

void SunGroup(const LightingResources& r, std::uint32_t groupIndex) {
    const SLevelInfo& info = *r.g_levelInfo;
    // Without a sun there is nothing to do (the bake does not run this pass then).
    if (!IsLightIndex(r, info.nSunLightIndex)) {
        return;
    }
    const SLight& sun = r.aLights[info.nSunLightIndex];
    float3 toSun = xyz(sun.position);
    if (IsLightIndex(r, info.nAnchorLightIndex)) {
        // Only the direction matters: a sun at (0, 0, 10) with an anchor at (0, 0, 4) gives (0, 0,
        // 1).
        toSun = toSun - xyz(r.aLights[info.nAnchorLightIndex].position);
    }
    const float3 d = normalize(toSun);

    for (std::uint32_t t = 0; t < kGroupSize; ++t) {
        const std::uint64_t v64 = std::uint64_t(groupIndex) * kGroupSize + t;
        // Indices rise with t, so the rest of the group is out of range too; group 8388608 already
        // starts at 2^31.
        if (v64 > std::uint64_t(INT32_MAX)) {
            return;
        }
        SVertexData vd;
        if (!GetVertexData(r, vd, static_cast<std::int32_t>(v64))) {
            continue;
        }
        const float ndotl = dot(vd.normal, d);
        if (ndotl <= 0.0f) {
            continue;
        }
        SRayPayload payload{};
        const bool stopped =
            TraceSegment(r, payload, vd.nSectorIndex, vd.vertex, d * kSkyDistance,
                         SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex));
        // The surface index is read only once the ray is known to have stopped.
        const bool lit = stopped && (r.aSurfaces[std::uint32_t(payload.nHitSurfaceIndex)].nFlags &
                                     EGpuSurface_IsSky) != 0;
        if (v64 < r.aVertexAccumulation.size()) {
            r.aVertexAccumulation[v64] =
                lit ? payload.attenuation * ndotl * sun.color : Splat(0.0f);
        }
    }
}
