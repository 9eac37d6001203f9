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
    SPolygonTest test{true, -kNoCrossing};
    for (std::uint32_t k = 0; k < count; ++k) {
        const float3 c1 = Corner(r, s, k + 1 == count ? 0 : k + 1);
        const float e = EdgeDistance(EdgeFrame(n, p0, Corner(r, s, k), c1), h);
        if (e < -kEdgeTolerance) {
            test.holds = false;
        }
        test.outside = std::max(test.outside, -e);
    }
    return test;
}

} // namespace

bool PolygonHolds(const LightingResources& r, const SSurface& s, float3 o, float3 d, float t) {
    return TestPolygon(r, s, o, d, t).holds;
}

SWalkExit NearestSectorExit(const LightingResources& r, std::uint32_t sectorIndex, float3 o,
                            float3 d, float3 inward, float t0) {
    const SSector& sector = r.aSectors[sectorIndex];
    std::uint32_t nearest = 0;
    float nearestT = 0.0f;
    float nearestOutside = kSeamTolerance;
    bool found = false;
    for (std::uint32_t i = sector.nFirstSurface; i < sector.nFirstSurface + sector.nNumSurfaces;
         ++i) {
        const SSurface& s = r.aSurfaces[i];
        if (static_cast<std::int32_t>(s.nNumVertices) <= 0) {
            continue; // never crossed
        }
        const SPlaneCrossing c = CrossPlane(xyz(s.normal), Corner(r, s, 0), o, d, inward, t0);
        if (!(c.t < kNoCrossing)) {
            continue;
        }
        const float outside = TestPolygon(r, s, o, d, c.t).outside;
        if (outside <= nearestOutside && (!found || outside < nearestOutside)) {
            nearest = i;
            nearestT = c.t;
            nearestOutside = outside;
            found = true;
        }
    }
    if (!found) {
        return {o, 0.0f, -1, -1, 0};
    }
    const SSurface& s = r.aSurfaces[nearest];
    return {LevelCrossing(o, d, nearestT), nearestT, static_cast<std::int32_t>(nearest),
            s.nAdjoinSector, s.nFlags};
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
    return middle.corners > 0 ? (middle.first - point) + middle.offset : make_float3(0, 0, 0);
}
