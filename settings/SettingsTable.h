#pragma once
// The one description of the sixteen bake settings: the key the level stores, the member it
// fills, the default, the range the tool window accepts, the settings script's description and
// the guide's words. The settings script, the tool window, the command line's --set and its
// guide all read this table, so they cannot drift apart.

#include "settings/BakeSettings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// How a setting is entered: a check box (0 or 1), a drop-down list of ray counts, or a number
// typed into an edit and checked against min..max.
enum class SettingKind { OnOff, RayCount, Number };

// The ray counts the drop-down lists offer, in item order.
inline constexpr std::array<std::int32_t, 3> kRayCounts = {256, 512, 1024};

struct BakeSetting {
    const char* name; // the key: the settings script's symbol and the command line's NAME
    std::int32_t BakeSettings::*member;
    std::int32_t defaultValue;
    SettingKind kind;
    std::int32_t min; // the range of a Number; 0..1 for OnOff, the ray counts' span for RayCount
    std::int32_t max;
    std::string_view unit;   // after the range in the guide, for example " (degrees)"
    const char* description; // the settings script's desc= text
    int guideRow;            // the guide lists the settings in the members' order
    std::string_view guide;  // what it changes, and what it costs
};

inline constexpr int kBakeSettingCount = 16;

// In the settings script's symbol order: a setting's position here is its symbol index, which
// levels store and which is not the member order of BakeSettings.
inline constexpr std::array<BakeSetting, kBakeSettingCount> kBakeSettings = {{
    {"bake_point_lights", &BakeSettings::bake_point_lights, 1, SettingKind::OnOff, 0, 1, "",
     "Whether to bake point lights", 0,
     "direct light of the point lights; one shadow ray per vertex for each light in range (none "
     "for lights in the vertex's own sector): cheap next to sky and indirect light"},
    {"allow_sun_light_cleave", &BakeSettings::allow_sun_light_cleave, 0, SettingKind::OnOff, 0, 1,
     "", "Whether to allow sun light cleaving", 10,
     "the same for the sun when it is set to cleave: sharp sunlit patches, more vertices"},
    {"allow_light_cleave", &BakeSettings::allow_light_cleave, 0, SettingKind::OnOff, 0, 1, "",
     "Whether to allow point light cleaving", 9,
     "each bake first cleaves surfaces along the shadows of the lights set to cleave (light flag "
     "0x40), after asking; the new surfaces and vertices stay and make later bakes slower"},
    {"bake_sun_light", &BakeSettings::bake_sun_light, 1, SettingKind::OnOff, 0, 1, "",
     "Whether to bake sun light", 1,
     "direct sunlight, which reaches a vertex only through sky surfaces; one ray per vertex: "
     "cheap; nothing without a sun light"},
    {"bake_sky_light", &BakeSettings::bake_sky_light, 1, SettingKind::OnOff, 0, 1, "",
     "Whether to bake sky light", 2,
     "light from sky surfaces in the sky light's colour; nothing without a sky light; sky and "
     "emissive light share one pass of sky_emissive_ray_count rays per vertex"},
    {"bake_emissive_light", &BakeSettings::bake_emissive_light, 1, SettingKind::OnOff, 0, 1, "",
     "Whether to bake emissive light", 3,
     "light from self-lit surfaces (colours their colormap keeps at its darkest light level); "
     "shares the sky's pass, which runs when either is on"},
    {"bake_indirect_light", &BakeSettings::bake_indirect_light, 1, SettingKind::OnOff, 0, 1, "",
     "Whether to bake indirect light", 4,
     "light bounced off surfaces in their material's colour; usually the largest part of a bake: "
     "indirect_ray_count rays per vertex for each bounce, each costing more than the sky's pass"},
    {"gamma_correct", &BakeSettings::gamma_correct, 1, SettingKind::OnOff, 0, 1, "",
     "Whether to apply gamma correction to the baked lightmaps", 5,
     "light is added up in linear space: colours are decoded from sRGB first and the result is "
     "encoded back to sRGB; no cost"},
    {"extra_light_emissive", &BakeSettings::extra_light_emissive, 0, SettingKind::OnOff, 0, 1, "",
     "Whether to add extra emissive light to the baked lightmaps", 6,
     "a surface's extra light makes it glow: a brighter colormap row for its emission, which "
     "extra light above 1 also scales up; no cost"},
    {"physical_falloff", &BakeSettings::physical_falloff, 1, SettingKind::OnOff, 0, 1, "",
     "Whether to use physical falloff for point lights", 7,
     "point lights fade with the inverse square of the distance d, down to 0 at their range; 0: "
     "they fade as ((range - d) / range)^2 instead; no cost"},
    {"tone_map", &BakeSettings::tone_map, 0, SettingKind::OnOff, 0, 1, "",
     "Whether to apply tone mapping to the baked lightmaps", 8,
     "a filmic curve compresses bright light (1 becomes 0.80, 10 becomes 1.01); no cost"},
    {"sky_color_from_materials", &BakeSettings::sky_color_from_materials, 0, SettingKind::OnOff, 0,
     1, "", "Whether to use the sky color from materials instead of a fixed color", 11,
     "sky surfaces shine in the sky light's colour times their material's colour; no cost"},
    {"sky_emissive_ray_count", &BakeSettings::sky_emissive_ray_count, 1024, SettingKind::RayCount,
     kRayCounts.front(), kRayCounts.back(), "",
     "Number of rays to trace for sky and emissive light", 12,
     "rays per vertex for sky and emissive light; time grows in proportion, fewer rays give "
     "coarser soft light"},
    {"indirect_ray_count", &BakeSettings::indirect_ray_count, 1024, SettingKind::RayCount,
     kRayCounts.front(), kRayCounts.back(), "", "Number of rays to trace for indirect light", 13,
     "rays per vertex for each indirect bounce; time grows in proportion"},
    {"indirect_bounces", &BakeSettings::indirect_bounces, 3, SettingKind::Number, 1, 5, "",
     "Number of bounces for indirect light", 14,
     "how often light bounces; each bounce is one more indirect pass of the same cost and adds "
     "less light than the one before"},
    {"normal_smoothing_angle", &BakeSettings::normal_smoothing_angle, 35, SettingKind::Number, 0,
     180, " (degrees)", "Angle threshold for normal smoothing", 15,
     "vertex normals are averaged with neighbouring surfaces' normals within this angle, so light "
     "runs smoothly over shallow corners; 0 keeps flat normals; a small cost"},
}};

