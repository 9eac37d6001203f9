/*
 * Checks bit sets held in 32-bit words: their sizes round up to whole words.
 */
#include "scene/SceneRecords.h"

#include <gtest/gtest.h>

#include <vector>

TEST(BitSets, WordsAndBits) {
    EXPECT_EQ(BitSetWordCount(0), 0u);
    EXPECT_EQ(BitSetWordCount(32), 1u);
    EXPECT_EQ(BitSetWordCount(33), 2u);
    std::vector<std::uint32_t> words(BitSetWordCount(41), 0u);
    BitSetSet(words.data(), 3);
    BitSetSet(words.data(), 40);
    EXPECT_EQ(words[0], 1u << 3);
    // Bit 40 is bit 40 - 32 = 8 of word 1.
    EXPECT_EQ(words[1], 1u << 8);
    EXPECT_TRUE(BitSetTest(words.data(), 40));
    EXPECT_FALSE(BitSetTest(words.data(), 32));
}
