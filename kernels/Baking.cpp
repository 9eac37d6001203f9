/*
 * Walks ray segments from sector to sector and supplies what the kernels need to cast them: scope
 * tests, vertex fetch, tangent frames and ray directions. TraceSegment and TraceRay both go
 * through gTraceRay to one CPU build of TraceRayBody, which picks a Walk instance by reflection
 * mode and by whether r.walk is bound. Walk then asks for one sector exit at a time, from prepared
 * data or through PlainSectorExit, and records each in the caller's payload. The state kept
 * between calls is the function pointer, fixed at load, and the ray sets, which CachedSet fills
 * under a mutex.
 */
#include "kernels/Baking.h"

#include "kernels/KernelMath.h"
#include "kernels/Lanes.h"
#include "kernels/RayBatch.h"
#include "kernels/WalkExit.h"
#include "kernels/WalkGeometry.h"
#include "platform/math/PortableMath.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numeric>
#include <vector>

namespace {

constexpr float kPoleThreshold = 0.999f;
constexpr float kRayFloor = 0.0001f;
constexpr float kPhiConstant = 3.141592f;
// Two to the power of -32, which turns a 32-bit integer into a fraction: 0x80000000 becomes 0.5.
constexpr float kInvTwoPow32 = 2.3283064365386963e-10f;

// Index 37 is bit 5 of word 1. The scope tests cast signed indices to unsigned, so -1 asks for
// word 134217727, which lies past a mask array of ordinary size and reads as not visible.
bool TestMask(const KernelArray<const std::uint32_t>& words, std::uint32_t index) {
    // A word past the bound array reads as zero.
    return ((words.ReadOrZero(index / 32) >> (index % 32)) & 1u) != 0;
}

float3 VertexPosition(const LightingResources& r, std::uint32_t vertexIndex) {
    return xyz(r.aVertices[vertexIndex].position);
}

// Every edge of the polygon within kEdgeTolerance of p, measured from the first corner.
bool PointOnSurface(const LightingResources& r, const SSurface& s, float3 p) {
    const std::uint32_t count = s.nNumVertices;
    if (count == 0) {
        // With no corners there is no edge to fail, so every point counts as on the surface.
        return true;
    }
    const float3 n = xyz(s.normal);
    const float3 first = VertexPosition(r, s.nFirstVertex);
    const float3 h = p - first;
    float3 v1 = first;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each corner is read once: the end of one edge is the start of the next.
        const float3 v2 = i + 1 == count ? first : VertexPosition(r, s.nFirstVertex + i + 1);
        // The test is one-sided: a point any distance inside an edge passes, and one outside
        // passes up to the tolerance.
        if (EdgeDistance(EdgeFrame(n, first, v1, v2), h) < -kEdgeTolerance) {
            return false;
        }
        v1 = v2;
    }
    return true;
}

bool SurfCrossed(const LightingResources& r, const SSurface& s, float3 start, float3 end,
                 float3& hit) {
    hit = make_float3(0.0f, 0.0f, 0.0f);
    // The signed cast also turns away counts of 2^31 and above, which would read as negative.
    if (static_cast<std::int32_t>(s.nNumVertices) <= 0) {
        return false;
    }
    const float3 n = xyz(s.normal);
    const float3 p0 = VertexPosition(r, s.nFirstVertex);
    const float3 d = end - start;
    const float nd = dot(n, d);
    // ds and de are the signed distances of the two ends from the plane, scaled by the normal's
    // length. Both beyond the tolerance on the same side means no crossing; an end within it still
    // counts as reaching the plane.
    const float ds = dot(n, start - p0);
    const float de = ds + nd;
    if ((ds > kPlaneTolerance && de > kPlaneTolerance) ||
        (ds < -kPlaneTolerance && de < -kPlaneTolerance)) {
        return false;
    }
    if (std::fabs(ds) <= kPlaneTolerance && std::fabs(de) <= kPlaneTolerance) {
        hit = start; // the segment lies in the plane
        return true;
    }
    // nd cannot be zero here: equal ds and de would have returned in one of the two tests above.
    // With ds = 2 and nd = -8, de is -6 and t is 0.25. Because of the tolerance, t can fall
    // slightly outside 0 to 1.
    const float t = ds / -nd;
    hit = LevelCrossing(start, d, t);
    return PolygonHolds(r, s, start, d, t);
}

