/*
 * Follows a segment from sector to sector and interpolates vertex colours at a point on a polygon.
 * For each sector, ReferenceTraceSegment asks Exit where the segment leaves; Exit takes the
 * candidate planes from Crossings, picks them in the order of Before and checks each polygon with
 * TestEdges. The adjoining sector of the surface found comes next, and the t of that exit is the
 * least t allowed there. Throughout, t is a fraction of delta: 0 at the origin, 1 at the segment's
 * end.
 */
#include "ReferenceWalk.h"

#include "kernels/KernelMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The index wraps, so corner i + 1 of the last edge is the first corner. The surface must have at
// least one vertex, or the remainder divides by zero.
float3 Corner(const LightingResources& r, const SSurface& s, std::uint32_t i) {
    return xyz(r.aVertices[s.nFirstVertex + i % s.nNumVertices].position);
}

// The crossing at t relative to the surface's first corner, against every edge: how far it lies
// outside the farthest one (negative inside), and whether every edge holds it.
struct PolygonTest {
    bool holds = true;
    float outside = -std::numeric_limits<float>::infinity();
};

PolygonTest TestEdges(const LightingResources& r, const SSurface& s, float3 o, float3 d, float t) {
    const float3 n = xyz(s.normal);
    const float3 p0 = Corner(r, s, 0);
    // Measured from the first corner, as the edges' corners are below, so the test works on small
    // differences and not on full world coordinates.
    const float3 h = (o - p0) + d * t;
    PolygonTest test;
    for (std::uint32_t i = 0; i < s.nNumVertices; ++i) {
        const float3 a = Corner(r, s, i);
        const float3 in = cross(n, Corner(r, s, i + 1) - a);
        const float len = length(in);
        // Two equal neighbouring corners give an edge without direction. Its zero vector makes e
        // zero, so the edge rejects nothing.
        const float3 inward = len > 0.0f ? in / len : make_float3(0, 0, 0);
        const float e = dot(inward, h - (a - p0));
        // Written as a negation so that a NaN distance counts as held. The tolerance lets a
        // crossing on a shared edge pass.
        test.holds = test.holds && !(e < -1e-4f);
        test.outside = std::max(test.outside, -e);
    }
    return test;
}

struct Crossing {
    float t;
    float key; // for crossings where the segment enters the sector: the extra way to the plane
    std::uint32_t surface;
    bool inPlane;
};

// a before b: a smaller t, or the same t and a key smaller beyond rounding.
bool Before(const Crossing& a, const Crossing& b) {
    // The key decides only between equal t. Keys 2 and 2.000001 count as equal, so neither comes
    // before the other and the sector's order decides.
    return a.t < b.t || (a.t == b.t && a.key + std::fabs(a.key) * 1e-6f < b.key);
}

// Every plane of the sector the segment leaves through.
std::vector<Crossing> Crossings(const LightingResources& r, const SSector& sector, float3 o,
                                float3 d, float3 inward, float entered) {
    std::vector<Crossing> all;
    for (std::uint32_t i = sector.nFirstSurface; i < sector.nFirstSurface + sector.nNumSurfaces;
         ++i) {
        const SSurface& s = r.aSurfaces[i];
        if (static_cast<std::int32_t>(s.nNumVertices) <= 0) {
            continue;
        }
        const float3 n = xyz(s.normal);
        const float nd = dot(n, d);
        // Normals point into the sector, so only a segment moving against the normal can leave.
        // The negated test also skips NaN.
        if (!(nd < 0.0f)) {
            continue;
        }
        // Signed distances of the segment's two ends from the plane. With ds = 3 and nd = -4, de
        // is -1 and the crossing is at t = 3 / 4. An end still more than 1e-5 inside means the
        // plane is not reached.
        const float ds = dot(n, o - Corner(r, s, 0));
        const float de = ds + nd;
        if (!(de <= 1e-5f)) {
            continue;
        }
        const bool inPlane = std::fabs(ds) <= 1e-5f && std::fabs(de) <= 1e-5f;
        if (inPlane && dot(n, inward) > 0.0f) {
            continue; // along the plane, inside
        }
        const float infinity = std::numeric_limits<float>::infinity();
        Crossing c{ds / -nd, infinity, i, inPlane};
        // The segment is already at or beyond this plane where it enters the sector, so the
        // crossing is put at the entry. Several planes can share that t, at a corner for example,
        // and the key then orders them; other crossings have an infinite key and come after these.
        if (inPlane || ds + entered * nd <= 1e-5f) {
            c.t = entered;
            c.key = dot(n, inward) / -nd;
        } else if (c.t < entered) {
            c.t = entered;
        }
        if (c.t < infinity) {
            all.push_back(c);
        }
    }
    return all;
}

// The exit: the crossings in order (each time the first, in the sector's order, that no other
// comes before), the first whose polygon holds it, else the nearest within 1e-3.
bool Exit(const LightingResources& r, const SSector& sector, float3 o, float3 d, float3 inward,
          float entered, Crossing& exit) {
    std::vector<Crossing> left = Crossings(r, sector, o, d, inward, entered);
    bool found = false;
    float nearest = 1e-3f;
    while (!left.empty()) {
        // Picked by scanning, because equality within a tolerance does not carry over from pair to
        // pair, and std::sort needs an ordering where it does.
        std::size_t first = 0;
        for (std::size_t k = 1; k < left.size(); ++k) {
            if (Before(left[k], left[first])) {
                first = k;
            }
        }
        const Crossing c = left[first];
        // Erasing keeps the others in the sector's order, on which ties depend.
        left.erase(left.begin() + std::ptrdiff_t(first));
        if (c.inPlane) {
            exit = c;
            return true;
        }
        const PolygonTest test = TestEdges(r, r.aSurfaces[c.surface], o, d, c.t);
        if (test.holds) {
            exit = c;
            return true;
        }
        // Remembers a near miss in case no polygon holds its crossing, as at a crack between two
        // surfaces. On equal distances the earlier crossing stays.
        if (test.outside <= nearest && (!found || test.outside < nearest)) {
            exit = c;
            nearest = test.outside;
            found = true;
        }
    }
    return found;
}

} // namespace

