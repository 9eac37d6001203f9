/*
 * Splits the surfaces of one sector where the shadow edges of a beam cross them. CleaveSector
 * walks the surfaces present at its start and hands each to CleaveSurface, which tries the planes
 * in order and recurses into every new piece with the planes still to come. The boundary plane
 * decides whether a cut is needed, while the tilted plane at the same index in cutPlanes is where
 * it is made. The host does the splitting, which changes the level, so the polygon is read again
 * before each cut.
 */
#include "cleave/SurfaceCleaving.h"

#include "cleave/HostPolygon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinGeometryModeToCut = 4;
constexpr int kMinLightingModeToCut = 2;
constexpr float kMinSurfaceArea = 0.001f;
constexpr float kFacingTolerance = 1e-5f;
constexpr float kStraddleTolerance = 1e-5f;
constexpr std::uint32_t kNeverCutFlags =
    kHostSurface_HorizonSky | kHostSurface_CeilingSky | kHostSurface_CogLinked;

// An index below this limit is valid in both lists; the result is 0 when either is empty.
std::size_t PlaneLimit(const ShadowBeam& beam, const std::vector<CleavePlane>& cutPlanes) {
    return std::min(beam.boundaryPlanes.size(), cutPlanes.size());
}

// Sums a fan of triangles around the first corner, which is right for a convex polygon: a 4 by 3
// rectangle gives 6 + 6 = 12. Fewer than three corners give 0.
float PolygonArea(const std::vector<float3>& p) {
    float area = 0.0f;
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
        area += 0.5f * length(cross(p[i] - p[0], p[i + 1] - p[0]));
    }
    return area;
}

// Whether the surface may be cut at all, and whether the light reaches the beam part of it.
bool IsCuttable(const CleaveContext& context, int sector, int surface, float3 source, float range,
                const ShadowBeam& beam, bool directional) {
    IHostLevel& level = *context.level;
    HostSurfaceRecord record{};
    if (level.GetSurface(sector, surface, &record, HostMask::kSurfaceAll) < 0 ||
        record.geometryMode < kMinGeometryModeToCut ||
        record.lightingMode < kMinLightingModeToCut || (record.surfaceFlags & kNeverCutFlags)) {
        return false;
    }
    // The area test is a negated >= so that a NaN area is refused as well.
    const SurfacePolygon polygon = GetSurfacePolygon(level, sector, surface);
    if (!polygon.bValid || !(PolygonArea(polygon.points) >= kMinSurfaceArea)) {
        return false;
    }
    float3 normal{};
    if (!ReadSurfaceNormal(level, sector, surface, normal)) {
        return false;
    }
    if (directional) {
        // A surface edge-on to the sun is still accepted here, whereas an adjoin edge-on to it
        // passes no beam.
        if (dot(normal, source) < -kFacingTolerance) {
            return false;
        }
    } else {
        const float planeOffset = dot(normal, polygon.points[0]);
        const float lightOffset = dot(normal, source);
        // The light must be within range and on the front side of the surface (or on it).
        if (std::fabs(planeOffset - lightOffset) > range || planeOffset > lightOffset) {
            return false;
        }
    }
    // New pieces come through this test too, so one with no part left inside the beam is not cut
    // further.
    return ClipPolygonByPlanes(polygon.points, kBeamTolerance, beam.boundaryPlanes).size() >= 3;
}

// Whether the polygon lies on both sides of the boundary, beyond the straddle tolerance.
bool Straddles(const std::vector<float3>& points, const CleavePlane& boundary) {
    // Starting from the infinities makes an empty polygon fail the test. Distances of -0.5 and 2
    // straddle; 0 and 2 only touch the boundary and need no cut.
    float dmin = INFINITY;
    float dmax = -INFINITY;
    for (const float3& p : points) {
        const float d = SignedDistance(boundary, p);
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
    }
    return dmin < -kStraddleTolerance && dmax > kStraddleTolerance;
}

