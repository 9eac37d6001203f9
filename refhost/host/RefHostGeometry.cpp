// Geometric queries and edits of the reference host, in double precision.
#include "refhost/geometry/LevelEdit.h"
#include "refhost/geometry/PolygonGeometry.h"
#include "refhost/host/RefHost.h"

#include <algorithm>
#include <cmath>

namespace {

// Answers questions about the shape of sectors and surfaces and cuts surfaces by a plane. Point
// lookups share locator_, which is built on demand from the level and must be dropped when a
// sector's box changes; SplitSurface checks that after a cut. Bad indices or null outputs give -1
// or false, except in GetSectorBounds, which has no result code.
bool Near(const Vec3d& a, const Vec3d& b) {
    // Comparing squares avoids a square root; a distance of exactly kMirrorTolerance still counts
    // as near.
    return DistanceSquared(a, b) <= kMirrorTolerance * kMirrorTolerance;
}
} // namespace

void RefHost::GetSectorBounds(int sector, double box[6]) {
    if (box == nullptr) {
        return;
    }
    Vec3d lo;
    Vec3d hi;
    const RefSector* source = FindSector(level_, sector);
    if (source == nullptr || !SectorBounds(*source, lo, hi)) {
        // An unknown sector, or one SectorBounds gives no box for, yields six zeros, so the
        // caller's array is filled in either case.
        lo = hi = Vec3d{};
    }
    box[0] = lo.x;
    box[1] = lo.y;
    box[2] = lo.z;
    box[3] = hi.x;
    box[4] = hi.y;
    box[5] = hi.z;
}

int RefHost::GetSurfaceCenter(int sector, int surface, double* x, double* y, double* z) {
    const RefSurface* source = FindSurface(level_, sector, surface);
    if (source == nullptr || x == nullptr || y == nullptr || z == nullptr) {
        return -1;
    }
    // Indexing the sector directly relies on the check above: FindSurface found a surface, so the
    // sector index is in range.
    const std::vector<Vec3d> polygon =
        SurfacePoints(level_.sectors[static_cast<std::size_t>(sector)], *source);
    if (polygon.empty()) {
        return -1;
    }
    const Vec3d center = Centroid(polygon);
    *x = center.x;
    *y = center.y;
    *z = center.z;
    return 0;
}

int RefHost::FindSectorAtPoint(double x, double y, double z) {
    const Vec3d p{x, y, z};
    // Tested before the locator is built, so a NaN or infinite coordinate costs no build.
    if (!IsFinite(p)) {
        return -1;
    }
    if (!locator_) {
        locator_ = std::make_unique<SectorLocator>(level_);
    }
    return locator_->Find(level_, p);
}

int RefHost::SplitSurface(int sector, int surface, const double normal[3], double px, double py,
                          double pz) {
    Tick();
    // Counted ahead of the checks, so a refused or failed split also moves EditCount and
    // StateSerial.
    NoteEdit();
    if (failures_.refuseSplit || normal == nullptr) {
        return -1;
    }
    const RefSurface* target = FindSurface(level_, sector, surface);
    // The neighbour's index is copied out before the split, because the split changes the surfaces
    // that target points into.
    const int mirror = target != nullptr ? target->adjoinSector : -1;
    const int created = SplitSurfaceByPlane(level_, sector, surface,
                                            {normal[0], normal[1], normal[2]}, {px, py, pz});
    // The new corners lie on the cut edges, so the boxes normally stay as they were.
    if (created >= 0 && locator_ &&
        !(locator_->BoxUnchanged(level_, sector) &&
          (mirror < 0 || locator_->BoxUnchanged(level_, mirror)))) {
        locator_.reset();
    }
    return created;
}

