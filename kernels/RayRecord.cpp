/*
 * Walks the rays of one vertex and reduces them to three constant sums and a list of weights, then
 * turns those records into light with no further tracing. RayRecordGroup drives the walk:
 * WalkRaySet traces in batches, and its helpers add to the running sums and to one WeightFold,
 * which is written to the vertex's page at the end. DirectLightGroup sets the accumulation and
 * BounceGatherGroup adds to it, so the direct pass has to come first. Before each bounce,
 * AlbedoLightGroup must have refreshed the products that the scalar weights multiply.
 */
#include "kernels/RayRecord.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/RayBatch.h"
#include "kernels/SurfaceLight.h"
#include "kernels/WalkExit.h"
#include "kernels/WeightFold.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Rays into a ceiling sky rising less than this much per unit length are dimmed.
constexpr float kCeilingRiseScale = 100.0f;

// The comparison is exact on purpose: a ray only takes the cheaper scalar form when its
// attenuation changes nothing. A value of 0.9999 in one channel goes the colour way, which keeps
// the tint at three units instead of one.
bool IsUnit(float4 a) {
    return a.x == 1.0f && a.y == 1.0f && a.z == 1.0f && a.w == 1.0f;
}

// What one walk of a ray set adds to the record.
struct SRecordSums {
    // These are plain sums over the rays; RayRecordGroup divides them by the ray count once the
    // walk is done.
    float4 sky = Splat(0.0f);
    float4 emissive = Splat(0.0f);
    float4 bounce = Splat(0.0f);
};

// What stays the same for every ray of one vertex, so both ray sets can share it. It only refers
// to the resources and the vertex data, which must outlive it.
struct SVertexWalk {
    const LightingResources& r;
    const SVertexData& vd;
    float3 inward;
    STangentFrame frame;
    std::uint32_t bakeFlags;
};

// The sky and emissive light one stopped ray brings, as the sky pass adds it.
void AddSkyRay(const SVertexWalk& w, float3 d, const SRayPayload& payload, SRecordSums& sums) {
    // The index is used unchecked, so only rays marked as stopped may come here.
    const SSurface& hit = w.r.aSurfaces[std::uint32_t(payload.nHitSurfaceIndex)];
    // With the sky bake off, a sky surface falls through to the second branch and can still give
    // its emissive light if it is visible.
    if ((hit.nFlags & EGpuSurface_IsSky) != 0 && (w.bakeFlags & ELightBake_Sky) != 0) {
        float4 attenuation = payload.attenuation;
        if ((hit.nFlags & EGpuSurface_IsCeilingSky) != 0) {
            // A direction with z = 0.004 keeps 0.4 of its light, z = 0.01 or more keeps all of it,
            // and a level or falling ray brings none.
            attenuation *= Clamp01(d.z * kCeilingRiseScale);
        }
        if ((w.bakeFlags & ELightBake_SkyColorFromMaterial) != 0) {
            attenuation = hit.albedo * attenuation;
        }
        // The sky light's colour is left out here and multiplied in by DirectLightGroup, so it can
        // change without a new walk.
        sums.sky += attenuation;
    } else if ((hit.nFlags & EGpuSurface_IsVisible) != 0 &&
               (w.bakeFlags & ELightBake_Emissive) != 0) {
        sums.emissive += hit.emissive * payload.attenuation;
    }
}

