/*
 * Holds the user documentation of the bake settings as data and renders it as text. One constant
 * table feeds everything: SettingGuides hands it out for other code to read, SettingsTable formats
 * it as a Markdown table, and SettingsHelp puts a usage paragraph in front of that table. A
 * changed description or default therefore shows up in all three.
 */
#include "tools/veltrane/SettingsGuide.h"

#include <array>

namespace {

// Each row gives name, default, range and effect, in that order, all as display text; nothing here
// enforces a range or applies a default. The names match those PluginSession accepts, so a renamed
// setting has to change in both places. The size is spelled out: an extra row fails to compile
// until it is raised, while a missing one leaves an empty entry that would print as a blank row.
// As an example of the falloff described below, with physical_falloff at 0 a light at half its
// range keeps (0.5)^2 = 0.25 of its strength.
constexpr std::array<SettingGuide, 16> kGuides = {{
    {"bake_point_lights", "1", "0 or 1",
     "direct light of the point lights; one shadow ray per vertex for each light in range (none "
     "for lights in the vertex's own sector): cheap next to sky and indirect light"},
    {"bake_sun_light", "1", "0 or 1",
     "direct sunlight, which reaches a vertex only through sky surfaces; one ray per vertex: "
     "cheap; nothing without a sun light"},
    {"bake_sky_light", "1", "0 or 1",
     "light from sky surfaces in the sky light's colour; nothing without a sky light; sky and "
     "emissive light share one pass of sky_emissive_ray_count rays per vertex"},
    {"bake_emissive_light", "1", "0 or 1",
     "light from self-lit surfaces (colours their colormap keeps at its darkest light level); "
     "shares the sky's pass, which runs when either is on"},
    {"bake_indirect_light", "1", "0 or 1",
     "light bounced off surfaces in their material's colour; usually the largest part of a bake: "
     "indirect_ray_count rays per vertex for each bounce, each costing more than the sky's pass"},
    {"gamma_correct", "1", "0 or 1",
     "light is added up in linear space: colours are decoded from sRGB first and the result is "
     "encoded back to sRGB; no cost"},
    {"extra_light_emissive", "0", "0 or 1",
     "a surface's extra light makes it glow: a brighter colormap row for its emission, which "
     "extra light above 1 also scales up; no cost"},
    {"physical_falloff", "1", "0 or 1",
     "point lights fade with the inverse square of the distance d, down to 0 at their range; 0: "
     "they fade as ((range - d) / range)^2 instead; no cost"},
    {"tone_map", "0", "0 or 1",
     "a filmic curve compresses bright light (1 becomes 0.80, 10 becomes 1.01); no cost"},
    {"allow_light_cleave", "0", "0 or 1",
     "each bake first cleaves surfaces along the shadows of the lights set to cleave (light flag "
     "0x40), after asking; the new surfaces and vertices stay and make later bakes slower"},
    {"allow_sun_light_cleave", "0", "0 or 1",
     "the same for the sun when it is set to cleave: sharp sunlit patches, more vertices"},
    {"sky_color_from_materials", "0", "0 or 1",
     "sky surfaces shine in the sky light's colour times their material's colour; no cost"},
    {"sky_emissive_ray_count", "1024", "256, 512 or 1024",
     "rays per vertex for sky and emissive light; time grows in proportion, fewer rays give "
     "coarser soft light"},
    {"indirect_ray_count", "1024", "256, 512 or 1024",
     "rays per vertex for each indirect bounce; time grows in proportion"},
    {"indirect_bounces", "3", "1 to 5",
     "how often light bounces; each bounce is one more indirect pass of the same cost and adds "
     "less light than the one before"},
    {"normal_smoothing_angle", "35", "0 to 180 (degrees)",
     "vertex normals are averaged with neighbouring surfaces' normals within this angle, so light "
     "runs smoothly over shallow corners; 0 keeps flat normals; a small cost"},
}};

} // namespace

// The span refers to a constant that lives as long as the program, so callers may keep it and its
// texts without copying.
std::span<const SettingGuide> SettingGuides() {
    return kGuides;
}

// Rows come out in the order of the table above, which makes that order the one users see.
std::string SettingsTable() {
    // The second line is the separator Markdown needs to recognise a table; it must have as many
    // columns as the header and the rows, four here.
    std::string table = "| setting | default | range | what it changes, and what it costs |\n"
                        "|---|---|---|---|\n";
    for (const SettingGuide& guide : kGuides) {
        // The name goes in backquotes so its underscores are shown as they are. The texts are
        // inserted unescaped, so a vertical bar inside one would start a new column.
        table += "| `" + std::string(guide.name) + "` | " + std::string(guide.defaultValue) +
                 " | " + std::string(guide.range) + " | " + std::string(guide.effect) + " |\n";
    }
    return table;
}

// The number of settings is written out in this text and does not follow the table's size, so it
// has to be changed by hand when a setting is added or removed.
std::string SettingsHelp() {
    return "The sixteen bake settings, stored in the level. `bake` and `cleave` take --set "
           "NAME=VALUE for one run\n(--save-settings also stores the values); `settings LEVEL "
           "--set "
           "NAME=VALUE` stores them.\n\n" +
           SettingsTable();
}
