#pragma once
// The bake settings stored in the level: the symbol values of one instance of the script
// "veltrane_settings.cog", a script that does nothing at run time. The plug-in writes the script
// into the project's cog folder when it is missing and never reads it.

#include "host/HostEditor.h"
#include "settings/BakeSettings.h"
#include "settings/SettingsTable.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr char16_t kSettingsCogScriptName[] = u"veltrane_settings.cog";
inline constexpr int kSettingsSymbolCount = kBakeSettingCount;

// One symbol of the settings script: a setting of the table. The symbol index is the position in
// SettingsSymbols(), which is not the member order of BakeSettings.
using SettingsSymbol = BakeSetting;

const std::array<SettingsSymbol, kSettingsSymbolCount>& SettingsSymbols();

// The script's text with single "\n" line breaks; on disk each becomes "\r\n".
std::string SettingsCogScriptText();

// The index of the level's settings cog, creating the script file and the instance when they
// are missing (a new instance gets the defaults); -1 when there is no project folder or no
// usable instance can be made.
int FindOrCreateSettingsCog(IHostEditor& host);

// The index of the level's settings cog, or -1 when the level holds no usable instance. Reads
// only: nothing is created or removed.
int FindSettingsCog(IHostEditor& host);

// Copies the symbol values of the cog into the settings; nothing for a negative index. A value
// that is null, holds no number or lies outside the 32-bit range leaves its setting unchanged.
void LoadSettings(IHostEditor& host, int cogIndex, BakeSettings& settings);

// Writes the settings into the settings cog (creating it first when needed) as decimal texts.
void SaveSettings(IHostEditor& host, const BakeSettings& settings);