// The sector exit read from the records.
SWalkExit PlainSectorExit(const LightingResources& r, std::uint32_t sectorIndex, float3 o, float3 d,
                          float3 inward, float t0) {
    const SSector& sector = r.aSectors[sectorIndex];
    const std::uint32_t first = sector.nFirstSurface;
    const std::uint32_t last = first + sector.nNumSurfaces;
    bool crossed = false;
    // The first surface in record order whose polygon holds the crossing wins, so the order of the
    // records matters. Only when planes were crossed but no polygon held the point does
    // NearestSectorExit decide. When no plane was crossed, the surface of -1 tells Walk that the
    // segment ends in this sector.
    for (std::uint32_t i = first; i < last; ++i) {
        const SSurface& s = r.aSurfaces[i];
        if (static_cast<std::int32_t>(s.nNumVertices) <= 0) {
            continue; // never crossed
        }
        const SPlaneCrossing c =
            CrossPlane(xyz(s.normal), VertexPosition(r, s.nFirstVertex), o, d, inward, t0);
        // Written as a negation so that a NaN t is skipped as well.
        if (!(c.t < kNoCrossing)) {
            continue;
        }
        crossed = true;
        if (c.inPlane || PolygonHolds(r, s, o, d, c.t)) {
            return {LevelCrossing(o, d, c.t), c.t, static_cast<std::int32_t>(i), s.nAdjoinSector,
                    s.nFlags};
        }
    }
    return crossed ? NearestSectorExit(r, sectorIndex, o, d, inward, t0)
                   : SWalkExit{o, 0.0f, -1, -1, 0};
}

// Inlined into TraceSegment so that each of its CPU builds has the walk's loop in its own code.
template <EReflection kReflection, bool kPrepared>
[[gnu::always_inline]] inline bool Walk(const LightingResources& r, SRayPayload& payload,
                                        std::int32_t sectorIndex, float3 origin, float3 delta,
                                        float3 inward) {
    std::int32_t recurse = 0;
    std::int32_t current = sectorIndex;
    std::int32_t previous = -1;
    float entered = 0.0f; // where the segment entered the current sector
    // These three fields are reset for every walk, but payload.reflection is not: it keeps
    // whatever the caller put there.
    payload.nHitSurfaceIndex = -1;
    payload.hitPos = origin;
    payload.attenuation = Splat(1.0f);

    // The walk stops at a solid surface, at an adjoin that leads back into the sector just left,
    // or after kMaxRecursion adjoins. All three leave the last surface in the payload and count as
    // a hit. A negative starting sector never enters the loop and returns false.
    while (current >= 0 && current != previous && recurse < kMaxRecursion) {
        const SWalkExit exit =
            kPrepared ? PreparedSectorExit(r, *r.walk, std::uint32_t(current), origin, delta,
                                           inward, entered)
                      : PlainSectorExit(r, std::uint32_t(current), origin, delta, inward, entered);
        if (exit.surface < 0) {
            // The payload may still name the last adjoin crossed, so callers must go by the return
            // value and not by nHitSurfaceIndex.
            return false; // the segment ends inside this sector
        }
        payload.nHitSurfaceIndex = exit.surface;
        payload.hitPos = exit.hit;
        previous = current;
        current = exit.adjoin;
        if (current < 0) {
            continue; // a solid surface: the loop ends
        }
        CrossAdjoin<kReflection>(r, payload, exit.surface, exit.flags, exit.hit);
        ++recurse;
        // The next sector's search starts from this parameter along the same origin and delta, so
        // the segment is never re-based and rounding does not build up from sector to sector.
        entered = exit.t;
    }
    return payload.nHitSurfaceIndex >= 0;
}

} // namespace

bool IsSectorVisible(const LightingResources& r, std::int32_t sectorIndex) {
    return TestMask(r.aSectorMasks, static_cast<std::uint32_t>(sectorIndex));
}