// The table's entry for a member; used where code names one setting, so that a constant such as
// a range is read here rather than written again.
consteval const BakeSetting& SettingOf(std::int32_t BakeSettings::*member) {
    for (const BakeSetting& setting : kBakeSettings) {
        if (setting.member == member) {
            return setting;
        }
    }
    throw "not a bake setting"; // not a constant expression: a compile error
}

// Every member once, every guide row once, and the defaults BakeSettings starts with.
consteval bool BakeSettingsTableIsWhole() {
    const BakeSettings defaults;
    for (std::size_t i = 0; i < kBakeSettings.size(); ++i) {
        const BakeSetting& setting = kBakeSettings[i];
        if (defaults.*setting.member != setting.defaultValue || setting.min > setting.max ||
            setting.defaultValue < setting.min || setting.defaultValue > setting.max) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (kBakeSettings[j].member == setting.member ||
                kBakeSettings[j].guideRow == setting.guideRow) {
                return false;
            }
        }
        if (setting.guideRow < 0 || setting.guideRow >= kBakeSettingCount) {
            return false;
        }
    }
    return true;
}
static_assert(BakeSettingsTableIsWhole());
static_assert(sizeof(BakeSettings) == kBakeSettingCount * sizeof(std::int32_t),
              "a member of BakeSettings is missing from the table");

// The range as the guide and the command line's messages word it: "0 or 1", "256, 512 or 1024",
// "1 to 5", "0 to 180 (degrees)".
std::string RangeText(const BakeSetting& setting);
