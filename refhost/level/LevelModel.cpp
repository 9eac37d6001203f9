/*
 * Looks up sectors and surfaces by index and totals up corner data across a level. Surface lookups
 * go through the sector lookups, and both end in one shared bounds check, so a bad index comes
 * back as null. The totals walk sectors, then surfaces, in stored order.
 */
#include "refhost/level/LevelModel.h"

namespace {
// Vector deduces as const for a const level, so one body serves both overloads. An index of -1, as
// an unset adjoin has, gives null.
template <typename Vector>
auto* At(Vector& items, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < items.size()
               ? &items[static_cast<std::size_t>(index)]
               : nullptr;
}
} // namespace

RefSector* FindSector(RefLevel& level, int sector) {
    return At(level.sectors, sector);
}

const RefSector* FindSector(const RefLevel& level, int sector) {
    return At(level.sectors, sector);
}

RefSurface* FindSurface(RefLevel& level, int sector, int surface) {
    RefSector* owner = FindSector(level, sector);
    return owner == nullptr ? nullptr : At(owner->surfaces, surface);
}

const RefSurface* FindSurface(const RefLevel& level, int sector, int surface) {
    const RefSector* owner = FindSector(level, sector);
    return owner == nullptr ? nullptr : At(owner->surfaces, surface);
}

std::vector<Vec3d> SurfacePoints(const RefSector& sector, const RefSurface& surface) {
    std::vector<Vec3d> points;
    points.reserve(surface.corners.size());
    for (const int corner : surface.corners) {
        // A skipped corner makes the result shorter than `corners`, and later points then no
        // longer line up with their corner numbers.
        if (corner >= 0 && static_cast<std::size_t>(corner) < sector.vertices.size()) {
            points.push_back(sector.vertices[static_cast<std::size_t>(corner)]);
        }
    }
    return points;
}

std::vector<CornerLight> AllCornerLight(const RefLevel& level) {
    std::vector<CornerLight> light;
    for (const RefSector& sector : level.sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            light.insert(light.end(), surface.light.begin(), surface.light.end());
        }
    }
    return light;
}

LevelCounts CountSurfacesAndVertices(const RefLevel& level) {
    LevelCounts counts;
    for (const RefSector& sector : level.sectors) {
        counts.surfaces += sector.surfaces.size();
        for (const RefSurface& surface : sector.surfaces) {
            // A vertex shared by three surfaces counts three times.
            counts.vertices += surface.corners.size();
        }
    }
    return counts;
}