bool RefHost::FindCommonEdge(int sectorA, int surfaceA, int sectorB, int surfaceB, int* a1, int* a2,
                             int* b1, int* b2) {
    Tick();
    const RefSurface* first = FindSurface(level_, sectorA, surfaceA);
    const RefSurface* second = FindSurface(level_, sectorB, surfaceB);
    // Comparing addresses catches the same surface passed twice, which would otherwise match
    // itself on its first usable edge.
    if (first == nullptr || second == nullptr || first == second) {
        return false;
    }
    const auto pa = SurfacePoints(level_.sectors[static_cast<std::size_t>(sectorA)], *first);
    const auto pb = SurfacePoints(level_.sectors[static_cast<std::size_t>(sectorB)], *second);
    // The loop positions are returned as corner numbers, so there must be exactly one point for
    // each corner.
    if (pa.size() != first->corners.size() || pb.size() != second->corners.size()) {
        return false;
    }
    const std::size_t na = pa.size();
    const std::size_t nb = pb.size();
    for (std::size_t i = 0; i < na; ++i) {
        // The last edge wraps round: with four corners, edge 3 runs from corner 3 to corner 0.
        const std::size_t i2 = (i + 1) % na;
        // An edge of no length has no direction, and both its ends could match a single corner of
        // the other surface.
        if (Near(pa[i], pa[i2])) {
            continue;
        }
        for (std::size_t j = 0; j < nb; ++j) {
            const std::size_t j2 = (j + 1) % nb;
            std::size_t match1 = nb;
            std::size_t match2 = nb;
            // Both directions are tried, and match1 is the corner that coincides with corner i. If
            // edge 1-2 of the first surface lies on edge 3-0 of the second, run backwards, then j
            // is 3 and j2 is 0, and the results are a1 = 1, a2 = 2, b1 = 0, b2 = 3.
            if (Near(pa[i], pb[j]) && Near(pa[i2], pb[j2])) {
                match1 = j;
                match2 = j2;
            } else if (Near(pa[i], pb[j2]) && Near(pa[i2], pb[j])) {
                match1 = j2;
                match2 = j;
            } else {
                continue;
            }
            // Outputs are written only once an edge is found, and a caller may pass null for those
            // it does not need.
            if (a1 != nullptr) {
                *a1 = static_cast<int>(i);
            }
            if (a2 != nullptr) {
                *a2 = static_cast<int>(i2);
            }
            if (b1 != nullptr) {
                *b1 = static_cast<int>(match1);
            }
            if (b2 != nullptr) {
                *b2 = static_cast<int>(match2);
            }
            return true;
        }
    }
    return false;
}

int RefHost::GetVertexPosition(int sector, int vertex, double* x, double* y, double* z) {
    Tick();
    const RefSector* source = FindSector(level_, sector);
    // The vertex number counts within the sector's own vertex list, not round a surface;
    // GetSurfaceVertex turns a corner into such a number.
    if (source == nullptr || x == nullptr || y == nullptr || z == nullptr || vertex < 0 ||
        static_cast<std::size_t>(vertex) >= source->vertices.size() ||
        failures_.getVertexPosition.count({sector, vertex}) != 0) {
        return -1;
    }
    const Vec3d& p = source->vertices[static_cast<std::size_t>(vertex)];
    *x = p.x;
    *y = p.y;
    *z = p.z;
    return 0;
}

int RefHost::GetSurfaceNormal(int sector, int surface, double normal[3]) {
    Tick();
    const RefSurface* source = FindSurface(level_, sector, surface);
    if (source == nullptr || normal == nullptr ||
        failures_.getSurfaceNormal.count({sector, surface}) != 0) {
        return -1;
    }
    const auto unit =
        UnitNormal(SurfacePoints(level_.sectors[static_cast<std::size_t>(sector)], *source));
    // A polygon without a usable normal fails like an unknown surface, and the caller's array is
    // left untouched.
    if (!unit) {
        return -1;
    }
    normal[0] = unit->x;
    normal[1] = unit->y;
    normal[2] = unit->z;
    return 0;
}
