/*
 * Builds each vertex's neighbour list in a packed form, offsets plus indices. The NeighbourFinder
 * constructor sorts the vertices into hashed grid cells and chains those of one cell through their
 * own nLink fields. BuildNormalAdjacency then walks the neighbours of every vertex twice, first to
 * count them and then to store them. Both walks must see the same neighbours in the same order, so
 * positions, sectors and links must not change in between. The chains stay in nLink after the
 * call.
 */
#include "scene/NormalAdjacency.h"

#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

namespace {

// This is 1 / sqrt(kSquaredTolerance), a cell edge of about 0.00316. The two constants must change
// together: with smaller cells, a point within the tolerance could lie beyond the 27 cells
// searched.
constexpr float kCellScale = 316.22775f;      // 1 / cell size; the cell is the tolerance
constexpr float kSquaredTolerance = 0.00001f; // squared distance of "the same point"
// Vertex indices are held as signed 32-bit values with -1 as the end of a chain, so the count must
// stay within that range.
constexpr std::size_t kMaxVertices = 0x7ffffffe;
constexpr std::uint64_t kMaxTotalNeighbours = 0x7fffffff;
constexpr std::uint32_t kMaxNeighbours = 0xffffffffu;

struct CellKey {
    std::int32_t x, y, z;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const {
        // Going through uint32 keeps a negative coordinate from filling the upper half with sign
        // bits. The map compares whole keys, so a collision costs time but not correctness.
        std::uint64_t h = std::uint32_t(k.x);
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(k.y);
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint32_t(k.z);
        return std::size_t(h ^ (h >> 29));
    }
};

// floor(coordinate x scale) as a 32-bit integer; out-of-range and NaN values saturate instead
// of overflowing, so a wild coordinate lands in a far cell rather than causing harm.
std::int32_t CellCoordinate(float coordinate) {
    const float cell = std::floor(coordinate * kCellScale);
    if (std::isnan(cell)) {
        return INT32_MIN;
    }
    if (cell <= -2147483648.0f) {
        return INT32_MIN;
    }
    // INT32_MAX has no exact float value, so the test is against 2^31, the first value the cast
    // below could not hold.
    if (cell >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<std::int32_t>(cell);
}

CellKey CellOf(const AdjacencyVertex& v) {
    return {CellCoordinate(v.x), CellCoordinate(v.y), CellCoordinate(v.z)};
}

// Neighbouring cell coordinates wrap rather than overflow.
std::int32_t Offset(std::int32_t c, std::int32_t d) {
    // Signed overflow would be undefined, hence the unsigned sum. A wrapped cell adds no false
    // neighbours, because IsNeighbour still tests the distance.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c) + static_cast<std::uint32_t>(d));
}

// The order matters: an adjoin from sector 1 into 2 has a different key from one from 2 into 1.
std::uint64_t PairKey(std::int32_t adjoinedSector, std::int32_t sector) {
    return (std::uint64_t(std::uint32_t(adjoinedSector)) << 32) | std::uint32_t(sector);
}

class NeighbourFinder {
public:
    NeighbourFinder(std::span<AdjacencyVertex> vertices, std::span<const AdjoinPair> adjoins)
        : vertices_(vertices) {
        adjoins_.reserve(adjoins.size());
        for (const AdjoinPair& pair : adjoins) {
            adjoins_.insert(PairKey(pair.nAdjoinedSector, pair.nSector));
        }
        cells_.reserve(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const auto index = static_cast<std::int32_t>(i);
            // Each vertex becomes the new head of its cell and links to the former head. If
            // vertices 0, 3 and 5 share a cell, their links are -1, 0 and 3, and the walk goes 5,
            // 3, 0.
            const auto [it, inserted] = cells_.try_emplace(CellOf(vertices[i]), index);
            vertices[i].nLink = inserted ? -1 : it->second;
            it->second = index;
        }
    }

    // Calls visit(j) for every neighbour j of vertex i, in a fixed order: cells by z, y, x from
    // -1 to +1 (x fastest), and within a cell newest vertex first. Stops early when visit
    // returns false; returns false then.
    template <class Visit>
    bool ForEachNeighbour(std::size_t i, Visit&& visit) const {
        const AdjacencyVertex& vi = vertices_[i];
        const CellKey own = CellOf(vi);
        for (std::int32_t dz = -1; dz <= 1; ++dz) {
            for (std::int32_t dy = -1; dy <= 1; ++dy) {
                for (std::int32_t dx = -1; dx <= 1; ++dx) {
                    const auto it =
                        cells_.find({Offset(own.x, dx), Offset(own.y, dy), Offset(own.z, dz)});
                    if (it == cells_.end()) {
                        continue;
                    }
                    for (std::int32_t j = it->second; j != -1; j = vertices_[j].nLink) {
                        if (std::size_t(j) != i && IsNeighbour(vi, vertices_[j]) && !visit(j)) {
                            return false;
                        }
                    }
                }
            }
        }
        return true;
    }

private:
    bool IsNeighbour(const AdjacencyVertex& vi, const AdjacencyVertex& vj) const {
        const float dx = vi.x - vj.x;
        const float dy = vi.y - vj.y;
        const float dz = vi.z - vj.z;
        // The order of this sum is part of the result: adding the terms differently can round
        // differently and flip a pair right at the tolerance.
        const float d2 = dy * dy + dx * dx + dz * dz;
        // Written as a negated "less than" so that a NaN distance is refused too.
        if (!(d2 < kSquaredTolerance)) {
            return false;
        }
        // Only an adjoin leading from vi's sector into vj's counts. With a one-way adjoin, j can
        // be a neighbour of i while i is not one of j.
        return vi.nSectorIndex == vj.nSectorIndex ||
               adjoins_.contains(PairKey(vj.nSectorIndex, vi.nSectorIndex));
    }

    std::span<AdjacencyVertex> vertices_;
    std::unordered_set<std::uint64_t> adjoins_;
    std::unordered_map<CellKey, std::int32_t, CellKeyHash> cells_;
};

} // namespace

bool BuildNormalAdjacency(std::span<AdjacencyVertex> vertices, std::span<const AdjoinPair> adjoins,
                          std::vector<std::uint32_t>& offsets,
                          std::vector<std::uint32_t>& indices) {
    offsets.clear();
    indices.clear();
    const std::size_t count = vertices.size();
    if (count > kMaxVertices) {
        return false;
    }
    if (count == 0) {
        // Keeps the rule of one more offset than vertices even for empty input.
        offsets.push_back(0);
        return true;
    }
    const NeighbourFinder finder(vertices, adjoins);

    std::vector<std::uint32_t> neighbourCount(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t& n = neighbourCount[i];
        const bool fits = finder.ForEachNeighbour(i, [&n](std::int32_t) {
            if (n == kMaxNeighbours) {
                return false;
            }
            ++n;
            return true;
        });
        if (!fits) {
            return false;
        }
    }

    offsets.resize(count + 1);
    offsets[0] = 0;
    // Summed in 64 bits so that the total cannot wrap before it is compared with the limit.
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        total += neighbourCount[i];
        if (total > kMaxTotalNeighbours) {
            return false;
        }
        // Neighbour counts of 2, 0 and 1 give the offsets 0, 2, 2, 3.
        offsets[i + 1] = static_cast<std::uint32_t>(total);
    }

    indices.resize(offsets[count]);
    // One write position per vertex, starting where its list starts. The counting walk sized the
    // lists, so each position ends exactly at the next offset.
    std::vector<std::uint32_t> cursor(offsets.begin(), offsets.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t& at = cursor[i];
        finder.ForEachNeighbour(i, [&](std::int32_t j) {
            indices[at++] = static_cast<std::uint32_t>(j);
            return true;
        });
    }
    return true;
}
