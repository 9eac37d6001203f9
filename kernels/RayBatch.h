#pragma once
// Many rays that start in one sector, walked together: the rays that are in the same sector at
// the same step test that sector's surfaces side by side, eight rays to a vector, so that a
// sector's records are read once for many rays. Each ray does exactly the operations of
// TraceRay, in the same order, and gets the same bits.

#include "kernels/Baking.h"

#include <cstdint>

// Rays are walked in runs of at most this many; callers may keep their results in blocks of it.
inline constexpr std::uint32_t kRayBatchSize = 512;

// Ray i goes from origins[i] to origins[i] + deltas[i]; every ray starts in `sectorIndex`, and
// `inward` is the way into it from the rays' origin (see TraceSegment; zero for none).
// payloads[i] and stopped[i] get what TraceSegment gives that ray (each payload's reflection is the
// caller's to zero before, as with TraceSegment). `order`, when given, is the walking order in
// CachedRayOrder's form: within each run of kRayBatchSize rays, ray first + order[first + k] goes
// k-th, so that rays of nearly the same direction go side by side; it changes no result. Without
// the prepared walk records, or when r.singleRayWalk is set, the rays are handed to TraceSegment
// one at a time.
void TraceRays(const LightingResources& r, std::int32_t sectorIndex, std::uint32_t count,
               const float3* origins, const float3* deltas, float3 inward, SRayPayload* payloads,
               bool* stopped, EReflection reflection = EReflection::Skip,
               const std::uint16_t* order = nullptr);

// One vertex's rays of a kernel's ray set, a batch at a time: the directions in level space, the
// segments as the kernels trace them (from the vertex to kSkyDistance along the direction), and
// what the walk gave each one, by ray. The walk takes them in the set's walking order
// (CachedRayOrder) and gives them back in the set's order.
struct SVertexRays {
    float3 directions[kRayBatchSize];
    SRayPayload payloads[kRayBatchSize];
    bool stopped[kRayBatchSize];

    // Rays first .. first + count - 1 of the m-ray set (`set` from CachedRaySet and `order` from
    // CachedRayOrder, both null or neither).
    // `inward` is SectorInward of the vertex; a recording walk notes crossings in `sink`, under
    // the ray's place in the batch.
    void Trace(const LightingResources& r, const SVertexData& vd, float3 inward,
               const STangentFrame& frame, const float3* set, const std::uint16_t* order,
               std::uint32_t first, std::uint32_t count, std::uint32_t m, EReflection reflection,
               SCrossingSink* sink = nullptr);

    // light[k] = InterpolateSurfaceLight at the hit of every traced ray k that stopped on a
    // visible surface (the others' are left alone): the rays that stopped on one surface eight at
    // a time (one at a time when r.singleRayWalk is set).
    void InterpolateHitLight(const LightingResources& r, float4* light) const;

private:
    std::uint32_t count_ = 0;
    float3 origins_[kRayBatchSize];
    float3 deltas_[kRayBatchSize];
};

// SurfaceLightWeights at up to eight points of one surface at once (`points` of them):
// weights[i * nNumVertices + k] for point i and corner k, some[i] false (and its weights not
// written) when the point gets no light.
void SurfaceLightWeightsOfPoints(const LightingResources& r, const SSurface& s,
                                 std::uint32_t points, const float* xs, const float* ys,
                                 const float* zs, float* weights, bool* some);

// Reorders up to kRayBatchSize keys so that keys with one high word are side by side, each group
// in the order the keys had, the groups in the order their first keys had.
void GroupRayKeys(std::uint64_t* keys, std::uint32_t n);

// Hits taken eight at a time, as the eight-point interpolation reads them.
inline constexpr std::uint32_t kHitLanes = 8;

// Up to kHitLanes rays that stopped on one surface, and their hit points.
struct SSurfaceRun {
    std::uint32_t surface;
    std::uint32_t lanes;
    std::uint32_t rays[kHitLanes];
    alignas(32) float xs[kHitLanes];
    alignas(32) float ys[kHitLanes];
    alignas(32) float zs[kHitLanes];
};

// The next run from keys[at] on, of (surface << 32 | ray) keys grouped by GroupRayKeys: the rays
// of keys[at]'s surface, at most kHitLanes of them; `at` moves past them.
void TakeSurfaceRun(const std::uint64_t* keys, std::uint32_t n, std::uint32_t& at,
                    const SRayPayload* payloads, SSurfaceRun& run);
