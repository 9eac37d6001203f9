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
constexpr float kInvTwoPow32 = 2.3283064365386963e-10f;

bool TestMask(const KernelArray<const std::uint32_t>& words, std::uint32_t index) {
    // A word past the bound array reads as zero.
    return ((words.ReadOrZero(index / 32) >> (index % 32)) & 1u) != 0;
}

float3 VertexPosition(const LightingResources& r, std::uint32_t vertexIndex) {
    return xyz(r.aVertices[vertexIndex].position);
}

bool PointOnSurface(const LightingResources& r, const SSurface& s, float3 p) {
    const std::uint32_t count = s.nNumVertices;
    if (count == 0) {
        return true;
    }
    const float3 n = xyz(s.normal);
    const float3 first = VertexPosition(r, s.nFirstVertex);
    float3 v1 = first;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each corner is read once: the end of one edge is the start of the next.
        const float3 v2 = i + 1 == count ? first : VertexPosition(r, s.nFirstVertex + i + 1);
        if (dot(cross(n, v2 - v1), p - v1) < kEdgeTolerance) {
            return false;
        }
        v1 = v2;
    }
    return true;
}

bool SurfCrossed(const LightingResources& r, const SSurface& s, float3 start, float3 end,
                 float3& hit) {
    hit = make_float3(0.0f, 0.0f, 0.0f);
    if (static_cast<std::int32_t>(s.nNumVertices) <= 0) {
        return false;
    }
    const float3 n = xyz(s.normal);
    const float3 p0 = VertexPosition(r, s.nFirstVertex);
    const float ds = dot(n, start - p0);
    const float de = dot(n, end - p0);
    if ((ds > kPlaneTolerance && de > kPlaneTolerance) ||
        (ds < -kPlaneTolerance && de < -kPlaneTolerance)) {
        return false;
    }
    if (std::fabs(ds) <= kPlaneTolerance && std::fabs(de) <= kPlaneTolerance) {
        hit = start; // the segment lies in the plane
        return true;
    }
    const float t = ds / (ds - de);
    hit = start + (end - start) * t;
    return PointOnSurface(r, s, hit);
}

// The surface scan of one sector. Only surfaces that the segment crosses from their front (on
// its way out) are candidates; one dot product rejects the others before any vertex is read.
bool SectorExit(const LightingResources& r, std::int32_t sectorIndex, float3 start, float3 end,
                float3 direction, float3& hit, std::int32_t& hitSurface) {
    const SSector& sector = r.aSectors[std::uint32_t(sectorIndex)];
    const std::uint32_t first = sector.nFirstSurface;
    const std::uint32_t last = first + sector.nNumSurfaces;
    for (std::uint32_t i = first; i < last; ++i) {
        const SSurface& s = r.aSurfaces[i];
        if (!(dot(xyz(s.normal), direction) < 0.0f)) {
            continue;
        }
        if (SurfCrossed(r, s, start, end, hit)) {
            hitSurface = static_cast<std::int32_t>(i);
            return true;
        }
    }
    return false;
}

// Inlined into TraceRay so that each of its CPU builds has the walk's loop in its own code.
template <EReflection kReflection, bool kPrepared>
[[gnu::always_inline]] inline bool Walk(const LightingResources& r, SRayPayload& payload,
                                        std::int32_t sectorIndex, float3 start, float3 end) {
    std::int32_t recurse = 0;
    std::int32_t current = sectorIndex;
    std::int32_t previous = -1;
    payload.nHitSurfaceIndex = -1;
    payload.hitPos = start;
    payload.attenuation = Splat(1.0f);
    const float3 direction = end - start;

    while (current >= 0 && current != previous && recurse < kMaxRecursion) {
        SWalkExit exit{start, -1, -1, 0};
        if constexpr (kPrepared) {
            exit = PreparedSectorExit(*r.walk, std::uint32_t(current), start, end, direction);
        } else if (SectorExit(r, current, start, end, direction, exit.hit, exit.surface)) {
            const SSurface& s = r.aSurfaces[std::uint32_t(exit.surface)];
            exit.adjoin = s.nAdjoinSector;
            exit.flags = s.nFlags;
        }
        const std::int32_t hitSurface = exit.surface;
        const float3 hit = exit.hit;
        if (hitSurface < 0) {
            return false; // the segment ends inside this sector
        }
        payload.nHitSurfaceIndex = hitSurface;
        payload.hitPos = hit;
        previous = current;
        current = exit.adjoin;
        if (current < 0) {
            continue; // a solid surface: the loop ends
        }
        CrossAdjoin<kReflection>(r, payload, hitSurface, exit.flags, hit);
        ++recurse;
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
    return (r.aSurfaces[std::uint32_t(surfaceIndex)].nFlags & EGpuSurface_IsVisible) != 0;
}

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
    const float3 up = std::fabs(normal.z) < kPoleThreshold ? make_float3(0.0f, 0.0f, 1.0f)
                                                           : make_float3(1.0f, 0.0f, 0.0f);
    const float3 tangent = normalize(cross(up, normal));
    const float3 binormal = cross(normal, tangent);
    return {tangent, binormal, normal};
}