// What the visible adjoins a stopped ray crossed on its way (`crossings`, in its order) give
// every bounce: their own light, and the light at the crossings.
void AddCrossings(const SVertexWalk& w, const SAdjoinCrossing* crossings,
                  std::uint32_t crossingCount, std::vector<float>& weights, WeightFold& fold,
                  SRecordSums& sums) {
    const LightingResources& r = w.r;
    for (std::uint32_t i = 0; i < crossingCount; ++i) {
        const SAdjoinCrossing& c = crossings[i];
        const SSurface& s = r.aSurfaces[std::uint32_t(c.nSurface)];
        const SAdjoinLight crossed = CrossedAdjoinLight(s);
        // An adjoin's own light does not depend on the bounce before, so it goes into the constant
        // part; the light falling on it does, so it becomes weights below.
        sums.bounce += crossed.emissive * c.attenuation;
        // The buffer is shared with AddHits and only ever grows, so most calls allocate nothing.
        weights.resize(std::max<std::size_t>(weights.size(), s.nNumVertices));
        if (SurfaceLightWeights(r, s, c.hit, weights.data())) {
            fold.AddColour(std::uint32_t(c.nSurface), s, weights.data(),
                           crossed.albedo * c.attenuation);
        }
    }
}

// Bitwise equality is stricter than == for zeros of different sign. A mismatch costs only the
// shortcut in AddHits, as the ray then takes the general path.
bool SameBits(float3 a, float3 b) {
    return std::memcmp(&a, &b, sizeof(float3)) == 0;
}

// The first corner of the surface within kCornerSnap of p (where SurfaceLightWeights gives the
// whole weight), or nNumVertices for none.
std::uint32_t SnappedCorner(const LightingResources& r, const SSurface& s, float3 p) {
    for (std::uint32_t k = 0; k < s.nNumVertices; ++k) {
        if (length(xyz(r.aVertices[s.nFirstVertex + k].position) - p) < kCornerSnap) {
            return k;
        }
    }
    return s.nNumVertices;
}

// The light at the hits of the rays that stopped on a visible surface, eight rays of one surface
// at a time; each surface's rays in the order of the set.
void AddHits(const SVertexWalk& w, const SVertexRays& batch, std::uint32_t count,
             std::vector<float>& weights, WeightFold& fold) {
    const LightingResources& r = w.r;
    // Each key holds the surface in the high 32 bits and the ray's place in the batch in the low
    // 32: surface 5, ray 3 is 0x0000000500000003. Ordering by key therefore groups the surfaces
    // and keeps the rays of each in order.
    std::uint64_t keys[kRayBatchSize];
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        const SRayPayload& payload = batch.payloads[k];
        if (!batch.stopped[k]) {
            continue;
        }
        const auto surface = std::uint32_t(payload.nHitSurfaceIndex);
        const SSurface& hit = r.aSurfaces[surface];
        if ((hit.nFlags & EGpuSurface_IsVisible) == 0) {
            continue;
        }
        // A ray from a vertex where surfaces meet often stops where it starts, on a corner of
        // the surface behind it: that corner's light, found without the mean-value weights.
        if (IsUnit(payload.attenuation) && SameBits(payload.hitPos, w.vd.vertex)) {
            const std::uint32_t corner = SnappedCorner(r, hit, payload.hitPos);
            if (corner < hit.nNumVertices) {
                fold.AddScalarCorner(surface, hit, corner, 1.0f);
                continue;
            }
        }
        keys[n++] = (std::uint64_t(surface) << 32) | k;
    }
    GroupRayKeys(keys, n);
    SSurfaceRun run;
    bool some[kHitLanes];
    // The loop has no step of its own: TakeSurfaceRun moves `at` past the rays it takes.
    for (std::uint32_t at = 0; at < n;) {
        TakeSurfaceRun(keys, n, at, batch.payloads, run);
        const SSurface& hit = r.aSurfaces[run.surface];
        const std::size_t corners = hit.nNumVertices;
        // Each lane has a row of `corners` floats, so with four corners lane 2 starts at 8. Room
        // is made for all lanes even when the run is shorter.
        weights.resize(std::max(weights.size(), corners * kHitLanes));
        SurfaceLightWeightsOfPoints(r, hit, run.lanes, run.xs, run.ys, run.zs, weights.data(),
                                    some);
        for (std::uint32_t i = 0; i < run.lanes; ++i) {
            if (!some[i]) {
                continue;
            }
            const float* ray = weights.data() + i * corners;
            const float4 attenuation = batch.payloads[run.rays[i]].attenuation;
            if (IsUnit(attenuation)) {
                // No albedo is applied here, since the gather multiplies scalar weights by light
                // that already includes it. Colour weights meet the bare light instead, so the
                // branch below has to put the albedo in.
                fold.AddScalar(run.surface, hit, ray);
            } else {
                fold.AddColour(run.surface, hit, ray, hit.albedo * attenuation);
            }
        }
    }
}

