#include "refhost/geometry/SectorLocator.h"

#include "refhost/geometry/PolygonGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A point this close outside a sector's box or planes still counts as inside it.
constexpr double kInsideTolerance = 1e-6;

// About this many grid cells per sector that can hold points, and at most this many along an
// axis.
constexpr double kCellsPerSector = 2.0;
constexpr int kMostCellsPerAxis = 256;

double Coordinate(const Vec3d& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

bool InBox(const Vec3d& p, const Vec3d& lo, const Vec3d& hi) {
    return !(p.x < lo.x - kInsideTolerance || p.y < lo.y - kInsideTolerance ||
             p.z < lo.z - kInsideTolerance || p.x > hi.x + kInsideTolerance ||
             p.y > hi.y + kInsideTolerance || p.z > hi.z + kInsideTolerance);
}

// The plane tests of SectorContains, for a point already within the sector's box.
bool InsidePlanes(const RefSector& sector, const Vec3d& p) {
    for (const RefSurface& surface : sector.surfaces) {
        const std::vector<Vec3d> polygon = SurfacePoints(sector, surface);
        const auto normal = UnitNormal(polygon);
        if (!normal) {
            continue;
        }
        if (Dot(*normal, p - polygon.front()) < -kInsideTolerance) {
            return false;
        }
    }
    return true;
}

// The box of a sector that can hold points: one with surfaces and corners.
bool HoldingBox(const RefSector& sector, Vec3d& lo, Vec3d& hi) {
    return !sector.surfaces.empty() && SectorBounds(sector, lo, hi);
}

} // namespace

bool SectorBounds(const RefSector& sector, Vec3d& lo, Vec3d& hi) {
    if (sector.vertices.empty()) {
        return false;
    }
    lo = hi = sector.vertices.front();
    for (const Vec3d& v : sector.vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    return true;
}

bool SectorContains(const RefSector& sector, const Vec3d& p) {
    Vec3d lo;
    Vec3d hi;
    return HoldingBox(sector, lo, hi) && InBox(p, lo, hi) && InsidePlanes(sector, p);
}

SectorLocator::SectorLocator(const RefLevel& level) {
    // Each stage returns false when the grid is not to be built: scan_ is then set, or no sector
    // can hold a point.
    Vec3d lo, hi;
    std::size_t holding = 0;
    if (!MeasureBoxes(level, lo, hi, holding) || !ChooseCells(lo, hi, holding)) {
        return;
    }
    ListSectorsInCells(holding);
}

bool SectorLocator::MeasureBoxes(const RefLevel& level, Vec3d& lo, Vec3d& hi,
                                 std::size_t& holding) {
    boxes_.resize(level.sectors.size());
    // The extent of all the widened boxes.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    lo = {kInfinity, kInfinity, kInfinity};
    hi = {-kInfinity, -kInfinity, -kInfinity};
    holding = 0;
    for (std::size_t s = 0; s < level.sectors.size(); ++s) {
        Box& box = boxes_[s];
        const RefSector& sector = level.sectors[s];
        box.holds = HoldingBox(sector, box.lo, box.hi);
        if (!box.holds) {
            continue;
        }
        if (!IsFinite(box.lo) || !IsFinite(box.hi)) {
            scan_ = true;
            return false;
        }
        lo = {std::min(lo.x, box.lo.x - kInsideTolerance),
              std::min(lo.y, box.lo.y - kInsideTolerance),
              std::min(lo.z, box.lo.z - kInsideTolerance)};
        hi = {std::max(hi.x, box.hi.x + kInsideTolerance),
              std::max(hi.y, box.hi.y + kInsideTolerance),
              std::max(hi.z, box.hi.z + kInsideTolerance)};
        ++holding;
    }
    if (holding == 0) {
        cellStart_.assign(2, 0);
        return false;
    }
    return true;
}

bool SectorLocator::ChooseCells(const Vec3d& lo, const Vec3d& hi, std::size_t holding) {
    // Cubic cells, about kCellsPerSector per sector over the extent of all the boxes; larger ones
    // where the level is flat along an axis and the volume says little.
    origin_ = lo;
    const Vec3d extent = hi - lo;
    if (!IsFinite(extent)) {
        scan_ = true;
        return false;
    }
    const double volume =
        std::max(extent.x, 1e-9) * std::max(extent.y, 1e-9) * std::max(extent.z, 1e-9);
    const double mostCells = 4.0 * kCellsPerSector * double(holding) + 64.0;
    double side = std::cbrt(volume / (kCellsPerSector * double(holding)));
    if (!std::isfinite(side) || !(side > 0.0)) {
        scan_ = true;
        return false;
    }
    for (;;) {
        double cells = 1.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double along = std::ceil(Coordinate(extent, axis) / side);
            cells_[axis] = int(std::clamp(along, 1.0, double(kMostCellsPerAxis)));
            cells *= cells_[axis];
        }
        if (cells <= mostCells) {
            break;
        }
        side *= 1.5;
    }
    for (int axis = 0; axis < 3; ++axis) {
        const double length = Coordinate(extent, axis);
        cellSize_[axis] = length > 0.0 ? length / cells_[axis] : 1.0;
    }
    return true;
}