bool IsLayerVisible(const LightingResources& r, std::int32_t layerIndex) {
    return TestMask(r.aLayerMasks, static_cast<std::uint32_t>(layerIndex));
}

bool IsSurfaceVisible(const LightingResources& r, std::int32_t surfaceIndex) {
    // Unlike the mask tests, this indexes the surface array directly, so the index must be in
    // range.
    return (r.aSurfaces[std::uint32_t(surfaceIndex)].nFlags & EGpuSurface_IsVisible) != 0;
}

// A false result for an index out of range leaves all but nVertexIndex unwritten, while one for a
// vertex out of scope comes with every field filled. The sector record is read before the scope
// tests, so nSectorIndex must be valid even for vertices that will not be lit.
bool GetVertexData(const LightingResources& r, SVertexData& out, std::int32_t vertexIndex) {
    out.nVertexIndex = vertexIndex;
    if (vertexIndex < 0 || vertexIndex >= r.g_levelInfo->nTotalVertices ||
        std::uint32_t(vertexIndex) >= r.aVertices.size()) {
        return false;
    }
    const SVertex& v = r.aVertices[vertexIndex];
    out.nSectorIndex = static_cast<std::int32_t>(v.nSectorIndex);
    out.nSurfaceIndex = static_cast<std::int32_t>(v.nSurfaceIndex);
    out.nLayerIndex = r.aSectors[v.nSectorIndex].nLayerIndex;
    out.vertex = xyz(v.position);
    out.normal = make_float3(0.0f, 0.0f, 0.0f);
    if (r.aVertexNormals.data() != nullptr &&
        std::uint32_t(vertexIndex) < r.aVertexNormals.size()) {
        const int4 n = r.aVertexNormals[vertexIndex];
        out.normal = normalize(make_float3(float(n.x), float(n.y), float(n.z)));
    }
    return IsSectorVisible(r, out.nSectorIndex) && IsLayerVisible(r, out.nLayerIndex) &&
           IsSurfaceVisible(r, out.nSurfaceIndex);
}

STangentFrame GenerateTangentFrame(float3 normal) {
    // Near the poles the z axis is almost parallel to the normal and their cross product almost
    // vanishes, so the x axis takes over. For normal (0, 0, 1) the tangent is (0, -1, 0) and the
    // binormal (1, 0, 0). The binormal has unit length only if the normal does.
    const float3 up = std::fabs(normal.z) < kPoleThreshold ? make_float3(0.0f, 0.0f, 1.0f)
                                                           : make_float3(1.0f, 0.0f, 0.0f);
    const float3 tangent = normalize(cross(up, normal));
    const float3 binormal = cross(normal, tangent);
    return {tangent, binormal, normal};
}

float3 GenRay(std::uint32_t n, std::uint32_t m) {
    std::uint32_t bits = n;
    // Reverses the 32 bits by swapping halves, then neighbouring bits, pairs, nibbles and bytes. n
    // = 1 becomes 0x80000000, so v is 0.5; n = 3 gives 0.75.
    bits = (bits << 16) | (bits >> 16);
    bits = ((bits & 0x55555555u) << 1) | ((bits & 0xAAAAAAAAu) >> 1);
    bits = ((bits & 0x33333333u) << 2) | ((bits & 0xCCCCCCCCu) >> 2);
    bits = ((bits & 0x0F0F0F0Fu) << 4) | ((bits & 0xF0F0F0F0u) >> 4);
    bits = ((bits & 0x00FF00FFu) << 8) | ((bits & 0xFF00FF00u) >> 8);
    const float v = float(bits) * kInvTwoPow32;
    float u = float(n) / float(m);
    // The floor keeps ray 0 off the exact normal: u = 0.0001 gives a sinTheta of about 0.01. n
    // must stay below m, since past it 1 - u goes negative and the root is NaN. For n = 1, m = 4
    // the direction is about (-0.5, 0, 0.866).
    u = kRayFloor + (1.0f - kRayFloor) * u;
    const float phi = v * 2.0f * kPhiConstant;
    const float cosTheta = std::sqrt(1.0f - u);
    const float sinTheta = std::sqrt(1.0f - cosTheta * cosTheta);
    // The same bits on every CPU: the C library's sine and cosine vary in their last bit with
    // the instruction set it picks.
    double sinPhi = 0.0;
    double cosPhi = 0.0;
    vmath::SinCos(static_cast<double>(phi), &sinPhi, &cosPhi);
    return make_float3(static_cast<float>(cosPhi) * sinTheta, static_cast<float>(sinPhi) * sinTheta,
                       cosTheta);
}

