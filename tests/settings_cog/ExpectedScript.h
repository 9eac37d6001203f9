/*
 * Supplies the expected settings script to the tests as a fixed list of lines, and joins that list
 * into one text with a line break of the caller's choice. The list is kept by hand, so a change to
 * a setting's name, default or description has to be made here as well.
 */
#pragma once
// The settings script's lines, written out here independently of the code that makes them.

#include <string>
#include <vector>

// The vector is built on the first call and lives until the program ends, so callers may keep the
// reference.
inline const std::vector<std::string>& ExpectedScriptLines() {
    // Neighbouring literals without a comma between them merge into one entry: the two pieces of
    // extra_light_emissive are a single line. That gives 2 + 16 + 3 = 21 entries.
    static const std::vector<std::string> lines = {
        "# dummy cog for veltrane settings serialization, does nothing at runtime",
        "symbols",
        "\tint bake_point_lights=1 desc=\"Whether to bake point lights\"",
        "\tint allow_sun_light_cleave=0 desc=\"Whether to allow sun light cleaving\"",
        "\tint allow_light_cleave=0 desc=\"Whether to allow point light cleaving\"",
        "\tint bake_sun_light=1 desc=\"Whether to bake sun light\"",
        "\tint bake_sky_light=1 desc=\"Whether to bake sky light\"",
        "\tint bake_emissive_light=1 desc=\"Whether to bake emissive light\"",
        "\tint bake_indirect_light=1 desc=\"Whether to bake indirect light\"",
        "\tint gamma_correct=1 desc=\"Whether to apply gamma correction to the baked lightmaps\"",
        "\tint extra_light_emissive=0 desc=\"Whether to add extra emissive light to the baked "
        "lightmaps\"",
        "\tint physical_falloff=1 desc=\"Whether to use physical falloff for point lights\"",
        "\tint tone_map=0 desc=\"Whether to apply tone mapping to the baked lightmaps\"",
        "\tint sky_color_from_materials=0 desc=\"Whether to use the sky color from materials "
        "instead of a fixed color\"",
        "\tint sky_emissive_ray_count=1024 desc=\"Number of rays to trace for sky and emissive "
        "light\"",
        "\tint indirect_ray_count=1024 desc=\"Number of rays to trace for indirect light\"",
        "\tint indirect_bounces=3 desc=\"Number of bounces for indirect light\"",
        "\tint normal_smoothing_angle=35 desc=\"Angle threshold for normal smoothing\"",
        "end",
        "code",
        "end",
    };
    return lines;
}

// The lines joined with the given line break, which also follows the last line.
inline std::string JoinScriptLines(const std::string& lineBreak) {
    std::string text;
    for (const std::string& line : ExpectedScriptLines()) {
        text += line;
        // The 21 lines hold 1274 characters, so "\n" gives 1274 + 21 = 1295 bytes and "\r\n" gives
        // 1274 + 42 = 1316.
        text += lineBreak;
    }
    return text;
}
