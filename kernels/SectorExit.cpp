/*
 * Finds the surface through which a segment leaves a sector by trying the plane crossings in
 * order, and works out the way into a sector from a point in it. ResolveSectorExit gathers the
 * crossings, asks TestPolygon about each, and settles for a near miss only if no polygon holds its
 * point. Corners are handled relative to a first corner to keep rounding small.
 */
#include "kernels/SectorExit.h"

#include "kernels/WalkGeometry.h"

#include <algorithm>
#include <vector>

namespace {

float3 Corner(const LightingResources& r, const SSurface& s, std::uint32_t k) {
    return xyz(r.aVertices[s.nFirstVertex + k].position);
}

// The farthest the crossing at t lies outside one of the polygon's edges (negative inside), and
// whether every edge holds it. Kept apart because a NaN distance holds the point (as in the
// quad tests, where it fails no comparison) but makes no distance.
struct SPolygonTest {
    bool holds;
    float outside;
};

SPolygonTest TestPolygon(const LightingResources& r, const SSurface& s, float3 o, float3 d,
                         float t) {
    const std::uint32_t count = s.nNumVertices;
    const float3 n = xyz(s.normal);
    const float3 p0 = Corner(r, s, 0);
    const float3 h = LocalCrossing(p0, o, d, t);
    // Starting from minus infinity lets the first edge set the distance.
    SPolygonTest test{true, -kNoCrossing};
    for (std::uint32_t k = 0; k < count; ++k) {
        const float3 c1 = Corner(r, s, k + 1 == count ? 0 : k + 1);
        const float e = EdgeDistance(EdgeFrame(n, p0, Corner(r, s, k), c1), h);
        // With e = -0.0005 the point is not held, but it lies only 0.0005 outside and can still
        // win as the nearest.
        if (e < -kEdgeTolerance) {
            test.holds = false;
        }
        // The argument order matters: std::max returns its first argument when the second is NaN,
        // so a NaN edge leaves the distance alone.
        test.outside = std::max(test.outside, -e);
    }
    return test;
}

struct SCandidate {
    SPlaneCrossing crossing;
    std::uint32_t surface;
};

} // namespace

bool PolygonHolds(const LightingResources& r, const SSurface& s, float3 o, float3 d, float t) {
    return TestPolygon(r, s, o, d, t).holds;
}

SWalkExit ResolveSectorExit(const LightingResources& r, std::uint32_t sectorIndex, float3 o,
                            float3 d, float3 inward, float t0) {
    const SSector& sector = r.aSectors[sectorIndex];
    std::vector<SCandidate> candidates;
    for (std::uint32_t i = sector.nFirstSurface; i < sector.nFirstSurface + sector.nNumSurfaces;
         ++i) {
        const SSurface& s = r.aSurfaces[i];
        // Read as signed, so a count with its top bit set is skipped like zero.
        if (static_cast<std::int32_t>(s.nNumVertices) <= 0) {
            continue; // never crossed
        }
        const SPlaneCrossing c = CrossPlane(xyz(s.normal), Corner(r, s, 0), o, d, inward, t0);
        if (c.t < kNoCrossing) {
            candidates.push_back({c, i});
        }
    }
    // The candidates in the walks' order: each time the first one (in the sector's order) that
    // no other precedes, as the walks' single pass finds the first.
    const SCandidate* nearest = nullptr;
    float nearestOutside = kSeamTolerance;
    std::vector<bool> taken(candidates.size(), false);
    // Picked one by one rather than with std::sort: the slack in Precedes means that equal keys
    // need not be equal in a chain, which breaks the ordering std::sort requires.
    for (std::size_t round = 0; round < candidates.size(); ++round) {
        std::size_t next = candidates.size();
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            if (!taken[k] && (next == candidates.size() ||
                              Precedes(candidates[k].crossing, candidates[next].crossing))) {
                next = k;
            }
        }
        taken[next] = true;
        const SCandidate& c = candidates[next];
        const SSurface& s = r.aSurfaces[c.surface];
        bool holds = c.crossing.inPlane;
        if (!holds) {
            const SPolygonTest test = TestPolygon(r, s, o, d, c.crossing.t);
            holds = test.holds;
            // The first near miss may lie exactly at the tolerance; a later one must be strictly
            // closer, so ties keep the earlier crossing.
            if (!holds && test.outside <= nearestOutside &&
                (nearest == nullptr || test.outside < nearestOutside)) {
                nearest = &c;
                nearestOutside = test.outside;
            }
        }
        if (holds) {
            // A polygon that holds the point beats any near miss noted before it.
            nearest = &c;
            break;
        }
    }
    if (nearest == nullptr) {
        // Callers must look at the surface of -1, as t = 0 is also a possible exit.
        return {o, 0.0f, -1, -1, 0};
    }
    const SSurface& s = r.aSurfaces[nearest->surface];
    return {LevelCrossing(o, d, nearest->crossing.t), nearest->crossing.t,
            static_cast<std::int32_t>(nearest->surface), s.nAdjoinSector, s.nFlags};
}

SSectorMiddle SectorMiddle(const LightingResources& r, std::uint32_t sectorIndex) {
    const SSector& sector = r.aSectors[sectorIndex];
    SSectorMiddle middle{make_float3(0, 0, 0), make_float3(0, 0, 0), 0};
    std::uint32_t corners = 0;
    for (std::uint32_t i = sector.nFirstSurface; i < sector.nFirstSurface + sector.nNumSurfaces;
         ++i) {
        const SSurface& s = r.aSurfaces[i];
        if (static_cast<std::int32_t>(s.nNumVertices) <= 0) {
            continue;
        }
        for (std::uint32_t k = 0; k < s.nNumVertices; ++k) {
            const float3 p = Corner(r, s, k);
            if (corners == 0) {
                middle.first = p;
            }
            // A corner counts once for each surface that has it. For x values 1000, 1002 and 1004
            // the offsets add up to 6, and the mean offset is 2.
            middle.offset += p - middle.first;
            ++corners;
        }
    }
    if (corners > 0) {
        middle.offset = middle.offset / float(corners);
    }
    middle.corners = corners;
    return middle;
}

float3 SectorInward(const LightingResources& r, std::uint32_t sectorIndex, float3 point) {
    const SSectorMiddle middle =
        r.walk != nullptr ? r.walk->middles[sectorIndex] : SectorMiddle(r, sectorIndex);
    // With first = 1000, offset = 2 and point = 1004 this gives -4 + 2 = -2, the way to the mean
    // at 1002. Subtracting the point first keeps large coordinates from swallowing the small
    // offset.
    return middle.corners > 0 ? (middle.first - point) + middle.offset : make_float3(0, 0, 0);
}