namespace {

// A 16-bit value's bits spread to the even bits of a 32-bit one.
std::uint32_t SpreadBits(std::uint32_t v) {
    // The input must fit in 16 bits, or its higher bits mix into the result. Binary 11 becomes
    // 101, leaving the odd bits free for the other coordinate.
    v = (v | (v << 8)) & 0x00FF00FFu;
    v = (v | (v << 4)) & 0x0F0F0F0Fu;
    v = (v | (v << 2)) & 0x33333333u;
    v = (v | (v << 1)) & 0x55555555u;
    return v;
}

// Where a tangent-space direction falls on a Z-order curve over the unit disk it projects to:
// directions near each other on the curve are near each other on the hemisphere.
std::uint32_t DiskCurveKey(float3 d) {
    const auto quantize = [](float c) {
        // Maps -1 to 0, 0 to 32767 and 1 to 65534, which fits SpreadBits' 16 bits; the clamp holds
        // that range when rounding pushes a component past 1.
        return std::uint32_t(std::lround(double(std::clamp(c, -1.0f, 1.0f)) * 32767.0 + 32767.0));
    };
    return SpreadBits(quantize(d.x)) | (SpreadBits(quantize(d.y)) << 1);
}

// order holds offsets within each batch, starting again at 0, and not ray numbers in the whole
// set.
struct SRaySet {
    std::vector<float3> rays;
    std::vector<std::uint16_t> order;
};

// The set and its walking order for m rays, made once and shared read-only by the workers once
// filled. Not per thread: a thread_local with a destructor pins the module in memory for as long
// as the device's worker threads live, so that unloading it would keep its old state for the
// next load.
const SRaySet* CachedSet(std::uint32_t m) {
    // Offsets in a set of at most 65536 rays reach 65535 at most, so they fit the 16-bit order
    // entries; a larger limit would need that checked against kRayBatchSize.
    constexpr std::uint32_t kLargestCachedSet = 1u << 16;
    if (m == 0 || m > kLargestCachedSet) {
        return nullptr;
    }
    static std::mutex mutex;
    static std::map<std::uint32_t, SRaySet> sets;
    // Held while a new set is filled, so another thread asking for the same m waits and never sees
    // it half made. The pointer stays good after the unlock because map entries do not move when
    // others are added, and nothing erases or resizes them.
    const std::lock_guard lock(mutex);
    const auto [entry, added] = sets.try_emplace(m);
    SRaySet& set = entry->second;
    if (added) {
        set.rays.resize(m);
        for (std::uint32_t n = 0; n < m; ++n) {
            set.rays[n] = GenRay(n, m);
        }
        set.order.resize(m);
        for (std::uint32_t first = 0; first < m; first += kRayBatchSize) {
            const std::uint32_t count = std::min(kRayBatchSize, m - first);
            std::uint16_t* order = set.order.data() + first;
            std::iota(order, order + count, std::uint16_t(0));
            // The stable sort keeps rays with equal keys in ascending order, so the result does
            // not depend on the library's sorting method.
            std::stable_sort(order, order + count, [&](std::uint16_t a, std::uint16_t b) {
                return DiskCurveKey(set.rays[first + a]) < DiskCurveKey(set.rays[first + b]);
            });
        }
    }
    return &set;
}

} // namespace

// Each call takes the cache's lock, so fetch the pointer once before a loop over rays.
// CachedRayOrder reads the same entry, so the two arrays match for equal m.
const float3* CachedRaySet(std::uint32_t m) {
    const SRaySet* set = CachedSet(m);
    return set != nullptr ? set->rays.data() : nullptr;
}

const std::uint16_t* CachedRayOrder(std::uint32_t m) {
    const SRaySet* set = CachedSet(m);
    return set != nullptr ? set->order.data() : nullptr;
}

