#pragma once
// Which control of the tool window holds which bake setting. The controls' kinds, defaults and
// ranges come from the settings' table; this table only adds the control ids.

#include "settings/SettingsTable.h"
#include "ui/VeltraneControls.h"

#include <array>
#include <string_view>

struct SettingControl {
    std::string_view key; // the setting's name in the settings' table
    int id;
};

// In the settings table's order: entry i holds setting kBakeSettings[i].
inline constexpr std::array<SettingControl, kBakeSettingCount> kSettingControls = {{
    {"bake_point_lights", IDC_ENABLE_LIGHTS},
    {"allow_sun_light_cleave", IDC_SUN_CLEAVE},
    {"allow_light_cleave", IDC_LIGHT_CLEAVE},
    {"bake_sun_light", IDC_ENABLE_SUN},
    {"bake_sky_light", IDC_ENABLE_SKY},
    {"bake_emissive_light", IDC_ENABLE_EMISSIVES},
    {"bake_indirect_light", IDC_ENABLE_INDIRECT},
    {"gamma_correct", IDC_GAMMA_CORRECT},
    {"extra_light_emissive", IDC_EXTRA_LIGHT_EMISSIVE},
    {"physical_falloff", IDC_PHYSICAL_FALLOFF},
    {"tone_map", IDC_TONE_MAP},
    {"sky_color_from_materials", IDC_SKY_COLOR_FROM_MATERIAL},
    {"sky_emissive_ray_count", IDC_SKY_EMISSIVE_RAYS},
    {"indirect_ray_count", IDC_INDIRECT_RAYS},
    {"indirect_bounces", IDC_BOUNCES},
    {"normal_smoothing_angle", IDC_SMOOTHING_ANGLE},
}};

consteval bool SettingControlsFollowTheTable() {
    for (std::size_t i = 0; i < kSettingControls.size(); ++i) {
        if (kSettingControls[i].key != kBakeSettings[i].name) {
            return false;
        }
    }
    return true;
}
static_assert(SettingControlsFollowTheTable());