// Walks the m-ray set once, adding to the sky sums, the bounce sums and weights, or both.
void WalkRaySet(const SVertexWalk& w, std::uint32_t m, bool sky, bool bounce, WeightFold& fold,
                SRecordSums& skySums, SRecordSums& bounceSums) {
    // The rays and their order are fetched by count alone, so two walks with the same m use the
    // same set. That is what lets RayRecordGroup merge them.
    const float3* rays = CachedRaySet(m);
    const std::uint16_t* order = CachedRayOrder(m);
    SVertexRays batch;
    // Room for the visible adjoins the batch's rays cross (not filled in before the walk).
    std::uint32_t capacity = bounce ? kRayBatchSize : 0;
    std::unique_ptr<SAdjoinCrossing[]> crossings(new SAdjoinCrossing[capacity]);
    std::vector<SAdjoinCrossing> byRay;
    std::uint32_t rayStart[kRayBatchSize + 1];
    std::vector<float> weights(16);
    for (std::uint32_t first = 0; first < m; first += kRayBatchSize) {
        const std::uint32_t count = std::min(kRayBatchSize, m - first);
        SCrossingSink sink{crossings.get(), 0, capacity, false};
        // Nothing is added to the sums or the fold until a trace fits, so walking a batch again
        // counts no ray twice.
        for (;;) {
            batch.Trace(w.r, w.vd, w.inward, w.frame, rays, order, first, count, m,
                        bounce ? EReflection::Record : EReflection::Skip, bounce ? &sink : nullptr);
            if (!sink.overflowed) {
                break;
            }
            // Rare: more visible adjoins than rays; walk the batch again with room for them.
            capacity *= 4;
            crossings.reset(new SAdjoinCrossing[capacity]);
            sink = {crossings.get(), 0, capacity, false};
        }
        // Each ray's crossings together, in the order the ray met them.
        std::fill(rayStart, rayStart + count + 1, 0u);
        if (sink.count > 0) {
            for (std::uint32_t i = 0; i < sink.count; ++i) {
                ++rayStart[crossings[i].nRay + 1];
            }
            for (std::uint32_t k = 0; k < count; ++k) {
                rayStart[k + 1] += rayStart[k];
            }
            byRay.resize(sink.count);
            // A moving copy of the starts, since rayStart is still needed below to find each ray's
            // range.
            std::uint32_t next[kRayBatchSize];
            std::copy(rayStart, rayStart + count, next);
            for (std::uint32_t i = 0; i < sink.count; ++i) {
                byRay[next[crossings[i].nRay]++] = crossings[i];
            }
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            if (!batch.stopped[k]) {
                continue;
            }
            if (sky) {
                AddSkyRay(w, batch.directions[k], batch.payloads[k], skySums);
            }
            if (!bounce || rayStart[k + 1] == rayStart[k]) {
                continue;
            }
            const SSurface& hit = w.r.aSurfaces[std::uint32_t(batch.payloads[k].nHitSurfaceIndex)];
            // Crossings count only when the ray ends on a visible surface; otherwise even the
            // adjoins' own light is dropped.
            if ((hit.nFlags & EGpuSurface_IsVisible) != 0) {
                AddCrossings(w, byRay.data() + rayStart[k], rayStart[k + 1] - rayStart[k], weights,
                             fold, bounceSums);
            }
        }
        if (bounce) {
            AddHits(w, batch, count, weights, fold);
        }
    }
}

// A negative count means no rays; cast directly, -1 would become 4294967295.
std::uint32_t RayCount(std::int32_t rays) {
    return rays > 0 ? static_cast<std::uint32_t>(rays) : 0u;
}

} // namespace

