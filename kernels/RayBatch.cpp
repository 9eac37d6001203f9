/*
 * Sends batches of rays, and the light at their hits, through one of two builds of the same lane
 * code, picked by CPU when the module loads. A vertex's batch first turns its ray set into
 * segments and walks them, which fills the payloads and stop flags. The hit light step then reads
 * those results, so the walk has to run before it. It sorts the stopped rays by surface and
 * interpolates them eight at a time. Both stages have a ray-by-ray route that bypasses the lane
 * code.
 */
#include "kernels/RayBatch.h"

#include "kernels/KernelMath.h"
#include "kernels/Lanes.h"
#include "kernels/SurfaceLight.h"
#include "kernels/WalkExit.h"
#include "kernels/WalkGeometry.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The eight-wide helpers of the walk are always inlined into its two CPU builds, so no 32-byte
// vector is ever passed between functions and the baseline build's note about that calling
// convention does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// The AVX2 build, where the compiler can target it; otherwise a second baseline build.
// RAY_BATCH_AVX2 tells the body which one it is.
#if LANES_HAS_AVX2_BUILD && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2")
#define RAY_BATCH_AVX2 1
#else
#define RAY_BATCH_AVX2 0
#endif
namespace batch_avx2 {
#include "kernels/RayBatchWalk.inl"
// After the walk, whose lane helpers it uses.
#include "kernels/RayBatchLight.inl"
} // namespace batch_avx2
#if RAY_BATCH_AVX2
#pragma GCC pop_options
#endif
#undef RAY_BATCH_AVX2

// The same two .inl files are compiled a second time here, so they must not carry an include
// guard. The namespaces keep the two sets of definitions apart.
#define RAY_BATCH_AVX2 0
namespace batch_baseline {
#include "kernels/RayBatchWalk.inl"
// After the walk, whose lane helpers it uses.
#include "kernels/RayBatchLight.inl"
} // namespace batch_baseline
#undef RAY_BATCH_AVX2

namespace {

// The reflection mode is a template argument, so each mode gets its own instance of the walk and
// the mode is a constant inside it.
template <EReflection kReflection>
LANES_AVX2_BUILD void TraceRaysAvx2(const LightingResources& r, std::int32_t sectorIndex,
                                    std::uint32_t count, const float3* origins,
                                    const float3* deltas, float3 inward, const std::uint16_t* order,
                                    SRayPayload* payloads, bool* stopped) {
    batch_avx2::TraceRaysBody<kReflection>(r, sectorIndex, count, origins, deltas, inward, order,
                                           payloads, stopped);
}

template <EReflection kReflection>
void TraceRaysBaseline(const LightingResources& r, std::int32_t sectorIndex, std::uint32_t count,
                       const float3* origins, const float3* deltas, float3 inward,
                       const std::uint16_t* order, SRayPayload* payloads, bool* stopped) {
    batch_baseline::TraceRaysBody<kReflection>(r, sectorIndex, count, origins, deltas, inward,
                                               order, payloads, stopped);
}

// Points and results cross this call as plain float arrays, never as vectors, so the caller need
// not be built for the same instruction set.
LANES_AVX2_BUILD void InterpolateAvx2(const LightingResources& r, const SSurface& s,
                                      const float* xs, const float* ys, const float* zs,
                                      float4* out) {
    batch_avx2::InterpolateLanes(r, s, xs, ys, zs, out);
}

void InterpolateBaseline(const LightingResources& r, const SSurface& s, const float* xs,
                         const float* ys, const float* zs, float4* out) {
    batch_baseline::InterpolateLanes(r, s, xs, ys, zs, out);
}

LANES_AVX2_BUILD unsigned WeightsAvx2(const LightingResources& r, const SSurface& s,
                                      const float* xs, const float* ys, const float* zs,
                                      float* weights, float* sums) {
    return batch_avx2::WeightLanes(r, s, xs, ys, zs, weights, sums);
}

unsigned WeightsBaseline(const LightingResources& r, const SSurface& s, const float* xs,
                         const float* ys, const float* zs, float* weights, float* sums) {
    return batch_baseline::WeightLanes(r, s, xs, ys, zs, weights, sums);
}

using TraceRaysFn = void (*)(const LightingResources&, std::int32_t, std::uint32_t, const float3*,
                             const float3*, float3, const std::uint16_t*, SRayPayload*, bool*);

// Chosen once, when the module loads.
const bool gAvx2 = lanes::UseAvx2Build();
// Initialised after gAvx2 because it stands below it in this source file; moving it above would
// read the flag before it is set. The same holds for the other pointers here.
const TraceRaysFn gSkip =
    gAvx2 ? &TraceRaysAvx2<EReflection::Skip> : &TraceRaysBaseline<EReflection::Skip>;
const TraceRaysFn gGather =
    gAvx2 ? &TraceRaysAvx2<EReflection::Gather> : &TraceRaysBaseline<EReflection::Gather>;
const TraceRaysFn gRecord =
    gAvx2 ? &TraceRaysAvx2<EReflection::Record> : &TraceRaysBaseline<EReflection::Record>;

const auto gInterpolate = gAvx2 ? &InterpolateAvx2 : &InterpolateBaseline;
const auto gWeights = gAvx2 ? &WeightsAvx2 : &WeightsBaseline;

} // namespace

