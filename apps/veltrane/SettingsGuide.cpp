/*
 * Builds the help text for the bake settings by laying out the settings table as Markdown rows.
 */
#include "apps/veltrane/SettingsGuide.h"

#include "settings/SettingsTable.h"

#include <array>

std::string SettingsTable() {
    std::array<const BakeSetting*, kBakeSettingCount> rows{};
    for (const BakeSetting& setting : kBakeSettings) {
        // Each guideRow must be a different index below kBakeSettingCount. Two settings with the
        // same row would leave another entry null, and the loop below dereferences every entry.
        rows[setting.guideRow] = &setting;
    }
    std::string table = "| setting | default | range | what it changes, and what it costs |\n"
                        "|---|---|---|---|\n";
    for (const BakeSetting* setting : rows) {
        table += "| `" + std::string(setting->name) + "` | " +
                 std::to_string(setting->defaultValue) + " | " + RangeText(*setting) + " | " +
                 std::string(setting->guide) + " |\n";
    }
    return table;
}

std::string SettingsHelp() {
    return "The sixteen bake settings, stored in the level. `bake` and `cleave` take --set "
           "NAME=VALUE for one run\n(--save-settings also stores the values); `settings LEVEL "
           "--set "
           "NAME=VALUE` stores them.\n\n" +
           SettingsTable();
}
