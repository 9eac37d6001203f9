#pragma once
// What the sixteen bake settings do and cost, for `veltrane help settings` and
// `veltrane settings --help`. The README carries the same table; a test keeps the two equal.

#include <span>
#include <string>
#include <string_view>

struct SettingGuide {
    std::string_view name;
    std::string_view defaultValue;
    std::string_view range;
    std::string_view effect; // what it changes, and what it costs
};

// In the settings' fixed order.
std::span<const SettingGuide> SettingGuides();

// The guides as a Markdown table: a header row, a rule row, one row per setting, "\n" after each.
std::string SettingsTable();

// The whole help text: a line on how settings are set, then the table.
std::string SettingsHelp();
