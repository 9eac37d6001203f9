/*
 * Builds the beam that continues through an opening between two sectors, one plane triple per
 * usable edge of the clipped opening. MakePortalBeam first asks InheritedPlane whether the edge
 * lies on a plane of the incoming beam and, if so, copies that triple whole. Otherwise
 * SolidSurfaceBordersEdge looks for a wall along the edge, on the near side and then on the far
 * side, and the answer goes into a new triple. Equal positions in the three plane lists belong to
 * the same edge.
 */
#include "cleave/PortalBeam.h"

#include "cleave/HostPolygon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLineDistance = 1e-5f;

// Distance of x from the infinite line through origin with direction d (|d|^2 > 0).
float LineDistance(float3 origin, float3 d, float3 x) {
    const float t = dot(x - origin, d) / dot(d, d);
    return length(x - (origin + d * t));
}

bool BothOnLine(float3 origin, float3 end, float3 x0, float3 x1) {
    const float3 d = end - origin;
    // Ends closer than about 1e-5 give no line to measure from, and LineDistance would divide by
    // almost zero. The negated comparison also turns NaN away.
    if (!(dot(d, d) > kDuplicatePointDistanceSq)) {
        return false;
    }
    return LineDistance(origin, d, x0) < kLineDistance &&
           LineDistance(origin, d, x1) < kLineDistance;
}

// Whether some solid surface of the sector, other than the given one, borders the edge P-Q.
bool SolidSurfaceBordersEdge(IHostEditor& host, IHostLevel& level, int sector, int except, float3 p,
                             float3 q, EEdgeMode mode) {
    const int count = level.GetSurfaceCount(sector);
    for (int s = 0; s < count; ++s) {
        if (s == except) {
            continue;
        }
        HostSurfaceRecord record{};
        if (level.GetSurface(sector, s, &record, HostMask::kSurfaceAdjoin) < 0 ||
            record.adjoinSector >= 0) {
            continue;
        }
        if (EdgeLiesOnCommonEdge(host, sector, except, sector, s, p, q, mode)) {
            return true;
        }
    }
    return false;
}

// Index of the first incoming boundary plane that the edge P-Q lies on, or -1.
int InheritedPlane(const ShadowBeam& inBeam, float3 p, float3 q) {
    // The shortest list sets the bound, so the index returned is valid in all three.
    const std::size_t count = std::min(
        {inBeam.boundaryPlanes.size(), inBeam.cutPlanesPlus.size(), inBeam.cutPlanesMinus.size()});
    for (std::size_t i = 0; i < count; ++i) {
        const CleavePlane& plane = inBeam.boundaryPlanes[i];
        // Both ends must be near the plane; an edge that only touches it with one corner was not
        // made by that plane.
        if (std::fabs(SignedDistance(plane, p)) < kBeamTolerance &&
            std::fabs(SignedDistance(plane, q)) < kBeamTolerance) {
            return int(i);
        }
    }
    return -1;
}

} // namespace

bool EdgeLiesOnCommonEdge(IHostEditor& host, int sectorA, int surfaceA, int sectorB, int surfaceB,
                          float3 p, float3 q, EEdgeMode mode) {
    int a1 = -1;
    int a2 = -1;
    int b1 = -1;
    int b2 = -1;
    if (!host.FindCommonEdge(sectorA, surfaceA, sectorB, surfaceB, &a1, &a2, &b1, &b2)) {
        return false;
    }
    IHostLevel* level = host.GetLevel();
    float3 e0{};
    float3 e1{};
    if (level == nullptr || !ReadCornerPosition(*level, sectorB, surfaceB, b1, e0) ||
        !ReadCornerPosition(*level, sectorB, surfaceB, b2, e1)) {
        return false;
    }
    // Near lets P-Q be a part of the common edge: 2 to 5 lies on the line of an edge from 0 to 10.
    // Far swaps the roles, so there P-Q must be long enough to define the line.
    if (mode == EEdgeMode_Near) {
        return BothOnLine(e0, e1, p, q);
    }
    return BothOnLine(p, q, e0, e1);
}

ShadowBeam MakePortalBeam(IHostEditor& host, const ShadowBeam& inBeam, int sector,
                          int portalSurface, int adjoinedSector, int adjoinedSurface, float3 source,
                          bool directional, const std::vector<float3>& clippedPortal, float width) {
    ShadowBeam beam;
    const std::size_t n = clippedPortal.size();
    if (n < 3) {
        return beam;
    }
    IHostLevel* level = host.GetLevel();
    // The centre of the clipped opening, towards which each new boundary plane is turned.
    const float3 reference = MeanPoint(clippedPortal);
    for (std::size_t i = 0; i < n; ++i) {
        const float3 p = clippedPortal[i];
        const float3 q = clippedPortal[(i + 1) % n];
        if (length(q - p) < kBeamTolerance) {
            continue;
        }
        const int inherited = InheritedPlane(inBeam, p, q);
        if (inherited >= 0) {
            // The copied planes keep their castsShadow flag, so a shadow edge of the incoming beam
            // stays one.
            beam.cutPlanesPlus.push_back(inBeam.cutPlanesPlus[std::size_t(inherited)]);
            beam.cutPlanesMinus.push_back(inBeam.cutPlanesMinus[std::size_t(inherited)]);
            beam.boundaryPlanes.push_back(inBeam.boundaryPlanes[std::size_t(inherited)]);
            continue;
        }
        bool castsShadow = false;
        if (level != nullptr) {
            castsShadow =
                SolidSurfaceBordersEdge(host, *level, sector, portalSurface, p, q, EEdgeMode_Near);
            if (!castsShadow && adjoinedSector >= 0 && adjoinedSurface >= 0) {
                castsShadow = SolidSurfaceBordersEdge(host, *level, adjoinedSector, adjoinedSurface,
                                                      p, q, EEdgeMode_Far);
            }
        }
        AppendTriple(beam,
                     MakePlaneTriple(source, directional, p, q, reference, castsShadow, width));
    }
    // An opening whose edges are all too short ends with no planes and so with an invalid beam.
    beam.bValid = !beam.boundaryPlanes.empty() &&
                  beam.boundaryPlanes.size() == beam.cutPlanesPlus.size() &&
                  beam.boundaryPlanes.size() == beam.cutPlanesMinus.size();
    return beam;
}