void TraceRays(const LightingResources& r, std::int32_t sectorIndex, std::uint32_t count,
               const float3* origins, const float3* deltas, float3 inward, SRayPayload* payloads,
               bool* stopped, EReflection reflection, const std::uint16_t* order) {
    // The order argument is ignored on this route: each ray is traced independently into its own
    // slot, so the sequence cannot change a result.
    if (r.walk == nullptr || r.singleRayWalk) {
        for (std::uint32_t i = 0; i < count; ++i) {
            stopped[i] = TraceSegment(r, payloads[i], sectorIndex, origins[i], deltas[i], inward,
                                      reflection);
        }
        return;
    }
    // Any mode other than Gather or Record takes the Skip walk, so a new mode needs its own branch
    // and its own pointer.
    const TraceRaysFn walk = reflection == EReflection::Gather   ? gGather
                             : reflection == EReflection::Record ? gRecord
                                                                 : gSkip;
    walk(r, sectorIndex, count, origins, deltas, inward, order, payloads, stopped);
}

// The count must not exceed kRayBatchSize, the length of the member arrays, and `first` must start
// a run of that size. The order entries are relative to their run: with first = 512, order[512 +
// k] names a place in this batch, which is why only the pointer is shifted and the values are used
// as they are.
void SVertexRays::Trace(const LightingResources& r, const SVertexData& vd, float3 inward,
                        const STangentFrame& frame, const float3* set, const std::uint16_t* order,
                        std::uint32_t first, std::uint32_t count, std::uint32_t m,
                        EReflection reflection, SCrossingSink* sink) {
    for (std::uint32_t k = 0; k < count; ++k) {
        const float3 d = ToWorld(frame, RayOfSet(set, first + k, m));
        directions[k] = d;
        origins_[k] = vd.vertex;
        // The unscaled direction is kept beside the segment, since callers read it by ray after
        // the walk.
        deltas_[k] = d * kSkyDistance;
        payloads[k].reflection = Splat(0.0f); // the walk sets the rest
        payloads[k].sink = sink;
        payloads[k].nRay = k;
    }
    // Remembered for InterpolateHitLight; before the first Trace it is zero, and that method then
    // writes nothing.
    count_ = count;
    TraceRays(r, vd.nSectorIndex, count, origins_, deltas_, inward, payloads, stopped, reflection,
              order != nullptr ? order + first : nullptr);
}

void SVertexRays::InterpolateHitLight(const LightingResources& r, float4* light) const {
    // The stop flag is tested first, so the surface index is used only for rays that hit
    // something.
    const auto lit = [&](std::uint32_t k) {
        return stopped[k] && (r.aSurfaces[std::uint32_t(payloads[k].nHitSurfaceIndex)].nFlags &
                              EGpuSurface_IsVisible) != 0;
    };
    if (r.singleRayWalk) {
        // Ray by ray, as the single-ray walk's kernels did.
        for (std::uint32_t k = 0; k < count_; ++k) {
            if (lit(k)) {
                light[k] =
                    InterpolateSurfaceLight(r, payloads[k].nHitSurfaceIndex, payloads[k].hitPos);
            }
        }
        return;
    }
    // The rays that stopped on a visible surface, grouped by that surface.
    std::uint64_t keys[kRayBatchSize];
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < count_; ++k) {
        if (lit(k)) {
            // Surface in the high word, ray in the low one: ray 3 on surface 5 gives (5 << 32) |
            // 3.
            keys[n++] = (std::uint64_t(std::uint32_t(payloads[k].nHitSurfaceIndex)) << 32) | k;
        }
    }
    // A run ends where the surface changes, so grouping is what fills the lanes: eleven rays on
    // one surface become runs of 8 and 3. Skipping it would only make shorter runs.
    GroupRayKeys(keys, n);
    SSurfaceRun run;
    float4 values[kHitLanes];
    // There is no step here because TakeSurfaceRun moves `at` by at least one, even when the body
    // continues early.
    for (std::uint32_t at = 0; at < n;) {
        TakeSurfaceRun(keys, n, at, payloads, run);
        const SSurface& s = r.aSurfaces[run.surface];
        if (r.aVertexColors.data() == nullptr || s.nNumVertices == 0) {
            for (std::uint32_t i = 0; i < run.lanes; ++i) {
                light[run.rays[i]] = Splat(0.0f); // nothing bound reads as zero
            }
            continue;
        }
        // The interpolation reads all eight lanes, and `run` is reused, so without this the tail
        // would hold points of an earlier run or uninitialised values.
        for (std::uint32_t i = run.lanes; i < kHitLanes; ++i) {
            run.xs[i] = run.xs[0]; // unused lanes repeat the first point
            run.ys[i] = run.ys[0];
            run.zs[i] = run.zs[0];
        }
        gInterpolate(r, s, run.xs, run.ys, run.zs, values);
        for (std::uint32_t i = 0; i < run.lanes; ++i) {
            light[run.rays[i]] = values[i];
        }
    }
}

