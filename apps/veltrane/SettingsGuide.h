#pragma once
// What the sixteen bake settings do and cost, for `veltrane help settings` and
// `veltrane settings --help`, from the settings' table. The README carries the same table; a
// test keeps the two equal.

#include <string>

// The settings as a Markdown table in the members' order: a header row, a rule row, one row per
// setting, "\n" after each.
std::string SettingsTable();

// The whole help text: a line on how settings are set, then the table.
std::string SettingsHelp();
