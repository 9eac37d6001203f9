// The kernels' array view: each pointer travels with its count, reads past the end through
// ReadOrZero see zero as a GPU's would, and a checked build stops at an index past the count
// instead of reading another array's memory.
#define VELTRANE_CHECKED_ARRAYS 1
#include "kernels/KernelArray.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// An element type of this file's own, so that its checked instantiation is its own too.
struct Cell {
    int value = 0;
};

TEST(KernelArray, AViewOfAVectorKeepsItsCountAndWritesThrough) {
    std::vector<Cell> cells(3);
    const KernelArray<Cell> view = ArrayView(cells);
    ASSERT_EQ(view.size(), 3u);
    view[2].value = 7;
    EXPECT_EQ(cells[2].value, 7);

    const KernelArray<const Cell> read = view;
    EXPECT_EQ(read.data(), cells.data());
    EXPECT_EQ(read.size(), 3u);
    EXPECT_EQ(read[2].value, 7);
}

TEST(KernelArray, ReadOrZeroSeesZeroPastTheEndAndInAnUnboundSlot) {
    // The memory holds a third cell; the view's count says there are two.
    const std::vector<Cell> cells{{1}, {2}, {3}};
    const KernelArray<const Cell> view(cells.data(), 2);
    EXPECT_EQ(view.ReadOrZero(1).value, 2);
    EXPECT_EQ(view.ReadOrZero(2).value, 0);

    const KernelArray<const Cell> unbound;
    EXPECT_FALSE(unbound);
    EXPECT_TRUE(unbound.empty());
    EXPECT_EQ(unbound.ReadOrZero(0).value, 0);
    // A slot bound without data holds nothing, whatever count came with it.
    EXPECT_EQ(KernelArray<const Cell>(nullptr, 5).size(), 0u);
}

TEST(KernelArrayDeathTest, ACheckedBuildStopsAtAnIndexPastTheCount) {
    std::vector<Cell> cells(3);
    const KernelArray<const Cell> view = ArrayView(cells);
    EXPECT_DEATH((void)view[3], "kernel array index 3 out of range \\(3 elements\\)");
    const KernelArray<const Cell> unbound;
    EXPECT_DEATH((void)unbound[0], "kernel array index 0 out of range \\(0 elements\\)");
}

} // namespace
