// The demo's colormap and material files: their layout as the readers see it, and light-level
// rows that darken every ordinary colour towards black and keep self-lit ones.
#include "applib/demo/DemoMaterials.h"
#include "applib/demo/DemoPalette.h"
#include "tests/resources/ResourceProject.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A plain sum of the channels, used for ordering and ratios. Different colours can share a value.
int Brightness(const DemoColor& c) {
    return c[0] + c[1] + c[2];
}

// Each ramp fills kDemoShadeCount consecutive palette entries, so the whole-number quotient is the
// ramp an index belongs to.
bool IsSelfLit(int index) {
    return index / kDemoShadeCount == static_cast<int>(DemoRamp::Glow);
}

// Level 63 maps each entry to itself and level 0 maps it to entry 0, unless it is self-lit. In
// between, brightness may stay level or rise with the light, but never passes that of the entry
// itself.
TEST(DemoColormap, LightLevelsDarkenOrdinaryEntriesAndKeepSelfLitOnes) {
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(DemoLightLevelIndex(63, i), i);
        EXPECT_EQ(DemoLightLevelIndex(0, i), IsSelfLit(i) ? i : 0);
        // Below any possible sum, so level 0 passes even when it shows black.
        int previous = -1;
        for (int level = 0; level < 64; ++level) {
            const int shown = DemoLightLevelIndex(level, i);
            // The range is checked first because shown is used as a palette index just below.
            ASSERT_GE(shown, 0);
            ASSERT_LT(shown, 256);
            const int brightness = Brightness(DemoPaletteColor(shown));
            ASSERT_GE(brightness, previous) << "level " << level;
            ASSERT_LE(brightness, Brightness(DemoPaletteColor(i)));
            previous = brightness;
        }
    }
    EXPECT_EQ(DemoPaletteColor(0), (DemoColor{0, 0, 0}));
}

// 32/63 is about 0.508, so a ratio from about 0.438 to 0.578 passes. The margin is needed because
// a light level can only pick a colour the palette already holds.
TEST(DemoColormap, MidLevelsShowHalfBrightShadesOfTheSameColour) {
    const int stone = DemoPaletteIndex(DemoRamp::WarmStone, 15);
    const int half = DemoLightLevelIndex(32, stone);
    EXPECT_EQ(half / kDemoShadeCount, static_cast<int>(DemoRamp::WarmStone));
    const double ratio = Brightness(DemoPaletteColor(half)) /
                         static_cast<double>(Brightness(DemoPaletteColor(stone)));
    EXPECT_NEAR(ratio, 32.0 / 63.0, 0.07);
}

// A project folder with cmp/ and mat/, opened in the reference host, with fresh caches.
using DemoFileTest = ResourceProject;

TEST_F(DemoFileTest, ColormapFileReadsBackAsPaletteAndRows) {
    const std::vector<std::uint8_t> file = BuildDemoColormapFile();
    // The file is 64 bytes longer than the colormap data it carries.
    EXPECT_EQ(file.size(), 64u + kColormapDataBytes);
    Write("cmp/demo.cmp", file);
    const std::uint8_t* data = caches.LoadColormap(host, u"demo.cmp");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(host.Messages().empty());
    for (int i = 0; i < 256; ++i) {
        const DemoColor c = DemoPaletteColor(i);
        for (int channel = 0; channel < 3; ++channel) {
            // The returned data starts with the palette, three bytes to an entry: entry 5 is at
            // bytes 15 to 17.
            ASSERT_EQ(data[i * 3 + channel], c[static_cast<std::size_t>(channel)]) << i;
        }
    }
    for (int level = 0; level < 64; ++level) {
        for (int i = 0; i < 256; ++i) {
            // The light-level rows follow the palette, 256 bytes each. Level 2, entry 10 lies 2 *
            // 256 + 10 = 522 bytes past the palette's end.
            ASSERT_EQ(data[kColormapPaletteBytes + static_cast<std::size_t>(level * 256 + i)],
                      DemoLightLevelIndex(level, i))
                << level << ", " << i;
        }
    }
}

TEST_F(DemoFileTest, MaterialFilesGiveTheLastRecordsIndex) {
    struct Case {
        std::vector<MaterialRecordDesc> records;
        std::size_t size;
        std::int32_t index;
    };
    // A file takes 76 bytes plus 24 for each colour record and 40 for each texture record, so one
    // of each makes 140. The last two cases mix the kinds in both orders to show that position
    // decides the index, not kind. With no records the index is 0.
    const std::vector<Case> cases = {
        {{}, 76, 0},
        {{{kMaterialRecordColor, 10}, {kMaterialRecordColor, 20}, {kMaterialRecordColor, 30}},
         76 + 3 * 24,
         30},
        {{{kMaterialRecordTexture, 7}, {kMaterialRecordTexture, 8}, {kMaterialRecordTexture, 9}},
         76 + 3 * 40,
         9},
        {{{kMaterialRecordTexture, 40}, {kMaterialRecordColor, 41}}, 76 + 40 + 24, 41},
        {{{kMaterialRecordColor, 42}, {kMaterialRecordTexture, 43}}, 76 + 24 + 40, 43},
    };
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const std::vector<std::uint8_t> bytes = EncodeMaterialFile(cases[n].records);
        EXPECT_EQ(bytes.size(), cases[n].size) << n;
        // The same caches serve the whole loop, so each case gets a file name of its own and
        // cannot be answered from an earlier one.
        const std::string name = "m" + std::to_string(n) + ".mat";
        Write("mat/" + name, bytes);
        const std::u16string wide(name.begin(), name.end());
        EXPECT_EQ(caches.GetMaterialColorIndex(host, wide.c_str()), cases[n].index) << n;
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(DemoFileTest, EveryDemoMaterialReadsAsItsLastRecord) {
    for (const DemoMaterial& material : DemoMaterials()) {
        // back() below must not be called on an empty list.
        ASSERT_FALSE(material.records.empty()) << material.name;
        Write("mat/" + material.name, EncodeMaterialFile(material.records));
        // Widening one char at a time is correct for ASCII names only.
        const std::u16string wide(material.name.begin(), material.name.end());
        EXPECT_EQ(caches.GetMaterialColorIndex(host, wide.c_str()),
                  material.records.back().paletteIndex)
            << material.name;
    }
    EXPECT_TRUE(host.Messages().empty());
}

} // namespace
