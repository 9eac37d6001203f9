#include "scene/SurfaceColors.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>

// Expected bit patterns were computed independently of this code, with each single-precision
// step rounded and the power taken in double with the exponent 2.4f. Several of them differ in
// the last bits from a power with the double exponent 2.4, so they pin the exponent down.
TEST(SrgbToLinear, MatchesTheTransferFunctionBitForBit) {
    struct Case {
        int byte;
        std::uint32_t bits;
    };
    const Case cases[] = {
        {0, 0x00000000u},  {10, 0x3b46eb61u},  {11, 0x3b5b518du},  {12, 0x3b70f18du},
        {20, 0x3be539c1u}, {128, 0x3e5d0a8bu}, {188, 0x3f00bd2du}, {255, 0x3f800000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        const float input = static_cast<float>(c.byte) / 255.0f;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(SrgbToLinear(input)), c.bits);
    }
}

TEST(SrgbToLinear, ThresholdBelongsToTheLinearSegment) {
    EXPECT_EQ(SrgbToLinear(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(SrgbToLinear(0.5f), 0.2140411f, 1e-6f);
}
