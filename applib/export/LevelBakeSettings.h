#pragma once
// The bake settings a level was baked with, as far as the level tells: the values stored in its
// settings cog, or the defaults a bake starts from when it stores none.

#include "host/HostEditor.h"
#include "settings/BakeSettings.h"

struct LevelBakeSettings {
    BakeSettings settings;
    bool stored = false; // false: the level stores none and these are the defaults
};

LevelBakeSettings ReadLevelBakeSettings(IHostEditor& host);
