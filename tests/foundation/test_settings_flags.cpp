/*
 * Checks how bake settings turn into the flag word, how the smoothing angle becomes a cosine, and
 * which defaults the settings start with. The expected words and bit patterns are spelled out, so
 * a changed default or flag value shows up here.
 */
#include "settings/BakeSettings.h"

#include <gtest/gtest.h>

#include <bit>

TEST(BakeFlags, DefaultsWithEachScope) {
    const BakeSettings defaults;
    EXPECT_EQ(BuildBakeFlags(defaults, 0), 0x49Fu);
    // The scope is added to the settings' bits: 0x49F becomes 0x4BF with 0x20 and, below, 0x4DF
    // with 0x40.
    EXPECT_EQ(BuildBakeFlags(defaults, ELightBake_Selected), 0x4BFu);
    EXPECT_EQ(BuildBakeFlags(defaults, ELightBake_VisibleLayers), 0x4DFu);
}

TEST(BakeFlags, EachSettingSetsItsOwnBit) {
    struct Case {
        std::int32_t BakeSettings::*member;
        std::uint32_t bit;
    };
    const Case cases[] = {
        {&BakeSettings::bake_point_lights, ELightBake_Lights},
        {&BakeSettings::bake_sun_light, ELightBake_Sun},
        {&BakeSettings::bake_sky_light, ELightBake_Sky},
        {&BakeSettings::bake_emissive_light, ELightBake_Emissive},
        {&BakeSettings::bake_indirect_light, ELightBake_Indirect},
        {&BakeSettings::gamma_correct, ELightBake_GammaCorrect},
        {&BakeSettings::extra_light_emissive, ELightBake_ExtraLightEmissive},
        {&BakeSettings::tone_map, ELightBake_ToneMap},
        {&BakeSettings::physical_falloff, ELightBake_PhysicalFalloff},
        {&BakeSettings::sky_color_from_materials, ELightBake_SkyColorFromMaterial},
        {&BakeSettings::allow_light_cleave, ELightBake_AllowLightCleave},
        {&BakeSettings::allow_sun_light_cleave, ELightBake_AllowSunCleave},
    };
    // Everything is switched off first, so that each setting can be seen alone; the defaults would
    // already have several bits set.
    BakeSettings off;
    for (const Case& c : cases) {
        off.*c.member = 0;
    }
    EXPECT_EQ(BuildBakeFlags(off, 0), 0u);
    for (const Case& c : cases) {
        BakeSettings s = off;
        s.*c.member = 2; // any non-zero value counts as on
        EXPECT_EQ(BuildBakeFlags(s, 0), c.bit);
        // With 2 and -1, using the value itself as a bit or mask instead of testing it against
        // zero would give a wrong word.
        s.*c.member = -1;
        EXPECT_EQ(BuildBakeFlags(s, ELightBake_Selected), c.bit | ELightBake_Selected);
    }
}

TEST(BakeFlags, CleaveAllWord) { EXPECT_EQ(kCleaveAllBakeFlags, 0x3003u); }

TEST(NormalSmoothCos, ExactValues) {
    // Compares the exact bits, where EXPECT_FLOAT_EQ would let a few units in the last place pass.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(NormalSmoothCos(35)), 0x3F51B3F4u);
    EXPECT_FLOAT_EQ(NormalSmoothCos(35), 0.81915212f);
    EXPECT_FLOAT_EQ(NormalSmoothCos(60), 0.50000018f);
    // The constant lies slightly below pi/180, so 90 degrees is not exactly a right angle.
    EXPECT_FLOAT_EQ(NormalSmoothCos(90), 3.1391647e-07f);
    EXPECT_NE(NormalSmoothCos(90), 0.0f);
    EXPECT_EQ(NormalSmoothCos(180), -1.0f);
    EXPECT_EQ(NormalSmoothCos(0), 1.0f);
}

TEST(BakeSettings, DefaultsInMemberOrder) {
    const BakeSettings s;
    const std::int32_t expected[16] = {1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1024, 1024, 3, 35};
    // The struct is read as 16 plain integers below, so its size must match the table exactly; a
    // new member stops the build here.
    static_assert(sizeof(BakeSettings) == sizeof expected);
    const auto* members = reinterpret_cast<const std::int32_t*>(&s);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(members[i], expected[i]) << "member " << i;
    }
}
