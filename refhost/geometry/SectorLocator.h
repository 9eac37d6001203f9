#pragma once
// Which sector holds a point. A sector holds a point when the point lies within its bounding box
// and on the inner side of every surface's plane, both with a small tolerance; where sectors
// share a wall or corner, the first sector in index order wins.
//
// SectorLocator answers without testing every sector: each sector's bounding box, widened by the
// tolerance, is listed in the cells of a uniform grid that it overlaps, in ascending sector
// order, so the sectors listed in the point's cell are the only ones whose box can hold it. It
// keeps only the boxes; the plane tests read the level as it is. Its owner rebuilds it when
// sectors are added or removed or their corners move, and after a surface split checks the boxes
// of the sectors the split touched.

#include "refhost/level/LevelModel.h"
#include "refhost/level/Vec3d.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The box of a sector's corners; false when it has none.
bool SectorBounds(const RefSector& sector, Vec3d& lo, Vec3d& hi);

// Whether the sector holds `p` (the plain test, for one sector).
bool SectorContains(const RefSector& sector, const Vec3d& p);

class SectorLocator {
public:
    explicit SectorLocator(const RefLevel& level);

    // The first sector in index order that holds `p`, or -1; `level` is the level it was built
    // from, with no sector's box changed since.
    int Find(const RefLevel& level, const Vec3d& p) const;

    // Whether a sector (say, after a split of its surfaces) can still hold points and has the
    // box the locator was built with; when not, the locator must be rebuilt.
    bool BoxUnchanged(const RefLevel& level, int sector) const;

private:
    struct Box {
        bool holds = false; // has surfaces and corners: it can hold points
        Vec3d lo, hi;
    };
    // The constructor's stages: each sector's box and the extent of them all (`holding`
    // sectors can hold points), the grid's cells, and the sectors listed in each cell.
    bool MeasureBoxes(const RefLevel& level, Vec3d& lo, Vec3d& hi, std::size_t& holding);
    bool ChooseCells(const Vec3d& lo, const Vec3d& hi, std::size_t holding);
    void ListSectorsInCells(std::size_t holding);
    int CellIndex(const Vec3d& p) const;
    int Axis(double v, int axis) const;

    std::vector<Box> boxes_;
    bool scan_ = false; // test every sector in order (boxes not finite, or the grid would be huge)
    Vec3d origin_;
    double cellSize_[3] = {1.0, 1.0, 1.0};
    int cells_[3] = {1, 1, 1};
    std::vector<std::uint32_t> cellStart_; // cell c lists cellSectors_[cellStart_[c], [c + 1])
    std::vector<std::int32_t> cellSectors_;
};
