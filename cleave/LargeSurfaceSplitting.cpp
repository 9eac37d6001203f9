/*
 * Cuts surfaces with more than 24 vertices in two, in up to ten passes over all sectors. A pass
 * hands each large surface it meets to HalveSurface, which asks the host for the cut and restores
 * the geometry mode on adjoins. A pass that meets no large surface ends the work.
 */
#include "cleave/LargeSurfaceSplitting.h"

#include "cleave/CleavePolygon.h"
#include "cleave/HostPolygon.h"
#include "host/HostMessage.h"

namespace {

// Halves one surface by the plane that holds its normal and the line from its centre to its
// middle corner. Returns the new piece or -1.
int HalveSurface(IHostEditor& host, IHostLevel& level, int sector, int surface) {
    // Read before the cut, because the geometry mode and the adjoin link it holds are needed
    // afterwards.
    HostSurfaceRecord record{};
    if (level.GetSurface(sector, surface, &record, HostMask::kSurfaceAll) < 0) {
        return -1;
    }
    const int n = level.GetSurfaceVertexCount(sector, surface);
    if (n < 3) {
        return -1;
    }
    double cx = 0.0;
    double cy = 0.0;
    double cz = 0.0;
    float3 normal{};
    float3 middle{};
    if (host.GetSurfaceCenter(sector, surface, &cx, &cy, &cz) < 0 ||
        !ReadSurfaceNormal(level, sector, surface, normal) ||
        !ReadCornerPosition(level, sector, surface, n / 2, middle)) {
        return -1;
    }
    const float3 center = {float(cx), float(cy), float(cz)};
    // The cross product is at right angles to both the surface normal and the line from the centre
    // to corner n / 2 (13 of 26), so the cutting plane holds both.
    const float3 cutNormal = NormaliseAboveFloor(cross(normal, middle - center));
    const double cutNormalD[3] = {cutNormal.x, cutNormal.y, cutNormal.z};
    const int piece = host.SplitSurface(sector, surface, cutNormalD, center.x, center.y, center.z);
    if (piece < 0) {
        return -1;
    }
    if (record.adjoinSector >= 0 && record.adjoinSurface >= 0) {
        KeepGeometryModeAfterSplit(level, sector, surface, piece, record);
    }
    return piece;
}

} // namespace

void SplitLargeSurfaces(IHostEditor& host) {
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return;
    }
    const int sectorCount = level->GetSectorCount();
    int totalSplits = 0;
    bool bPassMetLarge = false;
    for (int pass = 0; pass < kMaxSplitPasses; ++pass) {
        bPassMetLarge = false;
        for (int i = 0; i < sectorCount; ++i) {
            int sectorSplits = 0;
            int surfaceCount = level->GetSurfaceCount(i);
            // The surface count can grow with each split, so the per-sector cap also bounds this
            // loop.
            for (int j = 0; j < surfaceCount && sectorSplits < kMaxSplitsPerSectorPass; ++j) {
                if (level->GetSurfaceVertexCount(i, j) <= kMaxSurfaceVertices) {
                    continue;
                }
                bPassMetLarge = true;
                // A failed cut leaves bPassMetLarge set, so the surface is tried again in the next
                // pass, up to the limit.
                if (HalveSurface(host, *level, i, j) < 0) {
                    continue;
                }
                // Re-read so that the new piece is visited later in this pass.
                surfaceCount = level->GetSurfaceCount(i);
                // The loop moves on to j + 1 even if surface j is still too large: cut from 60
                // corners to about 31, it waits for the next pass.
                ++sectorSplits;
                ++totalSplits;
            }
        }
        if (!bPassMetLarge) {
            break;
        }
    }
    if (totalSplits > 0) {
        PostHostMessage(host, kHostMessage_Info, "Split %d surfaces with more than 24 vertices.",
                        totalSplits);
    }
    if (bPassMetLarge) {
        PostHostMessage(host, kHostMessage_Warning,
                        "Some surfaces still have more than 24 vertices after %d passes of "
                        "splitting.",
                        kMaxSplitPasses);
    }
}
