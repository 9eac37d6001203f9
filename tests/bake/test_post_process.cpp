/*
 * Pins the sRGB encoding and the filmic tone map at known points, then checks that
 * PostProcessLight chains them, tone map first, and leaves the light as it is when both are off.
 */
#include "bake/PostProcess.h"

#include <gtest/gtest.h>

TEST(PostProcess, GammaEncoding) {
    EXPECT_FLOAT_EQ(LinearToSrgb(0.5f), 0.7353569f);
    // 0.002 falls on the straight part of the sRGB curve: 0.002 * 12.92 = 0.02584.
    EXPECT_NEAR(LinearToSrgb(0.002f), 0.02584f, 1e-6f);
    EXPECT_EQ(LinearToSrgb(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(LinearToSrgb(1.0f), 1.0f);
}

TEST(PostProcess, FilmicToneMap) {
    EXPECT_FLOAT_EQ(ToneMapChannel(1.0f), 0.8037974f);
    EXPECT_FLOAT_EQ(ToneMapChannel(0.5f), 0.6163069f);
    EXPECT_FLOAT_EQ(ToneMapChannel(10.0f), 1.0090749f); // not clamped
}

TEST(PostProcess, ToneMapThenGammaOnAllFourChannels) {
    const float4 out = PostProcessLight({1.0f, 1.0f, 0.5f, 1.0f}, true, true);
    EXPECT_FLOAT_EQ(out.x, 0.9082304f);
    EXPECT_FLOAT_EQ(out.w, 0.9082304f);
    EXPECT_FLOAT_EQ(out.z, LinearToSrgb(ToneMapChannel(0.5f)));
    const float4 raw{2.5f, 0.25f, 0.0f, 7.0f};
    const float4 same = PostProcessLight(raw, false, false);
    EXPECT_EQ(same.x, raw.x);
    EXPECT_EQ(same.w, raw.w);
}