bool IsPointOnSurface(const LightingResources& r, std::int32_t surfaceIndex, float3 p) {
    return PointOnSurface(r, r.aSurfaces[std::uint32_t(surfaceIndex)], p);
}

bool IsSurfCrossed(const LightingResources& r, std::int32_t surfaceIndex, float3 start, float3 end,
                   float3& hit) {
    return SurfCrossed(r, r.aSurfaces[std::uint32_t(surfaceIndex)], start, end, hit);
}

bool TraceSurfaces(const LightingResources& r, std::int32_t sectorIndex, float3 start, float3 end,
                   float3& hit, std::int32_t& hitSurface) {
    // Reads the records even when r.walk is bound. On false, hit and hitSurface are left as they
    // were.
    const SWalkExit exit = PlainSectorExit(r, std::uint32_t(sectorIndex), start, end - start,
                                           make_float3(0.0f, 0.0f, 0.0f), 0.0f);
    if (exit.surface < 0) {
        return false;
    }
    hit = exit.hit;
    hitSurface = exit.surface;
    return true;
}

namespace {

// The walk with its loop inlined, once for each CPU build.
[[gnu::always_inline]] inline bool TraceRayBody(const LightingResources& r, SRayPayload& payload,
                                                std::int32_t sectorIndex, float3 origin,
                                                float3 delta, float3 inward,
                                                EReflection reflection) {
    // Mode and data source are settled here once per ray, as template arguments, so the walk's
    // loop does not test them at every sector. The prepared instances dereference r.walk and may
    // run only on this branch.
    if (r.walk != nullptr) {
        switch (reflection) {
        case EReflection::Gather:
            return Walk<EReflection::Gather, true>(r, payload, sectorIndex, origin, delta, inward);
        case EReflection::Record:
            return Walk<EReflection::Record, true>(r, payload, sectorIndex, origin, delta, inward);
        case EReflection::Skip:
            break;
        }
        return Walk<EReflection::Skip, true>(r, payload, sectorIndex, origin, delta, inward);
    }
    switch (reflection) {
    case EReflection::Gather:
        return Walk<EReflection::Gather, false>(r, payload, sectorIndex, origin, delta, inward);
    case EReflection::Record:
        return Walk<EReflection::Record, false>(r, payload, sectorIndex, origin, delta, inward);
    case EReflection::Skip:
        break;
    }
    return Walk<EReflection::Skip, false>(r, payload, sectorIndex, origin, delta, inward);
}

// Must be reached only through gTraceRay, which selects it when UseAvx2Build allows.
LANES_AVX2_BUILD bool TraceRayAvx2(const LightingResources& r, SRayPayload& payload,
                                   std::int32_t sectorIndex, float3 origin, float3 delta,
                                   float3 inward, EReflection reflection) {
    return TraceRayBody(r, payload, sectorIndex, origin, delta, inward, reflection);
}

bool TraceRayBaseline(const LightingResources& r, SRayPayload& payload, std::int32_t sectorIndex,
                      float3 origin, float3 delta, float3 inward, EReflection reflection) {
    return TraceRayBody(r, payload, sectorIndex, origin, delta, inward, reflection);
}

// Chosen once, when the module loads.
const auto gTraceRay = lanes::UseAvx2Build() ? &TraceRayAvx2 : &TraceRayBaseline;

} // namespace

// gTraceRay is set during static initialisation, so initialisers in other source files must not
// trace rays: the pointer may still be null then.
bool TraceSegment(const LightingResources& r, SRayPayload& payload, std::int32_t sectorIndex,
                  float3 origin, float3 delta, float3 inward, EReflection reflection) {
    return gTraceRay(r, payload, sectorIndex, origin, delta, inward, reflection);
}

bool TraceRay(const LightingResources& r, SRayPayload& payload, std::int32_t sectorIndex,
              float3 start, float3 end, EReflection reflection) {
    // The subtraction rounds, so a caller that already has the exact delta keeps it by calling
    // TraceSegment.
    return gTraceRay(r, payload, sectorIndex, start, end - start, make_float3(0.0f, 0.0f, 0.0f),
                     reflection);
}