float4 ReferenceInterpolateSurfaceLight(const LightingResources& r, std::int32_t surface,
                                        float3 p) {
    const SSurface& s = r.aSurfaces[surface];
    const std::uint32_t count = s.nNumVertices;
    if (r.aVertexColors.data() == nullptr || count == 0) {
        return Splat(0.0f);
    }
    const auto color = [&](std::uint32_t k) { return r.aVertexColors[s.nFirstVertex + k % count]; };
    const auto distance = [&](std::uint32_t k) { return length(Corner(r, s, k) - p); };
    const auto direction = [&](std::uint32_t k) { return (Corner(r, s, k) - p) / distance(k); };
    for (std::uint32_t k = 0; k < count; ++k) {
        // At a corner the direction would be divided by almost zero, so the corner's own colour is
        // the answer.
        if (distance(k) < 1e-6f) {
            return color(k);
        }
    }
    const auto sine = [&](std::uint32_t k) {
        return length(cross(direction(k), direction(k + 1)));
    };
    const auto cosine = [&](std::uint32_t k) { return dot(direction(k), direction(k + 1)); };
    for (std::uint32_t k = 0; k < count; ++k) {
        // Opposite directions to two neighbouring corners mean that p lies on the edge between
        // them, where the half-angle tangent has no bound. The colours are blended linearly
        // instead: distances 1 and 3 give the nearer corner 3/4 and the other 1/4.
        if (cosine(k) < 0.0f && sine(k) <= 1e-6f) {
            const float a = distance(k), b = distance(k + 1);
            return (color(k) * b + color(k + 1) * a) / (a + b);
        }
    }
    // tan of half the angle edge (k, k + 1) subtends.
    const auto tanHalf = [&](std::uint32_t k) {
        const float c = cosine(k);
        // Both forms equal the tangent of the half angle; the choice keeps the divisor away from
        // zero. For cosine -0.6 and sine 0.8 the second gives 1.6 / 0.8 = 2.
        return c >= 0.0f ? sine(k) / (1.0f + c) : (1.0f - c) / sine(k);
    };
    float4 sum = Splat(0.0f);
    float weightSum = 0.0f;
    for (std::uint32_t k = 0; k < count; ++k) {
        // Adding count - 1 names the previous edge without wrapping below zero at k = 0. At the
        // centre of a square all corners get equal weights.
        const float weight = (tanHalf(k + count - 1) + tanHalf(k)) / distance(k);
        sum += color(k) * weight;
        weightSum += weight;
    }
    if (weightSum < 1e-5f) {
        return Splat(0.0f);
    }
    return sum / weightSum;
}

bool ReferenceTraceSegment(const LightingResources& r, SRayPayload& payload, std::int32_t sector,
                           float3 origin, float3 delta, float3 inward, bool gatherReflection) {
    std::int32_t recurse = 0;
    std::int32_t current = sector;
    std::int32_t previous = -1;
    float entered = 0.0f;
    payload.nHitSurfaceIndex = -1;
    payload.hitPos = origin;
    payload.attenuation = Splat(1.0f);
    // Ends at a surface with no adjoining sector, at one that leads back into the same sector, or
    // after kMaxRecursion crossings. In each case the last surface crossed is reported as the hit.
    while (current >= 0 && current != previous && recurse < kMaxRecursion) {
        Crossing exit{};
        if (!Exit(r, r.aSectors[current], origin, delta, inward, entered, exit)) {
            // The payload keeps the last crossing recorded, so callers must go by the result and
            // not by nHitSurfaceIndex.
            return false;
        }
        const float3 hit = origin + delta * exit.t;
        const auto hitSurface = static_cast<std::int32_t>(exit.surface);
        payload.nHitSurfaceIndex = hitSurface;
        payload.hitPos = hit;
        previous = current;
        const SSurface& s = r.aSurfaces[hitSurface];
        current = s.nAdjoinSector;
        if (current >= 0) {
            if ((s.nFlags & EGpuSurface_IsVisible) != 0) {
                const bool translucent = (s.nFlags & EGpuSurface_IsTranslucent) != 0;
                float4 albedo = s.albedo;
                float4 emissive = s.emissive;
                if (translucent) {
                    albedo *= kSurfaceAlpha;
                    emissive *= kSurfaceAlpha;
                }
                if (gatherReflection) {
                    const float4 light = ReferenceInterpolateSurfaceLight(r, hitSurface, hit);
                    // Uses the attenuation from before this surface, so the order with the step
                    // below matters: a surface does not dim its own light.
                    payload.reflection += (albedo * light + emissive) * payload.attenuation;
                }
                if (translucent) {
                    // The albedo is already scaled by kSurfaceAlpha. If that were 0.5, an albedo
                    // of 0.4 would give the factor 0.2 + 0.5 = 0.7.
                    payload.attenuation *= AddScalar(albedo, 1.0f - kSurfaceAlpha);
                }
            }
            ++recurse;
            // Origin and delta stay as they were and only the lower bound moves, so rounding does
            // not build up from sector to sector.
            entered = exit.t;
        }
    }
    return payload.nHitSurfaceIndex >= 0;
}
