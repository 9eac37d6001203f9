/*
 * Checks the script text and the symbol table without a host. The text is compared with the
 * hand-written lines, and the table with the members and defaults of BakeSettings.
 */
#include "settings/SettingsCog.h"
#include "tests/settings_cog/ExpectedScript.h"
#include "tests/support/TextLines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(SettingsScript, HasTheTwentyOneLinesInSymbolOrder) {
    const std::vector<std::string>& expected = ExpectedScriptLines();
    const std::string text = SettingsCogScriptText();
    EXPECT_EQ(SplitLines(text), expected);
    EXPECT_EQ(text, JoinScriptLines("\n")); // also a line break after the last "end"
    // The text in memory uses "\n"; the file on disk has "\r\n" and is 21 bytes longer.
    EXPECT_EQ(text.size(), 1295u);
}

TEST(SettingsScript, SymbolsMapOntoDistinctSettingsWithTheirDefaults) {
    const BakeSettings defaults;
    const auto& symbols = SettingsSymbols();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        SCOPED_TRACE(symbols[i].name);
        EXPECT_EQ(defaults.*symbols[i].member, symbols[i].defaultValue);
        // Comparing each symbol with those before it covers every pair once; a shared member would
        // make two symbols overwrite one setting.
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
