/*
 * Finds the level's settings cog and loads from it; a negative index means none.
 */
#include "applib/export/LevelBakeSettings.h"

#include "settings/SettingsCog.h"

LevelBakeSettings ReadLevelBakeSettings(IHostEditor& host) {
    LevelBakeSettings out;
    const int cog = FindSettingsCog(host);
    out.stored = cog >= 0;
    LoadSettings(host, cog, out.settings);
    return out;
}
