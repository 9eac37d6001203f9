#include "settings/SettingsCog.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(SettingsScript, HasTheTwentyOneLinesInSymbolOrder) {
    const std::vector<std::string> expected = {
        "# dummy cog for veltrane settings serialization, does nothing at runtime",
        "symbols",
        "\tint bake_point_lights=1 desc=\"Whether to bake point lights\"",
        "\tint allow_sun_light_cleave=0 desc=\"Whether to allow sun light cleaving\"",
        "\tint allow_light_cleave=0 desc=\"Whether to allow point light cleaving\"",
        "\tint bake_sun_light=1 desc=\"Whether to bake sun light\"",
        "\tint bake_sky_light=1 desc=\"Whether to bake sky light\"",
        "\tint bake_emissive_light=1 desc=\"Whether to bake emissive light\"",
        "\tint bake_indirect_light=1 desc=\"Whether to bake indirect light\"",
        "\tint gamma_correct=1 desc=\"Whether to apply gamma correction to the baked lightmaps\"",
        "\tint extra_light_emissive=0 desc=\"Whether to add extra emissive light to the baked "
        "lightmaps\"",
        "\tint physical_falloff=1 desc=\"Whether to use physical falloff for point lights\"",
        "\tint tone_map=0 desc=\"Whether to apply tone mapping to the baked lightmaps\"",
        "\tint sky_color_from_materials=0 desc=\"Whether to use the sky color from materials "
        "instead of a fixed color\"",
        "\tint sky_emissive_ray_count=1024 desc=\"Number of rays to trace for sky and emissive "
        "light\"",
        "\tint indirect_ray_count=1024 desc=\"Number of rays to trace for indirect light\"",
        "\tint indirect_bounces=3 desc=\"Number of bounces for indirect light\"",
        "\tint normal_smoothing_angle=35 desc=\"Angle threshold for normal smoothing\"",
        "end",
        "code",
        "end",
    };
    const std::string text = SettingsCogScriptText();
    EXPECT_EQ(SplitLines(text), expected);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n'); // the last "end" is followed by a line break
    EXPECT_EQ(text.size(), 1295u);
}

TEST(SettingsScript, SymbolsMapOntoDistinctSettingsWithTheirDefaults) {
    const BakeSettings defaults;
    const auto& symbols = SettingsSymbols();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        SCOPED_TRACE(symbols[i].name);
        EXPECT_EQ(defaults.*symbols[i].member, symbols[i].defaultValue);
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_NE(symbols[j].member, symbols[i].member) << "shared with " << symbols[j].name;
        }
    }
    // Spot checks where the symbol order departs from the member order.
    EXPECT_EQ(SettingsSymbols()[1].member, &BakeSettings::allow_sun_light_cleave);
    EXPECT_EQ(SettingsSymbols()[2].member, &BakeSettings::allow_light_cleave);
    EXPECT_EQ(SettingsSymbols()[3].member, &BakeSettings::bake_sun_light);
    EXPECT_EQ(SettingsSymbols()[11].member, &BakeSettings::sky_color_from_materials);
}