void RayRecordGroup(const RayRecordResources& rr, std::uint32_t groupIndex) {
    const SRecordConstants& c = *rr.constants;
    if (groupIndex >= c.nVertexCount || groupIndex >= rr.aHeaders.size()) {
        return;
    }
    SRayRecordHeader& header = rr.aHeaders[groupIndex];
    // Cleared before any early return, so a vertex that is not baked is left with no flags and the
    // gathers skip it.
    header = SRayRecordHeader{};
    // Added in 64 bits so that a large first vertex cannot wrap round to a small index before the
    // range check.
    const std::uint64_t vertex = std::uint64_t(c.nFirstVertex) + groupIndex;
    SVertexData vd;
    if (vertex > std::uint64_t(INT32_MAX) ||
        !GetVertexData(rr.lighting, vd, static_cast<std::int32_t>(vertex))) {
        return;
    }
    header.nFlags = ERayRecord_Lit;
    const LightingResources& r = rr.lighting;
    const SLevelInfo& info = *r.g_levelInfo;
    const std::uint32_t flags = info.nBakeFlags;
    const std::uint32_t skyRays =
        (flags & (ELightBake_Sky | ELightBake_Emissive)) != 0 ? RayCount(info.nSkyEmissiveRays) : 0;
    const std::uint32_t bounceRays =
        (flags & ELightBake_Indirect) != 0 ? RayCount(info.nIndirectRays) : 0;
    const SVertexWalk walk{r, vd, SectorInward(r, std::uint32_t(vd.nSectorIndex), vd.vertex),
                           GenerateTangentFrame(vd.normal), flags};

    WeightFold fold;
    SRecordSums skySums;
    SRecordSums bounceSums;
    // With equal counts both parts use the same rays, so one trace serves the two of them.
    // Otherwise each set is walked alone, and only the bounce walk puts weights in the fold.
    if (skyRays > 0 && skyRays == bounceRays) {
        WalkRaySet(walk, skyRays, true, true, fold, skySums, bounceSums);
    } else {
        if (skyRays > 0) {
            WalkRaySet(walk, skyRays, true, false, fold, skySums, bounceSums);
        }
        if (bounceRays > 0) {
            WalkRaySet(walk, bounceRays, false, true, fold, skySums, bounceSums);
        }
    }
    if (skyRays > 0) {
        header.sky = skySums.sky / float(skyRays);
        header.emissive = skySums.emissive / float(skyRays);
    }
    if (bounceRays > 0) {
        header.bounce = bounceSums.bounce / float(bounceRays);
    }
    // The counts are stored before the size check, because after an overflow they tell how large a
    // page the vertex needs.
    header.nScalarCount = fold.ScalarCount();
    header.nGeneralCount = fold.ColourCount();
    const std::uint64_t page = std::uint64_t(groupIndex) * c.nPageUnits;
    // With 64 units a page, 10 scalar and 20 colour weights need 10 + 3 * 20 = 70 units and
    // overflow. The sums in the header are still valid then, so direct light can use them.
    if (RecordUnits(header) > c.nPageUnits || page + c.nPageUnits > rr.aPages.size()) {
        header.nFlags |= ERayRecord_Overflow;
        return;
    }
    if (bounceRays > 0) {
        fold.Write(r, float(bounceRays), rr.aPages.data() + page);
    }
}