// Expects 1 to 8 points, since the first one is read to fill the spare lanes. The lanes compute
// all points together, then each result is normalised or, for boundary points, recomputed alone.
void SurfaceLightWeightsOfPoints(const LightingResources& r, const SSurface& s,
                                 std::uint32_t points, const float* xs, const float* ys,
                                 const float* zs, float* weights, bool* some) {
    constexpr std::uint32_t kLanes = kHitLanes;
    const std::uint32_t count = s.nNumVertices;
    alignas(32) float px[kLanes], py[kLanes], pz[kLanes], sums[kLanes];
    for (std::uint32_t i = 0; i < kLanes; ++i) {
        const std::uint32_t from = i < points ? i : 0; // unused lanes repeat the first point
        px[i] = xs[from];
        py[i] = ys[from];
        pz[i] = zs[from];
    }
    float lanes[kLanes * 64];
    // Surfaces of up to 64 corners use the stack buffer. The loop below must not return early, or
    // the heap buffer of a larger surface would leak.
    float* wide = count <= 64 ? lanes : new float[std::size_t(count) * kLanes];
    const unsigned boundary = count > 0 ? gWeights(r, s, px, py, pz, wide, sums) : 0u;
    for (std::uint32_t i = 0; i < points; ++i) {
        float* out = weights + std::size_t(i) * count;
        if (count == 0) {
            some[i] = false;
            continue;
        }
        // A set bit marks a point the lanes leave to the scalar function; its lane weights and sum
        // are ignored.
        if (((boundary >> i) & 1u) != 0) {
            some[i] = SurfaceLightWeights(r, s, make_float3(xs[i], ys[i], zs[i]), out);
            continue;
        }
        const float sum = sums[i];
        // A NaN sum also fails this comparison, so such a point gets no light.
        some[i] = sum >= kLeastWeightSum;
        if (some[i]) {
            for (std::uint32_t k = 0; k < count; ++k) {
                // Turns corner-major lanes into point-major output. With 4 corners, point 2 and
                // corner 3 go from wide[3 * 8 + 2] = wide[26] to weights[2 * 4 + 3] = weights[11].
                out[k] = wide[std::size_t(k) * kLanes + i] / sum;
            }
        }
    }
    if (wide != lanes) {
        delete[] wide;
    }
}

void GroupRayKeys(std::uint64_t* keys, std::uint32_t n) {
    batch_baseline::GroupByHighWord(keys, n);
}

// As wide as InterpolateLanes and WeightLanes, which read that many points.
static_assert(kHitLanes == batch_baseline::kWidth);

// Requires at < n, because keys[at] is read before the loop checks the bound.
void TakeSurfaceRun(const std::uint64_t* keys, std::uint32_t n, std::uint32_t& at,
                    const SRayPayload* payloads, SSurfaceRun& run) {
    run.surface = std::uint32_t(keys[at] >> 32);
    run.lanes = 0;
    for (; at < n && run.lanes < kHitLanes && std::uint32_t(keys[at] >> 32) == run.surface; ++at) {
        // The cast drops the surface and leaves the ray's place in the batch, which indexes the
        // payloads.
        const auto k = std::uint32_t(keys[at]);
        run.rays[run.lanes] = k;
        run.xs[run.lanes] = payloads[k].hitPos.x;
        run.ys[run.lanes] = payloads[k].hitPos.y;
        run.zs[run.lanes] = payloads[k].hitPos.z;
        ++run.lanes;
    }
}