void SectorLocator::ListSectorsInCells(std::size_t holding) {
    // Every cell a widened box overlaps lists its sector; sectors are visited in ascending order,
    // so every cell's list is ascending.
    struct Span {
        int first[3], last[3];
    };
    const auto spanOf = [&](const Box& box) {
        Span span;
        for (int axis = 0; axis < 3; ++axis) {
            span.first[axis] = Axis(Coordinate(box.lo, axis) - kInsideTolerance, axis);
            span.last[axis] = Axis(Coordinate(box.hi, axis) + kInsideTolerance, axis);
        }
        return span;
    };
    const auto forEachCell = [&](const Span& span, auto&& body) {
        for (int z = span.first[2]; z <= span.last[2]; ++z) {
            for (int y = span.first[1]; y <= span.last[1]; ++y) {
                for (int x = span.first[0]; x <= span.last[0]; ++x) {
                    body((z * cells_[1] + y) * cells_[0] + x);
                }
            }
        }
    };
    const std::size_t cellCount = std::size_t(cells_[0]) * cells_[1] * cells_[2];
    std::uint64_t entries = 0;
    for (const Box& box : boxes_) {
        if (box.holds) {
            const Span span = spanOf(box);
            std::uint64_t cells = 1;
            for (int axis = 0; axis < 3; ++axis) {
                cells *= std::uint64_t(span.last[axis] - span.first[axis] + 1);
            }
            entries += cells;
        }
    }
    // A level of huge, overlapping sectors would list each in most cells; test them in order.
    if (entries > 64 * std::uint64_t(holding) + 4 * cellCount) {
        scan_ = true;
        return;
    }
    std::vector<std::uint32_t> counts(cellCount + 1, 0);
    for (const Box& box : boxes_) {
        if (box.holds) {
            forEachCell(spanOf(box), [&](int cell) { ++counts[std::size_t(cell) + 1]; });
        }
    }
    cellStart_.resize(cellCount + 1);
    std::uint32_t running = 0;
    for (std::size_t c = 0; c <= cellCount; ++c) {
        running += counts[c];
        cellStart_[c] = running;
    }
    cellSectors_.resize(entries);
    std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t s = 0; s < boxes_.size(); ++s) {
        if (boxes_[s].holds) {
            forEachCell(spanOf(boxes_[s]),
                        [&](int cell) { cellSectors_[next[cell]++] = std::int32_t(s); });
        }
    }
}

int SectorLocator::Axis(double v, int axis) const {
    // Monotonic in v, so a point within a widened box falls in one of the box's cells.
    const double cell = std::floor((v - Coordinate(origin_, axis)) / cellSize_[axis]);
    return int(std::clamp(cell, 0.0, double(cells_[axis] - 1)));
}

int SectorLocator::CellIndex(const Vec3d& p) const {
    return (Axis(p.z, 2) * cells_[1] + Axis(p.y, 1)) * cells_[0] + Axis(p.x, 0);
}

int SectorLocator::Find(const RefLevel& level, const Vec3d& p) const {
    if (scan_) {
        for (std::size_t s = 0; s < level.sectors.size(); ++s) {
            if (SectorContains(level.sectors[s], p)) {
                return int(s);
            }
        }
        return -1;
    }
    if (cellSectors_.empty() || !IsFinite(p)) {
        return -1;
    }
    const int cell = CellIndex(p);
    for (std::uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
        const std::int32_t s = cellSectors_[k];
        const Box& box = boxes_[std::size_t(s)];
        if (InBox(p, box.lo, box.hi) && InsidePlanes(level.sectors[std::size_t(s)], p)) {
            return s;
        }
    }
    return -1;
}

bool SectorLocator::BoxUnchanged(const RefLevel& level, int sector) const {
    if (scan_) {
        return true; // nothing kept but the sector order, which a split does not change
    }
    if (sector < 0 || std::size_t(sector) >= boxes_.size() ||
        boxes_.size() != level.sectors.size()) {
        return false;
    }
    const RefSector& source = level.sectors[std::size_t(sector)];
    Box now;
    now.holds = HoldingBox(source, now.lo, now.hi);
    const Box& then = boxes_[std::size_t(sector)];
    return now.holds == then.holds && (!now.holds || (now.lo == then.lo && now.hi == then.hi));
}