// An adjoin is cut only together with its mirror, so the mirror must accept the same plane.
bool AdjoinAcceptsCut(IHostLevel& level, int sector, int surface, const HostSurfaceRecord& record,
                      const CleavePlane& cut) {
    // Without an adjoin both indices must be negative; a pair that is only half set is refused.
    if (record.adjoinSector < 0) {
        return record.adjoinSurface < 0;
    }
    if (record.adjoinSector >= level.GetSectorCount() || record.adjoinSurface < 0 ||
        record.adjoinSurface >= level.GetSurfaceCount(record.adjoinSector) ||
        (record.adjoinSector == sector && record.adjoinSurface == surface)) {
        return false;
    }
    const SurfacePolygon mirror =
        GetSurfacePolygon(level, record.adjoinSector, record.adjoinSurface);
    return mirror.bValid && SplitsCleanly(mirror.points, cut);
}

// Cuts the surface along the plane when it straddles the boundary; returns the new piece or -1.
int TryCut(const CleaveContext& context, int sector, int surface, const CleavePlane& boundary,
           const CleavePlane& cut, bool& bPolygonValid) {
    IHostLevel& level = *context.level;
    const SurfacePolygon current = GetSurfacePolygon(level, sector, surface);
    // Tells the caller why no piece came back: an unreadable polygon ends the work on this
    // surface, any other refusal only moves on to the next plane.
    bPolygonValid = current.bValid;
    if (!current.bValid || !Straddles(current.points, boundary) ||
        !SplitsCleanly(current.points, cut)) {
        return -1;
    }
    // Read before the split, because KeepGeometryModeAfterSplit needs the record as it was then.
    HostSurfaceRecord record{};
    if (level.GetSurface(sector, surface, &record, HostMask::kSurfaceAll) < 0 ||
        !AdjoinAcceptsCut(level, sector, surface, record, cut)) {
        return -1;
    }
    const double normal[3] = {cut.normal.x, cut.normal.y, cut.normal.z};
    const int piece =
        context.host->SplitSurface(sector, surface, normal, cut.point.x, cut.point.y, cut.point.z);
    if (piece < 0) {
        return -1;
    }
    if (record.adjoinSector >= 0) {
        KeepGeometryModeAfterSplit(level, sector, surface, piece, record);
    }
    return piece;
}

} // namespace

void CleaveSector(const CleaveContext& context, float range, int sector, float3 source,
                  const ShadowBeam& beam, const std::vector<CleavePlane>& cutPlanes,
                  bool directional) {
    if (context.level == nullptr || context.host == nullptr || PlaneLimit(beam, cutPlanes) == 0) {
        return;
    }
    int splitCounter = 0;
    // Taken once, so the loop does not run on into the pieces and try them again from plane 0.
    const int surfaceCount = context.level->GetSurfaceCount(sector);
    for (int i = 0; i < surfaceCount && splitCounter < kMaxSplitsPerSector; ++i) {
        CleaveSurface(context, sector, i, 0, source, range, beam, cutPlanes, directional,
                      splitCounter);
    }
}

void CleaveSurface(const CleaveContext& context, int sector, int surface, int planeIndex,
                   float3 source, float range, const ShadowBeam& beam,
                   const std::vector<CleavePlane>& cutPlanes, bool directional, int& splitCounter) {
    if (context.level == nullptr || context.host == nullptr) {
        return;
    }
    const std::size_t limit = PlaneLimit(beam, cutPlanes);
    if (splitCounter >= kMaxSplitsPerSector || surface < 0 || planeIndex < 0 ||
        surface >= context.level->GetSurfaceCount(sector) ||
        !IsCuttable(context, sector, surface, source, range, beam, directional)) {
        return;
    }
    // After a cut, surface goes on with the later planes as well. With four planes, a cut at k = 1
    // leaves planes 2 and 3 for both the new piece and the surface itself.
    for (std::size_t k = std::size_t(planeIndex); k < limit && splitCounter < kMaxSplitsPerSector;
         ++k) {
        // Such a plane still bounds the beam in IsCuttable, but it makes no cut.
        if (!beam.boundaryPlanes[k].castsShadow) {
            continue;
        }
        bool bPolygonValid = true;
        const int piece =
            TryCut(context, sector, surface, beam.boundaryPlanes[k], cutPlanes[k], bPolygonValid);
        if (!bPolygonValid) {
            break;
        }
        if (piece < 0) {
            continue;
        }
        // Shared by reference, so splits made deeper in the recursion also count towards ending
        // this loop.
        ++splitCounter;
        if (k + 1 < limit) {
            CleaveSurface(context, sector, piece, int(k + 1), source, range, beam, cutPlanes,
                          directional, splitCounter);
        }
    }
}
