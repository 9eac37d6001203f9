#pragma once
// Candidate neighbours for vertex-normal smoothing: for every vertex, the other vertices at the
// same point (within a small tolerance) in its own sector or in a sector its sector adjoins.
// Found through a hash grid whose cells are as large as the tolerance, so each vertex looks at
// the 27 cells around its own.

#include <cstdint>
#include <span>
#include <vector>

struct AdjacencyVertex {
    float x, y, z;
    std::int32_t nSectorIndex;
    std::int32_t nLink; // -1 on input; the builder chains the vertices of one cell through it
};

// One adjoin surface leading out of nSector into nAdjoinedSector; repeats are allowed.
struct AdjoinPair {
    std::int32_t nAdjoinedSector;
    std::int32_t nSector;
};

// Fills offsets (one more entry than there are vertices) and indices (the neighbours of vertex
// i are indices[offsets[i]] up to indices[offsets[i + 1]]). Both are cleared first. Returns
// false, with the outputs in no particular state, when there are more than 0x7ffffffe vertices,
// when one vertex would have more than 0xffffffff neighbours or when all of them together would
// exceed 0x7fffffff.
bool BuildNormalAdjacency(std::span<AdjacencyVertex> vertices, std::span<const AdjoinPair> adjoins,
                          std::vector<std::uint32_t>& offsets, std::vector<std::uint32_t>& indices);
