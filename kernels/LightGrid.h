#pragma once
// Which lights may reach a point, prepared once per dispatch: a uniform grid over the vertices'
// bounds, each cell listing (in ascending order) the lights whose reach, with a margin, overlaps
// it. The point and ambient kernels test only those lights; every light left out of a cell is
// one the kernels' own range test rejects for any point of that cell, so the sums and products
// they form are the same, bit for bit, as over all lights.

#include "kernels/KernelResources.h"
#include "scene/GpuTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct LightGrid {
    double origin[3];
    double cellSize;
    std::uint32_t cells[3];
    std::vector<std::uint32_t> cellStart; // one more than the cells
    std::vector<std::uint32_t> lights;    // per cell, ascending light indices

    // The lights that may reach `p`, ascending; nothing when `p` is not a finite point of the
    // grid's bounds (then every light may).
    std::optional<std::span<const std::uint32_t>> Candidates(float3 p) const;
};

// Null when there are no lights or vertices, or when the lights reach so far that the lists
// would be far longer than a plain loop over all of them. Cells are about as wide as the median
// light's reach unless `cellSize` asks for another width (cells are widened when there would be
// too many).
std::unique_ptr<LightGrid> BuildLightGrid(const LightingResources& r, double cellSize = 0.0);