float3 GenRay(std::uint32_t n, std::uint32_t m) {
    std::uint32_t bits = n;
    bits = (bits << 16) | (bits >> 16);
    bits = ((bits & 0x55555555u) << 1) | ((bits & 0xAAAAAAAAu) >> 1);
    bits = ((bits & 0x33333333u) << 2) | ((bits & 0xCCCCCCCCu) >> 2);
    bits = ((bits & 0x0F0F0F0Fu) << 4) | ((bits & 0xF0F0F0F0u) >> 4);
    bits = ((bits & 0x00FF00FFu) << 8) | ((bits & 0xFF00FF00u) >> 8);
    const float v = float(bits) * kInvTwoPow32;
    float u = float(n) / float(m);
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
        return std::uint32_t(std::lround(double(std::clamp(c, -1.0f, 1.0f)) * 32767.0 + 32767.0));
    };
    return SpreadBits(quantize(d.x)) | (SpreadBits(quantize(d.y)) << 1);
}

struct SRaySet {
    std::vector<float3> rays;
    std::vector<std::uint16_t> order;
};

// The set and its walking order for m rays, made once and shared read-only by the workers once
// filled. Not per thread: a thread_local with a destructor pins the module in memory for as long
// as the device's worker threads live, so that unloading it would keep its old state for the
// next load.
const SRaySet* CachedSet(std::uint32_t m) {
    constexpr std::uint32_t kLargestCachedSet = 1u << 16;
    if (m == 0 || m > kLargestCachedSet) {
        return nullptr;
    }
    static std::mutex mutex;
    static std::map<std::uint32_t, SRaySet> sets;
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
            std::stable_sort(order, order + count, [&](std::uint16_t a, std::uint16_t b) {
                return DiskCurveKey(set.rays[first + a]) < DiskCurveKey(set.rays[first + b]);
            });
        }
    }
    return &set;
}

} // namespace

const float3* CachedRaySet(std::uint32_t m) {
    const SRaySet* set = CachedSet(m);
    return set != nullptr ? set->rays.data() : nullptr;
}

const std::uint16_t* CachedRayOrder(std::uint32_t m) {
    const SRaySet* set = CachedSet(m);
    return set != nullptr ? set->order.data() : nullptr;
}