void DirectLightGroup(const LightGatherResources& r, std::uint32_t groupIndex) {
    const SRecordConstants& c = *r.constants;
    const std::uint64_t v = std::uint64_t(c.nFirstVertex) + groupIndex;
    if (groupIndex >= c.nVertexCount || v >= r.aVertexAccumulation.size()) {
        return;
    }
    // A light array that is too short or empty counts as darkness, so either pass may be left out.
    const float4 sun = v < r.aSunLight.size() ? r.aSunLight[v] : Splat(0.0f);
    const float4 point = v < r.aPointLight.size() ? r.aPointLight[v] : Splat(0.0f);
    if (r.aHeaders.data() == nullptr) {
        // No record yet: the sun's and the point lights' light so far, to show.
        r.aVertexAccumulation[v] = sun + point;
        return;
    }
    if (groupIndex >= r.aHeaders.size()) {
        return;
    }
    const SRayRecordHeader& h = r.aHeaders[groupIndex];
    // An unbaked vertex keeps whatever its accumulation held.
    if ((h.nFlags & ERayRecord_Lit) == 0) {
        return;
    }
    const SLevelInfo& info = c.info;
    float4 sky = h.emissive;
    // Without a usable sky light the recorded sky part is dropped and only the emissive light
    // remains.
    if ((info.nBakeFlags & ELightBake_Sky) != 0 && info.nSkyLightIndex >= 0 &&
        std::uint32_t(info.nSkyLightIndex) < r.aLights.size()) {
        sky = r.aLights[info.nSkyLightIndex].color * h.sky + h.emissive;
    }
    // This replaces the accumulation, so running it after a bounce would wipe that bounce out.
    r.aVertexAccumulation[v] = (sun + point) + sky;
}

// Runs for every vertex of the block, baked or not, because a weight may name any corner that a
// ray reached. All the blocks holding such corners must be done before a bounce reads the result.
void AlbedoLightGroup(const LightGatherResources& r, std::uint32_t groupIndex) {
    const std::uint64_t v = std::uint64_t(r.constants->nFirstVertex) + groupIndex;
    if (groupIndex >= r.constants->nVertexCount || v >= r.aVertexColorsWrite.size() ||
        v >= r.aVertexColors.size() || v >= r.aVertices.size()) {
        return;
    }
    const SSurface& s = r.aSurfaces[r.aVertices[v].nSurfaceIndex];
    r.aVertexColorsWrite[v] = s.albedo * r.aVertexColors[v];
}

void BounceGatherGroup(const LightGatherResources& r, std::uint32_t groupIndex) {
    const SRecordConstants& c = *r.constants;
    if (groupIndex >= c.nVertexCount || groupIndex >= r.aHeaders.size()) {
        return;
    }
    const SRayRecordHeader& h = r.aHeaders[groupIndex];
    const std::uint64_t v = std::uint64_t(c.nFirstVertex) + groupIndex;
    // A record that is unlit, overflowed or out of range leaves both outputs as they were.
    if ((h.nFlags & ERayRecord_Lit) == 0 || (h.nFlags & ERayRecord_Overflow) != 0 ||
        std::uint64_t(h.nFirstUnit) + RecordUnits(h) > r.aUnits.size() ||
        r.aAlbedoLight.size() != r.aVertexColors.size()) {
        return;
    }
    const SRecordUnit* unit = r.aUnits.data() + h.nFirstUnit;
    float4 sum = h.bounce;
    // One pointer runs through both loops, so the scalar units must come first and the colour
    // units follow directly.
    for (std::uint32_t i = 0; i < h.nScalarCount; ++i, ++unit) {
        sum += r.aAlbedoLight[unit->nVertex] * unit->weight;
    }
    for (std::uint32_t i = 0; i < h.nGeneralCount; ++i, unit += 3) {
        // The y and w parts sit in integer fields as raw float bits, so they need a bit cast: 0.5
        // is stored as 0x3F000000, which a numeric cast would turn into 1056964608.
        const float4 w = make_float4(unit[0].weight, std::bit_cast<float>(unit[1].nVertex),
                                     unit[1].weight, std::bit_cast<float>(unit[2].nVertex));
        sum += w * r.aVertexColors[unit->nVertex];
    }
    if (v < r.aVertexColorsWrite.size()) {
        r.aVertexColorsWrite[v] = sum;
    }
    if (v < r.aVertexAccumulation.size()) {
        // Added rather than set, so each bounce must be gathered exactly once per vertex.
        r.aVertexAccumulation[v] += sum;
    }
}
