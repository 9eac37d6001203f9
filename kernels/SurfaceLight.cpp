// Light interpolated over a polygon with mean-value weights. Corner k's weight is (tan of half
// the angle that edge (k - 1, k) subtends at the point + that of edge (k, k + 1)) over the
// corner's distance. The weights grow without bound towards a corner and towards an edge, where
// the interpolation tends to the corner's light and to the linear blend of the edge's corners;
// those limits are taken exactly when the point is there, so the light is continuous across the
// polygon and a corner gives back its own light.

#include "kernels/SurfaceLight.h"

#include "kernels/Baking.h"
#include "kernels/KernelMath.h"
#include "kernels/Lanes.h"

#include <cmath>

namespace {

float3 CornerPosition(const LightingResources& r, std::uint32_t vertex) {
    return xyz(r.aVertices[vertex].position);
}

// A corner as seen from the point: the unit direction to it and its distance.
struct SCornerView {
    float3 direction;
    float distance;
};

SCornerView ViewCorner(const LightingResources& r, std::uint32_t vertex, float3 p) {
    const float3 w = CornerPosition(r, vertex) - p;
    const float distance = length(w);
    return {w / distance, distance};
}

// The sine and cosine of the angle between the directions to an edge's two corners.
struct SEdgeView {
    float sine;
    float cosine;
};

SEdgeView ViewEdge(const SCornerView& a, const SCornerView& b) {
    return {length(cross(a.direction, b.direction)), dot(a.direction, b.direction)};
}

bool OnEdge(const SEdgeView& e) {
    return e.cosine < 0.0f && e.sine <= kOnEdgeSine;
}

float EdgeTerm(const SEdgeView& e) {
    return TanHalfAngle(e.sine, e.cosine);
}

// Corner by corner, each corner's view and each edge's term computed once and handed on.
float4 InterpolateCornerByCorner(const LightingResources& r, const SSurface& s, float3 p) {
    const std::uint32_t count = s.nNumVertices;
    const SCornerView first = ViewCorner(r, s.nFirstVertex, p);
    const float firstEdge = EdgeTerm(ViewEdge(ViewCorner(r, s.nFirstVertex + count - 1, p), first));
    SCornerView current = first;
    float edgeBefore = firstEdge;
    float4 sum = Splat(0.0f);
    float weightSum = 0.0f;
    for (std::uint32_t k = 0; k < count; ++k) {
        const bool last = k + 1 == count;
        const SCornerView next = last ? first : ViewCorner(r, s.nFirstVertex + k + 1, p);
        const float edgeAfter = last ? firstEdge : EdgeTerm(ViewEdge(current, next));
        const float weight = (edgeBefore + edgeAfter) / current.distance;
        sum += r.aVertexColors[s.nFirstVertex + k] * weight;
        weightSum += weight;
        current = next;
        edgeBefore = edgeAfter;
    }
    if (weightSum < kLeastWeightSum) {
        return Splat(0.0f);
    }
    return sum / weightSum;
}

// Up to this many corners, the directions, edge terms and weights are computed four corners at a
// time.
constexpr std::uint32_t kLaneCorners = 64;

// The same weights, four at a time, with every lane doing the scalar operations in the same order
// (the sine and cosine of an edge's angle are symmetric in its two directions, bit for bit).
// False when p is at the polygon's boundary (where the mean-value weights do not apply);
// otherwise weight[k] is corner k's weight, not yet divided by their sum.
bool MeanValueWeightsFourAtATime(const LightingResources& r, const SSurface& s, float3 p,
                                 float* weight) {
    using namespace lanes;
    const std::uint32_t count = s.nNumVertices;
    // Room for the wrapped neighbour and for the last group's unused lanes.
    constexpr std::uint32_t kSize = kLaneCorners + 8;
    alignas(16) float wx[kSize], wy[kSize], wz[kSize];
    alignas(16) float dx[kSize], dy[kSize], dz[kSize], distance[kSize];
    alignas(16) float edge[kSize] = {}; // edge[k + 1]: corners k and k + 1; edge[0]: the last
    for (std::uint32_t k = 0; k < count + 4; ++k) {
        const float3 w = CornerPosition(r, s.nFirstVertex + (k < count ? k : 0)) - p;
        wx[k] = w.x;
        wy[k] = w.y;
        wz[k] = w.z;
    }
    const Lanes snap = Splat4(kCornerSnap);
    unsigned atBoundary = 0;
    for (std::uint32_t k = 0; k < count; k += 4) {
        const Lanes x = Load(wx + k), y = Load(wy + k), z = Load(wz + k);
        const Lanes d = Sqrt(x * x + y * y + z * z);
        atBoundary |= Bits(d < snap) & (count - k >= 4 ? 15u : (1u << (count - k)) - 1u);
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
    const Lanes one = Splat4(1.0f), zero = Splat4(0.0f), onEdge = Splat4(kOnEdgeSine);
    for (std::uint32_t k = 0; k < count && atBoundary == 0; k += 4) {
        const Lanes ax = Load(dx + k), ay = Load(dy + k), az = Load(dz + k);
        const Lanes bx = Load(dx + k + 1), by = Load(dy + k + 1), bz = Load(dz + k + 1);
        const Lanes cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
        const Lanes sine = Sqrt(cx * cx + cy * cy + cz * cz);
        const Lanes cosine = ax * bx + ay * by + az * bz;
        atBoundary |= Bits((cosine < zero) & (sine <= onEdge)) &
                      (count - k >= 4 ? 15u : (1u << (count - k)) - 1u);
        const Lanes acute = sine / (one + cosine), obtuse = (one - cosine) / sine;
        Store(edge + k + 1, cosine >= zero ? acute : obtuse);
    }
    if (atBoundary != 0) {
        return false;
    }
    edge[0] = edge[count];
    for (std::uint32_t k = 0; k < count; ++k) {
        weight[k] = (edge[k] + edge[k + 1]) / distance[k];
    }
    return true;
}

float4 InterpolateFourAtATime(const LightingResources& r, const SSurface& s, float3 p) {
    float weight[kLaneCorners];
    float4 light;
    if (!MeanValueWeightsFourAtATime(r, s, p, weight)) {
        if (InterpolateAtBoundary(r, s, p, light)) {
            return light;
        }
        return InterpolateCornerByCorner(r, s, p);
    }
    float4 sum = Splat(0.0f);
    float weightSum = 0.0f;
    for (std::uint32_t k = 0; k < s.nNumVertices; ++k) {
        sum += r.aVertexColors[s.nFirstVertex + k] * weight[k];
        weightSum += weight[k];
    }
    if (weightSum < kLeastWeightSum) {
        return Splat(0.0f);
    }
    return sum / weightSum;
}

} // namespace

bool InterpolateAtBoundary(const LightingResources& r, const SSurface& s, float3 p, float4& light) {
    const std::uint32_t count = s.nNumVertices;
    for (std::uint32_t k = 0; k < count; ++k) {
        if (length(CornerPosition(r, s.nFirstVertex + k) - p) < kCornerSnap) {
            light = r.aVertexColors[s.nFirstVertex + k];
            return true;
        }
    }
    SCornerView current = ViewCorner(r, s.nFirstVertex, p);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t k1 = k + 1 == count ? 0 : k + 1;
        const SCornerView next = ViewCorner(r, s.nFirstVertex + k1, p);
        if (OnEdge(ViewEdge(current, next))) {
            light =
                EdgeBlend(r.aVertexColors[s.nFirstVertex + k], r.aVertexColors[s.nFirstVertex + k1],
                          current.distance, next.distance);
            return true;
        }
        current = next;
    }
    return false;
}

