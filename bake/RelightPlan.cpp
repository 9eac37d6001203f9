/*
 * Compares the inputs of the kept record with those of the coming bake and decides which kept
 * light can stay. The walks come first: when they differ, the returned plan reuses nothing,
 * whatever the lights did. With the same walks the sun and the point lights are judged apart, and
 * changed point lights are narrowed down to the vertices they may reach. Comparisons go by bytes,
 * so values that are equal as numbers, such as 0.0 and -0.0, still count as a change.
 */
#include "bake/BakeRecord.h"
#include "kernels/PointLight.h"

#include <algorithm>
#include <cstring>

namespace {

template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
    // memcmp must not be given a null pointer, which data() of an empty vector may be.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool SameLight(const SLight& a, const SLight& b) {
    return std::memcmp(&a, &b, sizeof(SLight)) == 0;
}

// The flags that change what a walk records.
constexpr std::uint32_t kWalkFlags = ELightBake_Sky | ELightBake_Emissive | ELightBake_Indirect |
                                     ELightBake_SkyColorFromMaterial | ELightBake_Selected |
                                     ELightBake_VisibleLayers;

bool SameWalks(const SBakeInputs& a, const SBakeInputs& b) {
    return (a.bakeFlags & kWalkFlags) == (b.bakeFlags & kWalkFlags) &&
           a.skyEmissiveRays == b.skyEmissiveRays && a.indirectRays == b.indirectRays &&
           std::memcmp(&a.normalSmoothCos, &b.normalSmoothCos, sizeof(float)) == 0 &&
           a.verticesGathered == b.verticesGathered && SameBytes(a.sectorMasks, b.sectorMasks) &&
           SameBytes(a.layerMasks, b.layerMasks) && SameGeometry(a, b);
}

bool SameSpecialLight(const SBakeInputs& a, std::int32_t ia, const SBakeInputs& b,
                      std::int32_t ib) {
    // A negative index means that there is no such light: two missing lights match, one missing
    // light does not.
    if (ia < 0 || ib < 0) {
        return ia < 0 && ib < 0;
    }
    return SameLight(a.lights[std::size_t(ia)], b.lights[std::size_t(ib)]);
}

// The lights matter only while the flag is on: with the sun off in both bakes, a changed sun light
// makes no difference.
bool SameSun(const SBakeInputs& a, const SBakeInputs& b) {
    if ((a.bakeFlags & ELightBake_Sun) != (b.bakeFlags & ELightBake_Sun)) {
        return false;
    }
    if ((a.bakeFlags & ELightBake_Sun) == 0) {
        return true;
    }
    return SameSpecialLight(a, a.sunLight, b, b.sunLight) &&
           SameSpecialLight(a, a.anchorLight, b, b.anchorLight);
}

} // namespace

bool SameGeometry(const SBakeInputs& a, const SBakeInputs& b) {
    return SameBytes(a.sectors, b.sectors) && SameBytes(a.surfaces, b.surfaces) &&
           SameBytes(a.vertices, b.vertices) && SameBytes(a.normals, b.normals);
}

SRelightPlan PlanRelight(const SKeptRecord& kept, const SBakeInputs& now) {
    SRelightPlan plan;
    if (!kept.valid || !SameWalks(kept.inputs, now)) {
        return plan;
    }
    plan.walks = true;
    plan.sun = SameSun(kept.inputs, now);
    constexpr std::uint32_t kPointFlags = ELightBake_Lights | ELightBake_PhysicalFalloff;
    if ((kept.inputs.bakeFlags & kPointFlags) != (now.bakeFlags & kPointFlags)) {
        return plan;
    }
    plan.point = true;
    if ((now.bakeFlags & ELightBake_Lights) == 0) {
        return plan; // no point light pass either time
    }
    // The lights that differ: everything between the common head and the common tail.
    const std::vector<SLight>& before = kept.inputs.lights;
    const std::vector<SLight>& after = now.lights;
    std::size_t head = 0;
    while (head < before.size() && head < after.size() && SameLight(before[head], after[head])) {
        ++head;
    }
    std::size_t tail = 0;
    // Bounding the tail by what the head left keeps the two from overlapping. A, B, C before and
    // A, X, C after give head 1, tail 1 and `changed` B, X; A, A before and A after give head 1,
    // tail 0 and one A.
    while (tail < before.size() - head && tail < after.size() - head &&
           SameLight(before[before.size() - 1 - tail], after[after.size() - 1 - tail])) {
        ++tail;
    }
    std::vector<SLight> changed(before.begin() + std::ptrdiff_t(head),
                                before.end() - std::ptrdiff_t(tail));
    // The old and the new lights both go in: a vertex that an old light reached must lose that
    // light even where the new one does not reach.
    changed.insert(changed.end(), after.begin() + std::ptrdiff_t(head),
                   after.end() - std::ptrdiff_t(tail));
    if (changed.empty()) {
        return plan;
    }
    const auto vertices = static_cast<std::uint32_t>(
        std::min<std::size_t>(std::size_t(std::max(now.verticesGathered, 0)), now.vertices.size()));
    for (std::uint32_t v = 0; v < vertices; ++v) {
        const float3 p = xyz(now.vertices[v].position);
        if (std::any_of(changed.begin(), changed.end(),
                        [&](const SLight& light) { return LightMayReach(light, p); })) {
            plan.pointVertices.push_back(v);
        }
    }
    return plan;
}