namespace {

// A corner as seen from the interpolated point: the unit direction to it and its distance (with
// the guard added).
struct SCornerView {
    float3 direction;
    float distance;
};

SCornerView ViewCorner(const LightingResources& r, std::uint32_t vertex, float3 p) {
    const float3 w = VertexPosition(r, vertex) - p;
    const float distance = length(w) + kInterpolationGuard;
    return {w / distance, distance};
}

// tan(angle / 2) between two corner directions, as the mean-value weights use it.
float TanHalfAngle(float3 a, float3 b) {
    return length(cross(a, b)) / (1.0f + dot(a, b) + kInterpolationGuard);
}

// Mean-value weights: corner k's weight is (tan of the half angle to corner k - 1 + that to
// corner k + 1) over its distance. Corner by corner, each corner's direction and each edge's
// half-angle term computed once and handed on to the next corner.
float4 InterpolateCornerByCorner(const LightingResources& r, const SSurface& s, float3 p) {
    const std::uint32_t count = s.nNumVertices;
    const SCornerView first = ViewCorner(r, s.nFirstVertex, p);
    const float firstEdge =
        TanHalfAngle(first.direction, ViewCorner(r, s.nFirstVertex + count - 1, p).direction);
    SCornerView current = first;
    float edgeBefore = firstEdge;
    float4 sum = Splat(0.0f);
    float weightSum = 0.0f;
    for (std::uint32_t k = 0; k < count; ++k) {
        const bool last = k + 1 == count;
        const SCornerView next = last ? first : ViewCorner(r, s.nFirstVertex + k + 1, p);
        const float edgeAfter = last ? firstEdge : TanHalfAngle(next.direction, current.direction);
        const float weight = (edgeBefore + edgeAfter) / current.distance;
        const float4 color = r.aVertexColors[s.nFirstVertex + k];
        sum += color * weight;
        weightSum += weight;
        current = next;
        edgeBefore = edgeAfter;
    }
    if (weightSum < kInterpolationGuard) {
        return Splat(0.0f);
    }
    return sum / weightSum;
}

// Up to this many corners, the directions, edge terms and weights are computed four corners at a
// time.
constexpr std::uint32_t kLaneCorners = 64;

// The same weights, four at a time, with every lane doing the scalar operations in the same order
// (tan of the half angle is symmetric in its two directions, bit for bit); the sums then run
// corner by corner as before.
float4 InterpolateFourAtATime(const LightingResources& r, const SSurface& s, float3 p) {
    using namespace lanes;
    const std::uint32_t count = s.nNumVertices;
    // Room for the wrapped neighbour and for the last group's unused lanes.
    constexpr std::uint32_t kSize = kLaneCorners + 8;
    alignas(16) float wx[kSize], wy[kSize], wz[kSize];
    alignas(16) float dx[kSize], dy[kSize], dz[kSize], distance[kSize];
    alignas(16) float edge[kSize]; // edge[k + 1]: corners k and k + 1; edge[0]: the last one
    for (std::uint32_t k = 0; k < count + 4; ++k) {
        const float3 w = VertexPosition(r, s.nFirstVertex + (k < count ? k : 0)) - p;
        wx[k] = w.x;
        wy[k] = w.y;
        wz[k] = w.z;
    }
    const Lanes guard = Splat4(kInterpolationGuard);
    for (std::uint32_t k = 0; k < count; k += 4) {
        const Lanes x = Load(wx + k), y = Load(wy + k), z = Load(wz + k);
        const Lanes d = Sqrt(x * x + y * y + z * z) + guard;
        Store(distance + k, d);
        Store(dx + k, x / d);
        Store(dy + k, y / d);
        Store(dz + k, z / d);
    }
    // Corner 0's direction again after the last corner, so each corner's next is one load away.
    for (std::uint32_t k = count; k < count + 5; ++k) {
        dx[k] = dx[k - count];
        dy[k] = dy[k - count];
        dz[k] = dz[k - count];
    }
    const Lanes one = Splat4(1.0f);
    for (std::uint32_t k = 0; k < count; k += 4) {
        const Lanes ax = Load(dx + k), ay = Load(dy + k), az = Load(dz + k);
        const Lanes bx = Load(dx + k + 1), by = Load(dy + k + 1), bz = Load(dz + k + 1);
        const Lanes cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
        const Lanes tan =
            Sqrt(cx * cx + cy * cy + cz * cz) / (one + (ax * bx + ay * by + az * bz) + guard);
        Store(edge + k + 1, tan);
    }
    edge[0] = edge[count];
    float4 sum = Splat(0.0f);
    float weightSum = 0.0f;
    for (std::uint32_t k = 0; k < count; ++k) {
        const float weight = (edge[k] + edge[k + 1]) / distance[k];
        const float4 color = r.aVertexColors[s.nFirstVertex + k];
        sum += color * weight;
        weightSum += weight;
    }
    if (weightSum < kInterpolationGuard) {
        return Splat(0.0f);
    }
    return sum / weightSum;
}

} // namespace

float4 InterpolateSurfaceLight(const LightingResources& r, std::int32_t surfaceIndex, float3 p) {
    const SSurface& s = r.aSurfaces[std::uint32_t(surfaceIndex)];
    const std::uint32_t count = s.nNumVertices;
    if (r.aVertexColors.data() == nullptr || count == 0) {
        return Splat(0.0f); // nothing bound reads as zero
    }
    return count <= kLaneCorners ? InterpolateFourAtATime(r, s, p)
                                 : InterpolateCornerByCorner(r, s, p);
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
    return SectorExit(r, sectorIndex, start, end, end - start, hit, hitSurface);
}

namespace {

// The walk with its loop inlined, once for each CPU build.
[[gnu::always_inline]] inline bool TraceRayBody(const LightingResources& r, SRayPayload& payload,
                                                std::int32_t sectorIndex, float3 start, float3 end,
                                                EReflection reflection) {
    if (r.walk != nullptr) {
        return reflection == EReflection::Gather
                   ? Walk<EReflection::Gather, true>(r, payload, sectorIndex, start, end)
                   : Walk<EReflection::Skip, true>(r, payload, sectorIndex, start, end);
    }
    return reflection == EReflection::Gather
               ? Walk<EReflection::Gather, false>(r, payload, sectorIndex, start, end)
               : Walk<EReflection::Skip, false>(r, payload, sectorIndex, start, end);
}

LANES_AVX2_BUILD bool TraceRayAvx2(const LightingResources& r, SRayPayload& payload,
                                   std::int32_t sectorIndex, float3 start, float3 end,
                                   EReflection reflection) {
    return TraceRayBody(r, payload, sectorIndex, start, end, reflection);
}

bool TraceRayBaseline(const LightingResources& r, SRayPayload& payload, std::int32_t sectorIndex,
                      float3 start, float3 end, EReflection reflection) {
    return TraceRayBody(r, payload, sectorIndex, start, end, reflection);
}

// Chosen once, when the module loads.
const auto gTraceRay = lanes::UseAvx2Build() ? &TraceRayAvx2 : &TraceRayBaseline;

} // namespace

bool TraceRay(const LightingResources& r, SRayPayload& payload, std::int32_t sectorIndex,
              float3 start, float3 end, EReflection reflection) {
    return gTraceRay(r, payload, sectorIndex, start, end, reflection);
}