float4 InterpolateSurfaceLight(const LightingResources& r, std::int32_t surfaceIndex, float3 p) {
    const SSurface& s = r.aSurfaces[std::uint32_t(surfaceIndex)];
    const std::uint32_t count = s.nNumVertices;
    if (r.aVertexColors.data() == nullptr || count == 0) {
        return Splat(0.0f); // nothing bound reads as zero
    }
    if (count <= kLaneCorners) {
        return InterpolateFourAtATime(r, s, p);
    }
    float4 light;
    return InterpolateAtBoundary(r, s, p, light) ? light : InterpolateCornerByCorner(r, s, p);
}

bool SurfaceLightWeights(const LightingResources& r, const SSurface& s, float3 p, float* weights) {
    const std::uint32_t count = s.nNumVertices;
    if (count == 0) {
        return false;
    }
    // A ray stopped where it started, at a corner the surface shares with the ray's own, is the
    // common case at a boundary: looked for first.
    for (std::uint32_t k = 0; k < count; ++k) {
        if (length(CornerPosition(r, s.nFirstVertex + k) - p) < kCornerSnap) {
            for (std::uint32_t j = 0; j < count; ++j) {
                weights[j] = j == k ? 1.0f : 0.0f;
            }
            return true;
        }
    }
    if (count <= kLaneCorners && MeanValueWeightsFourAtATime(r, s, p, weights)) {
        float weightSum = 0.0f;
        for (std::uint32_t k = 0; k < count; ++k) {
            weightSum += weights[k];
        }
        if (!(weightSum >= kLeastWeightSum)) {
            return false;
        }
        for (std::uint32_t k = 0; k < count; ++k) {
            weights[k] /= weightSum;
        }
        return true;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        weights[k] = 0.0f;
    }
    const SCornerView first = ViewCorner(r, s.nFirstVertex, p);
    SCornerView current = first;
    float firstTerm = 0.0f; // edge (0, 1)
    float lastTerm = 0.0f;  // edge (count - 1, 0)
    float weightSum = 0.0f;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t k1 = k + 1 == count ? 0 : k + 1;
        const SCornerView next = k1 == 0 ? first : ViewCorner(r, s.nFirstVertex + k1, p);
        const SEdgeView edge = ViewEdge(current, next);
        if (OnEdge(edge)) {
            for (std::uint32_t j = 0; j < k; ++j) {
                weights[j] = 0.0f;
            }
            const float total = current.distance + next.distance;
            weights[k] = next.distance / total;
            weights[k1] = current.distance / total;
            return true;
        }
        // weights[k1] holds the term of the edge before it until the edge after is known.
        const float term = EdgeTerm(edge);
        if (k1 == 0) {
            lastTerm = term;
        }
        if (k == 0) {
            firstTerm = term;
        } else {
            weights[k] = (weights[k] + term) / current.distance;
            weightSum += weights[k];
        }
        if (k1 != 0) {
            weights[k1] = term;
        }
        current = next;
    }
    weights[0] = (lastTerm + firstTerm) / first.distance;
    weightSum += weights[0];
    if (!(weightSum >= kLeastWeightSum)) {
        return false;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        weights[k] /= weightSum;
    }
    return true;
}
