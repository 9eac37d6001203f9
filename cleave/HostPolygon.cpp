/*
 * Reads corners and normals from the host as doubles and hands them on as floats, and restores the
 * geometry mode after a split. Corner reads go through ReadVertex, which rejects a negative vertex
 * index before asking for a position, so a negative answer from GetSurfaceVertex ends as a failed
 * read.
 */
#include "cleave/HostPolygon.h"

namespace {

bool ReadVertex(IHostLevel& level, int sector, int vertex, float3& position) {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    if (vertex < 0 || level.GetVertexPosition(sector, vertex, &x, &y, &z) < 0) {
        return false;
    }
    position = {float(x), float(y), float(z)};
    return true;
}

} // namespace

SurfacePolygon GetSurfacePolygon(IHostLevel& level, int sector, int surface) {
    SurfacePolygon polygon;
    const int n = level.GetSurfaceVertexCount(sector, surface);
    if (n < 3) {
        return polygon;
    }
    polygon.points.reserve(std::size_t(n));
    for (int k = 0; k < n; ++k) {
        float3 p{};
        if (ReadVertex(level, sector, level.GetSurfaceVertex(sector, surface, k), p)) {
            polygon.points.push_back(p);
        }
    }
    // Done after the conversion, since two corners apart in double precision can coincide as
    // floats. The count is then checked again: a quad with one unreadable and one repeated corner
    // is down to 2 points.
    RemoveDuplicatePoints(polygon.points);
    polygon.bValid = polygon.points.size() >= 3;
    return polygon;
}

bool ReadSurfaceNormal(IHostLevel& level, int sector, int surface, float3& normal) {
    double n[3] = {0.0, 0.0, 0.0};
    if (level.GetSurfaceNormal(sector, surface, n) < 0) {
        return false;
    }
    normal = {float(n[0]), float(n[1]), float(n[2])};
    return true;
}

bool ReadCornerPosition(IHostLevel& level, int sector, int surface, int corner, float3& position) {
    if (corner < 0) {
        return false;
    }
    return ReadVertex(level, sector, level.GetSurfaceVertex(sector, surface, corner), position);
}

// The record must come from before the cut and name a valid adjoin, because the mirror is written
// without a check. The mirror's new piece is found through the new piece's own adjoin link.
void KeepGeometryModeAfterSplit(IHostLevel& level, int sector, int surface, int piece,
                                const HostSurfaceRecord& before) {
    level.SetSurface(sector, surface, &before, HostMask::kSurfaceGeometryMode);
    level.SetSurface(sector, piece, &before, HostMask::kSurfaceGeometryMode);
    level.SetSurface(before.adjoinSector, before.adjoinSurface, &before,
                     HostMask::kSurfaceGeometryMode);
    HostSurfaceRecord pieceRecord{};
    if (level.GetSurface(sector, piece, &pieceRecord, HostMask::kSurfaceAdjoin) >= 0 &&
        pieceRecord.adjoinSector >= 0 && pieceRecord.adjoinSurface >= 0) {
        level.SetSurface(pieceRecord.adjoinSector, pieceRecord.adjoinSurface, &before,
                         HostMask::kSurfaceGeometryMode);
    }
}
