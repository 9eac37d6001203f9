#include "kernels/LightGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// The kernels reject a light when the squared distance they compute reaches the squared range.
// Single-precision rounding moves either side by well under one part in 10^5, so a point
// farther than the range plus this share of it is rejected whatever the rounding.
constexpr double kReachMargin = 1e-4;
constexpr std::uint64_t kMaxCells = 1u << 20;
// Beyond this many list entries per light and per cell, the lists cost more than they save.
constexpr std::uint64_t kEntriesPerLight = 64;
constexpr std::uint64_t kEntriesPerCell = 64;

bool Finite(float3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The cell coordinate of x along one axis, before clamping. Lists and lookups both use it: it
// never decreases as x grows, so a point outside a light's cell range is outside its reach.
double CellCoordinate(double x, double origin, double cellSize) {
    return std::floor((x - origin) / cellSize);
}

std::uint32_t CellOf(double x, double origin, double cellSize, std::uint32_t cells) {
    const double c = CellCoordinate(x, origin, cellSize);
    if (!(c > 0.0)) {
        return 0;
    }
    return c >= double(cells - 1) ? cells - 1 : std::uint32_t(c);
}

// The vertices' bounds; false when no vertex has a finite position.
bool VertexBounds(const LightingResources& r, double lo[3], double hi[3]) {
    for (int a = 0; a < 3; ++a) {
        lo[a] = INFINITY;
        hi[a] = -INFINITY;
    }
    for (std::uint32_t v = 0; v < r.aVertices.size(); ++v) {
        const float3 p = xyz(r.aVertices[v].position);
        if (!Finite(p)) {
            continue; // such a vertex falls outside the grid and tests every light
        }
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    return lo[0] <= hi[0];
}

// Cells about as wide as a typical light's reach (unless `cellSize` asks for another width), and
// not too many of them.
double ChooseCellSize(const LightingResources& r, std::uint32_t lightCount, const double lo[3],
                      const double hi[3], double cellSize) {
    if (!(cellSize > 0.0)) {
        std::vector<float> reaches;
        reaches.reserve(lightCount);
        for (std::uint32_t i = 0; i < lightCount; ++i) {
            const float reach = std::fabs(r.aLights[i].range);
            if (std::isfinite(reach)) {
                reaches.push_back(reach);
            }
        }
        cellSize = 1.0;
        if (!reaches.empty()) {
            std::nth_element(reaches.begin(), reaches.begin() + reaches.size() / 2, reaches.end());
            cellSize = std::max(1e-3, double(reaches[reaches.size() / 2]));
        }
    }
    auto cellCount = [&](double size) {
        std::uint64_t n = 1;
        for (int a = 0; a < 3; ++a) {
            n *= std::uint64_t(std::floor((hi[a] - lo[a]) / size)) + 1;
        }
        return n;
    };
    while (cellCount(cellSize) > kMaxCells) {
        cellSize *= 2.0;
    }
    return cellSize;
}

// The cells one light may reach, first to last along each axis (first > last: none).
struct CellBox {
    std::uint32_t first[3], last[3];
};

// The cell box each light may reach: everything for a light whose reach or place is not a
// finite number (the kernels' test does not reject those). False when the lists would hold too
// many entries; `entries` is their count.
bool LightCellBoxes(const LightingResources& r, std::uint32_t lightCount, const LightGrid& grid,
                    const double lo[3], const double hi[3], std::vector<CellBox>& boxes,
                    std::uint64_t& entries) {
    const std::uint64_t totalCells = std::uint64_t(grid.cells[0]) * grid.cells[1] * grid.cells[2];
    boxes.resize(lightCount);
    entries = 0;
    for (std::uint32_t i = 0; i < lightCount; ++i) {
        const SLight& light = r.aLights[i];
        const float3 p = xyz(light.position);
        const double reach = double(std::fabs(light.range)) * (1.0 + kReachMargin);
        const bool everywhere = !Finite(p) || !std::isfinite(reach);
        const double c[3] = {p.x, p.y, p.z};
        CellBox& box = boxes[i];
        std::uint64_t covered = 1;
        for (int a = 0; a < 3; ++a) {
            if (everywhere) {
                box.first[a] = 0;
                box.last[a] = grid.cells[a] - 1;
            } else if (c[a] + reach < lo[a] || c[a] - reach > hi[a]) {
                covered = 0; // reaches no vertex
                box.first[a] = 1;
                box.last[a] = 0;
            } else {
                box.first[a] = CellOf(c[a] - reach, lo[a], grid.cellSize, grid.cells[a]);
                box.last[a] = CellOf(c[a] + reach, lo[a], grid.cellSize, grid.cells[a]);
            }
            covered *= box.first[a] <= box.last[a] ? box.last[a] - box.first[a] + 1 : 0;
        }
        entries += covered;
        if (entries > kEntriesPerLight * std::uint64_t(lightCount) + kEntriesPerCell * totalCells) {
            return false;
        }
    }
    return true;
}

// Each cell's list: counted, then filled in light order, so every list is ascending.
void FillCellLists(LightGrid& grid, const std::vector<CellBox>& boxes, std::uint64_t entries) {
    const std::uint64_t totalCells = std::uint64_t(grid.cells[0]) * grid.cells[1] * grid.cells[2];
    std::vector<std::uint32_t> counts(totalCells + 1, 0);
    auto forEachCell = [&](const CellBox& box, auto&& visit) {
        for (std::uint32_t z = box.first[2]; z <= box.last[2]; ++z) {
            for (std::uint32_t y = box.first[1]; y <= box.last[1]; ++y) {
                for (std::uint32_t x = box.first[0]; x <= box.last[0]; ++x) {
                    visit((std::uint64_t(z) * grid.cells[1] + y) * grid.cells[0] + x);
                }
            }
        }
    };
    for (const CellBox& box : boxes) {
        forEachCell(box, [&](std::uint64_t cell) { ++counts[cell + 1]; });
    }
    grid.cellStart.resize(totalCells + 1);
    for (std::uint64_t c = 0; c < totalCells; ++c) {
        counts[c + 1] += counts[c];
        grid.cellStart[c + 1] = counts[c + 1];
    }
    grid.lights.resize(entries);
    for (std::uint32_t i = 0; i < boxes.size(); ++i) {
        forEachCell(boxes[i], [&](std::uint64_t cell) { grid.lights[counts[cell]++] = i; });
    }
}

} // namespace

std::optional<std::span<const std::uint32_t>> LightGrid::Candidates(float3 p) const {
    if (!Finite(p)) {
        return std::nullopt;
    }
    const double xyz[3] = {p.x, p.y, p.z};
    std::uint64_t index = 0;
    for (int a = 2; a >= 0; --a) {
        const double c = CellCoordinate(xyz[a], origin[a], cellSize);
        if (!(c >= 0.0) || c >= double(cells[a])) {
            return std::nullopt;
        }
        index = index * cells[a] + std::uint64_t(c);
    }
    return std::span<const std::uint32_t>(lights.data() + cellStart[index],
                                          cellStart[index + 1] - cellStart[index]);
}

std::unique_ptr<LightGrid> BuildLightGrid(const LightingResources& r, double cellSize) {
    const std::uint32_t lightCount = std::uint32_t(std::max<std::int64_t>(
        0, std::min<std::int64_t>(r.g_levelInfo->nTotalLights, r.aLights.size())));
    if (lightCount == 0 || r.aLights.data() == nullptr || r.aVertices.data() == nullptr ||
        r.aVertices.size() == 0) {
        return nullptr;
    }
    double lo[3];
    double hi[3];
    if (!VertexBounds(r, lo, hi)) {
        return nullptr;
    }
    auto grid = std::make_unique<LightGrid>();
    grid->cellSize = ChooseCellSize(r, lightCount, lo, hi, cellSize);
    for (int a = 0; a < 3; ++a) {
        grid->origin[a] = lo[a];
        grid->cells[a] = std::uint32_t(std::floor((hi[a] - lo[a]) / grid->cellSize)) + 1;
    }
    std::vector<CellBox> boxes;
    std::uint64_t entries = 0;
    if (!LightCellBoxes(r, lightCount, *grid, lo, hi, boxes, entries)) {
        return nullptr;
    }
    FillCellLists(*grid, boxes, entries);
    return grid;
}
