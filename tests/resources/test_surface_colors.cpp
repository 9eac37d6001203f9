/*
 * Checks how a surface's albedo and emissive colours are derived from a colormap block, a material
 * name, the extra light and the flags. The material gives a palette index, whose entry becomes the
 * albedo. A light-level row maps the same index to the entry used for the emissive colour.
 * Optional gamma decoding comes next, then scaling by extra light. Expected colours are rebuilt
 * from the test palette formulas and compared exactly.
 */
#include "scene/SceneRecords.h"
#include "scene/SurfaceColors.h"
#include "tests/resources/ResourceFileBytes.h"
#include "tests/resources/ResourceProject.h"

#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Entry 40 is (40, 27, 215), since 40 * 7 + 3 = 283 wraps to 27. Three different channels make a
// swapped pair show up.
constexpr std::int32_t kLampIndex = 40;

// Stays in single precision because the results are compared for equality, not within a tolerance.
float Unit(std::uint8_t b) {
    return static_cast<float>(b) / 255.0f;
}

// Palette entry p of the test colormap as colours in 0..1, before any decoding.
float4 PaletteRgb(int entry) {
    return {Unit(TestPaletteByte(entry, 0)), Unit(TestPaletteByte(entry, 1)),
            Unit(TestPaletteByte(entry, 2)), 0.0f};
}

// Leaves out w, which PaletteRgb sets to 0 as a filler; the fourth channel has its own test.
void ExpectRgb(const float4& actual, const float4& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

// Adds a one-record material and an in-memory colormap to the project fixture. The colormap is
// passed by pointer straight from the vector, so colormap_ must not be resized while a test uses
// it.
class SurfaceColorsTest : public ResourceProject {
protected:
    void SetUp() override {
        // Must come first: it creates the mat folder that the next line writes into.
        ResourceProject::SetUp();
        Write("mat/lamp.mat", MakeMaterialFile({{0x8, kLampIndex}}));
        colormap_ = MakeColormapFile();
    }

    // The in-memory block as LoadColormap gives it: palette, then the light-level rows.
    const std::uint8_t* Colormap() const { return colormap_.data() + 64; }

    // Uses the fixture's shared caches, so a material rewritten under the same name within a test
    // needs a Clear() before it is read again.
    SurfaceColors Derive(const char16_t* material, double extraLight, std::uint32_t flags) {
        return DeriveSurfaceColors(Colormap(), material, extraLight, flags, caches, host);
    }

private:
    std::vector<std::uint8_t> colormap_;
};

} // namespace

TEST_F(SurfaceColorsTest, WithoutColormapSurfacesAreGreyAndDark) {
    // A malformed material would be reported if it were looked up.
    Write("mat/broken.mat", {'X', 'X', 'X', 'X'});
    const std::uint32_t flagSets[] = {0, ELightBake_GammaCorrect, ELightBake_ExtraLightEmissive,
                                      ELightBake_GammaCorrect | ELightBake_ExtraLightEmissive};
    for (const std::uint32_t flags : flagSets) {
        SCOPED_TRACE(flags);
        const SurfaceColors colors =
            DeriveSurfaceColors(nullptr, u"broken.mat", 2.0, flags, caches, host);
        EXPECT_EQ(colors.albedo.x, 0.5f);
        EXPECT_EQ(colors.albedo.y, 0.5f);
        EXPECT_EQ(colors.albedo.z, 0.5f);
        EXPECT_EQ(colors.albedo.w, 0.5f);
        EXPECT_EQ(colors.emissive.x, 0.0f);
        EXPECT_EQ(colors.emissive.y, 0.0f);
        EXPECT_EQ(colors.emissive.z, 0.0f);
        EXPECT_EQ(colors.emissive.w, 0.0f);
    }
    // This is the check that would catch a lookup. A malformed file leaves no cache entry, so the
    // count below would be 0 either way.
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(caches.MaterialEntryCount(), 0u);
}

TEST_F(SurfaceColorsTest, ExtraLightPicksTheLightLevelRow) {
    struct Case {
        double extraLight;
        int row;
        float scale; // the emissive colour is scaled up by extra light above 1
    };
    // The rows fit extraLight * 63 cut to a whole number and held to 0..63: 0.5 gives 31.5 and so
    // row 31, 0.99 gives 62.37 and so row 62, and 2.0 stops at 63. Negative values and NaN fall to
    // row 0. 1.0 / 63.0 sits on the edge of row 1, where a product rounded down would land in row
    // 0.
    const Case cases[] = {
        {0.0, 0, 1.0f},        {0.5, 31, 1.0f},
        {0.99, 62, 1.0f},      {1.0, 63, 1.0f},
        {2.0, 63, 2.0f},       {-1.0, 0, 1.0f},
        {1.0 / 63.0, 1, 1.0f}, {std::numeric_limits<double>::quiet_NaN(), 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extraLight);
        const SurfaceColors colors =
            Derive(u"lamp.mat", c.extraLight, ELightBake_ExtraLightEmissive);
        ExpectRgb(colors.albedo, PaletteRgb(kLampIndex));
        // For row 31 this is entry 40 + 31 = 71.
        const int shown = TestLightLevelIndex(c.row, kLampIndex);
        ExpectRgb(colors.emissive, PaletteRgb(shown) * c.scale);
    }
    EXPECT_TRUE(host.Messages().empty());
}

