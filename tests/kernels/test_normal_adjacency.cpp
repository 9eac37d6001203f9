// Neighbour lists for normal smoothing.

#include "CaseName.h"
#include "scene/NormalAdjacency.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Leaves the link at -1, the value that also ends a chain, so a vertex starts out linked to
// nothing.
AdjacencyVertex At(float x, float y, float z, std::int32_t sector) {
    return {x, y, z, sector, -1};
}

struct Lists {
    bool ok;
    std::vector<std::uint32_t> offsets, indices;
    // Copies the slice of indices from offsets[v] up to, but not including, offsets[v + 1], so v
    // must have an entry after it. With offsets {0, 2, 4, 6, 6}, Of(1) takes indices 2 and 3, and
    // Of(3) is empty.
    std::vector<std::uint32_t> Of(std::size_t v) const {
        return {indices.begin() + offsets[v], indices.begin() + offsets[v + 1]};
    }
};

// Takes the vertices by value: BuildNormalAdjacency writes their nLink fields, and here those
// writes end in the copy. A test that wants to see the links has to call the function itself.
Lists Build(std::vector<AdjacencyVertex> vertices, std::vector<AdjoinPair> adjoins = {}) {
    Lists out;
    // Stale entries go in on purpose, so a build that appended to its outputs instead of replacing
    // them would show up as stray 99s.
    out.offsets = {99, 99};
    out.indices = {99};
    out.ok = BuildNormalAdjacency(vertices, adjoins, out.offsets, out.indices);
    return out;
}

struct PairCase {
    const char* what;
    AdjacencyVertex a, b;
    std::vector<AdjoinPair> adjoins;
    // Two flags, because the relation need not be mutual: the single pair {1, 0} lets the vertex
    // in sector 0 list the one in sector 1, but not the reverse.
    bool aListsB, bListsA;
};

class VertexPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(VertexPairs, AreNeighboursWhenCloseAndConnected) {
    const PairCase c = GetParam();
    const Lists lists = Build({c.a, c.b}, c.adjoins);
    ASSERT_TRUE(lists.ok);
    // Two vertices need three offsets. This has to stop the test on failure, since Of(1) reads
    // offsets[2].
    ASSERT_EQ(lists.offsets.size(), 3u);
    EXPECT_EQ(lists.Of(0),
              c.aListsB ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{});
    EXPECT_EQ(lists.Of(1),
              c.bListsA ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{});
}

// Within one sector a gap of 0.001 counts as close and one of 0.004 does not. The case without an
// adjoin still passes pairs, but they name sector 2, so they connect neither vertex with the
// other. The repeated pair must not put vertex 1 into the list twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, VertexPairs,
    ::testing::Values(
        PairCase{"close in one sector", At(1, 1, 1, 0), At(1.001f, 1, 1, 0), {}, true, true},
        PairCase{"too far in one sector", At(1, 1, 1, 0), At(1.004f, 1, 1, 0), {}, false, false},
        PairCase{"two-sided adjoin", At(1, 1, 1, 0), At(1, 1, 1, 1), {{1, 0}, {0, 1}}, true, true},
        PairCase{"one-sided adjoin", At(1, 1, 1, 0), At(1, 1, 1, 1), {{1, 0}}, true, false},
        PairCase{"repeated adjoin pairs",
                 At(1, 1, 1, 0),
                 At(1, 1, 1, 1),
                 {{1, 0}, {1, 0}, {0, 1}},
                 true,
                 true},
        PairCase{"touching without adjoin",
                 At(1, 1, 1, 0),
                 At(1, 1, 1, 1),
                 {{2, 0}, {0, 2}},
                 false,
                 false},
        PairCase{
            "across a cell boundary", At(0.00316f, 5, 5, 0), At(0.00317f, 5, 5, 0), {}, true, true},
        PairCase{"negative coordinates",
                 At(-2.5f, -0.0001f, 3, 0),
                 At(-2.5f, 0.0001f, 3, 0),
                 {},
                 true,
                 true}),
    CaseName());

// Three vertices at one point list two neighbours each, and the distant fourth lists none, so the
// offsets climb by 2, 2, 2 and then 0.
TEST(NormalAdjacency, EveryOtherCoincidentVertexOfTheSectorButNeverItself) {
    const Lists lists = Build({At(2, 2, 2, 0), At(2, 2, 2, 0), At(2, 2, 2, 0), At(7, 7, 7, 0)});
    ASSERT_TRUE(lists.ok);
    EXPECT_THAT(lists.Of(0), UnorderedElementsAre(1u, 2u));
    EXPECT_THAT(lists.Of(1), UnorderedElementsAre(0u, 2u));
    EXPECT_THAT(lists.Of(2), UnorderedElementsAre(0u, 1u));
    EXPECT_THAT(lists.Of(3), IsEmpty());
    EXPECT_THAT(lists.offsets, ElementsAre(0u, 2u, 4u, 6u, 6u));
}

TEST(NormalAdjacency, ListsCellsInOrderAndNewestVertexFirstWithinACell) {
    // Vertex 1 sits in the cell below vertex 0's along x; vertices 2 and 3 share vertex 0's cell.
    const Lists lists = Build(
        {At(0.001f, 1, 1, 0), At(-0.001f, 1, 1, 0), At(0.0012f, 1, 1, 0), At(0.0011f, 1, 1, 0)});
    ASSERT_TRUE(lists.ok);
    // Exact order matters here: the lower cell gives 1 first, then vertex 0's own cell gives 3
    // before 2, because the later vertex comes first.
    EXPECT_THAT(lists.Of(0), ElementsAre(1u, 3u, 2u));
}

TEST(NormalAdjacency, ChainsTheVerticesOfEachCellThroughTheirLinks) {
    std::vector<AdjacencyVertex> vertices{At(1, 1, 1, 0), At(5, 5, 5, 0), At(1, 1, 1, 0)};
    std::vector<std::uint32_t> offsets, indices;
    ASSERT_TRUE(BuildNormalAdjacency(vertices, std::vector<AdjoinPair>{}, offsets, indices));
    EXPECT_EQ(vertices[0].nLink, -1);
    EXPECT_EQ(vertices[1].nLink, -1);
    // A link names the previous vertex of the same cell: vertex 2 falls where vertex 0 already is
    // and points back to it, while vertex 0 ends the chain with -1.
    EXPECT_EQ(vertices[2].nLink, 0);
}

// The offsets hold one entry more than there are vertices, even for none, so the two stale entries
// must shrink to a single 0.
TEST(NormalAdjacency, NoVerticesGiveOneZeroOffset) {
    const Lists lists = Build({});
    ASSERT_TRUE(lists.ok);
    EXPECT_THAT(lists.offsets, ElementsAre(0u));
    EXPECT_THAT(lists.indices, IsEmpty());
}

// Infinity, NaN and a huge coordinate come first in the input, so they are handled before the two
// ordinary vertices, which must still find each other.
TEST(NormalAdjacency, WildCoordinatesDoNotDisturbTheOthers) {
    const float inf = std::numeric_limits<float>::infinity();
    const Lists lists = Build(
        {At(inf, 0, 0, 0), At(NAN, 0, 0, 0), At(-3e12f, 0, 0, 0), At(1, 1, 1, 0), At(1, 1, 1, 0)});
    ASSERT_TRUE(lists.ok);
    EXPECT_THAT(lists.Of(3), ElementsAre(4u));
    EXPECT_THAT(lists.Of(0), IsEmpty());
    EXPECT_THAT(lists.Of(1), IsEmpty());
}

} // namespace