// Without the flag, extra light neither picks a row nor scales. Row 0 of the test table maps each
// index to itself, so emissive and albedo show the same entry.
TEST_F(SurfaceColorsTest, WithoutTheFlagEmissiveComesFromRowZero) {
    const double extraLights[] = {0.0, 0.5, 1.0, 2.0};
    for (const double extraLight : extraLights) {
        SCOPED_TRACE(extraLight);
        const SurfaceColors colors = Derive(u"lamp.mat", extraLight, 0);
        ExpectRgb(colors.albedo, PaletteRgb(kLampIndex));
        ExpectRgb(colors.emissive, PaletteRgb(TestLightLevelIndex(0, kLampIndex)));
    }
}

TEST_F(SurfaceColorsTest, GammaDecodesBeforeExtraLightScales) {
    const std::uint32_t flags = ELightBake_GammaCorrect | ELightBake_ExtraLightEmissive;
    const SurfaceColors colors = Derive(u"lamp.mat", 2.0, flags);
    const float4 albedo = PaletteRgb(kLampIndex);
    ExpectRgb(colors.albedo,
              {SrgbToLinear(albedo.x), SrgbToLinear(albedo.y), SrgbToLinear(albedo.z), 0.0f});
    // Extra light 2.0 picks row 63, so the emissive colour starts from entry 40 + 63 = 103.
    const float4 lit = PaletteRgb(TestLightLevelIndex(63, kLampIndex));
    ExpectRgb(colors.emissive, {SrgbToLinear(lit.x) * 2.0f, SrgbToLinear(lit.y) * 2.0f,
                                SrgbToLinear(lit.z) * 2.0f, 0.0f});
    // Scaling first and decoding after would give a visibly different colour.
    EXPECT_GT(std::fabs(colors.emissive.x - SrgbToLinear(lit.x * 2.0f)), 1e-3f);
}

TEST_F(SurfaceColorsTest, FourthChannelIsTheMeanSummedGreenRedBlue) {
    // Entry 81's channels round differently when summed in another order.
    constexpr int kEntry = 81;
    Write("mat/mean.mat", MakeMaterialFile({{0, kEntry}}));
    const float4 c = PaletteRgb(kEntry);
    const float expected = (c.y + c.x + c.z) / 3.0f;
    // These two guard the test itself: if the palette formula changed so that the sums agreed, the
    // comparison below would no longer tell the orders apart.
    ASSERT_NE(expected, (c.x + (c.y + c.z)) / 3.0f);
    ASSERT_NE(expected, ((c.x + c.z) + c.y) / 3.0f);

    const SurfaceColors colors = Derive(u"mean.mat", 0.0, 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(colors.albedo.w),
              std::bit_cast<std::uint32_t>(expected));
    const float4 e = colors.emissive;
    EXPECT_EQ(e.w, (e.y + e.x + e.z) / 3.0f);
}

TEST_F(SurfaceColorsTest, IndexOutsideThePaletteCountsAsZero) {
    // With no material name the index is 0, which serves as the reference; at 0.5 its emissive
    // colour is entry 31.
    const SurfaceColors zero = Derive(nullptr, 0.5, ELightBake_ExtraLightEmissive);
    ExpectRgb(zero.albedo, PaletteRgb(0));
    ExpectRgb(zero.emissive, PaletteRgb(TestLightLevelIndex(31, 0)));

    // 256 and -1 lie just outside the palette on either side. Wrapping would turn -1 into 255 and
    // clamping would turn 1000000 into 255, and both would show a colour other than entry 0.
    const std::int32_t strays[] = {256, -1, -5, 1000000, INT32_MIN};
    for (const std::int32_t stray : strays) {
        SCOPED_TRACE(stray);
        // The name is reused, so without this the index cached for 256 would answer for all later
        // values.
        caches.Clear();
        Write("mat/stray.mat", MakeMaterialFile({{0, stray}}));
        const SurfaceColors colors = Derive(u"stray.mat", 0.5, ELightBake_ExtraLightEmissive);
        ExpectRgb(colors.albedo, zero.albedo);
        ExpectRgb(colors.emissive, zero.emissive);
    }
}

TEST_F(SurfaceColorsTest, FailedMaterialUsesEntryZeroAndIsReported) {
    Write("mat/old.mat", MakeMaterialFile({{0, 12}}, 49));
    const SurfaceColors colors = Derive(u"old.mat", 0.0, 0);
    ExpectRgb(colors.albedo, PaletteRgb(0));
    // Stops the test before the list is indexed if it is empty, and shows that one derivation
    // reports the failure once.
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, u"Unsupported material version for 'old.mat'.");
}
