// Bad level and resource files through the veltrane command: a refused level gives exit 1 with
// a message naming the file, the place and the fault, and leaves the file as it was; a bad
// colormap or material gives its own message while the bake goes on.
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"
#include "support/VeltraneRun.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The parent folders come first because opening a file for writing does not create them, and "cmp"
// and "mat" are missing from a new scratch folder. Folders that exist already are left alone, so
// the helper also serves files placed directly in the scratch folder.
void WriteMakingFolders(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    WriteBytes(path, bytes);
}

// A sound one-room level; `surfaceExtra` goes into the floor's object, `sectorExtra` into the
// sector's, `top` into the document.
std::string Level(const std::string& surfaceExtra = "", const std::string& sectorExtra = "",
                  const std::string& top = "", const std::string& version = "1",
                  const std::string& secondVertex = "[4, 0, 0]") {
    // With no arguments the room measures 4 by 4 by 3, from eight vertices and six four-cornered
    // surfaces. Each extra piece follows an existing member, so it must bring its own leading
    // comma, as in `, "light": -1e999`. The sector already has "light" and "layer", so an extra
    // with one of those names repeats the member, and the tests count on the later value being
    // examined. `version` and `secondVertex` are pasted as raw JSON, which is how NaN or 1e400 can
    // get in.
    return R"({"format": "veltrane-level", "version": )" + version + top +
           R"(, "layers": [{"name": "Default", "shown": true}], "sectors": [{"light": 0, "layer": 0)" +
           sectorExtra + R"(, "vertices": [[0, 0, 0], )" + secondVertex +
           R"(, [0, 4, 0], [4, 4, 0], [0, 0, 3], [4, 0, 3], [0, 4, 3], [4, 4, 3]],
  "surfaces": [{"corners": [0, 1, 3, 2])" +
           surfaceExtra + R"(}, {"corners": [6, 7, 5, 4]}, {"corners": [0, 2, 6, 4]},
  {"corners": [5, 7, 3, 1]}, {"corners": [4, 5, 1, 0]}, {"corners": [2, 3, 7, 6]}]}],
 "lights": [{"position": [2, 2, 2], "intensity": 2, "range": 8, "flags": 0, "layer": 0}]})";
}

// googletest puts the returned name after the last slash of the test's name, so it must be unique
// within its table and made of letters, digits and underscores. Any case struct with a `name`
// member will do.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    return param.param.name;
}

// `text` is the whole content of the file, not a change to a good one. `expected` holds fragments
// rather than the full message, so the wording around them may vary.
struct BadLevelCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected; // each must appear on the error line
};

// Most entries spoil one spot of the sound level. Where `replace` is used, the offset comes from a
// second `Level()` with the same text, and the length must match the sought text exactly: 12
// characters for `[0, 1, 3, 2]`, 14 for `"intensity": 2`. The binary case gives its length, 11,
// because a plain C string would end at the first zero byte.
std::vector<BadLevelCase> BadLevels() {
    // The large numbers are chosen by type. 4294967298 is 2^32 + 2, so cut to 32 bits it would
    // become 2, the valid corner it replaces. 3000000000 exceeds a signed 32-bit integer, whereas
    // 2000000000 fits one but names no layer of the single one present. 1e39 is finite as a double
    // but above the single-precision limit of about 3.4e38, and 1e400 is beyond even a double.
    const std::string good = Level();
    // A double ends near 1.8e308, so 400 nines cannot be held as a finite number. The expected
    // message repeats all the digits, so the same string builds both the input and the
    // expectation.
    const std::string digits400(400, '9');
    return {
        {"truncated", good.substr(0, good.size() / 2), {"not valid JSON"}},
        {"empty", "", {"line 1, column 1", "ends before the JSON document is complete"}},
        {"not_json", "this is not a level\n", {"line 1, column 1", "'this' is not a value"}},
        {"binary",
         std::string("\x89PNG\r\n\x1a\n\0\0\0", 11),
         {"line 1, column 1", "unexpected byte 0x89"}},
        {"wrong_format", R"({"format": "other", "version": 1})", {"format", "veltrane-level"}},
        {"wrong_version", Level("", "", "", "2"), {"version", "expected 1"}},
        {"nan_literal", Level("", "", "", "1", "[NaN, 0, 0]"), {"'NaN' is not a value", "line "}},
        {"infinite_vertex",
         Level("", "", "", "1", "[1e400, 0, 0]"),
         {"the number 1e400 is too large", "line "}},
        {"negative_infinite_light",
         Level("", R"(, "light": -1e999)"),
         {"the number -1e999 is too large", "line "}},
        {"light_intensity_beyond_single_precision",
         Level().replace(Level().find("\"intensity\": 2"), 14, "\"intensity\": 1e39"),
         {"lights[0].intensity", "the number is out of single-precision range"}},
        {"corner_out_of_range",
         Level("", "", "", "1", "[4, 0, 0]")
             .replace(Level().find("[0, 1, 3, 2]"), 12, "[0, 1, 3, 99]"),
         {"sectors[0].surfaces[0]", "out of range"}},
        {"corner_in_the_billions",
         Level().replace(Level().find("[0, 1, 3, 2]"), 12, "[0, 1, 3, 4294967298]"),
         {"sectors[0].surfaces[0]", "out of range"}},
        {"adjoin_sector_in_the_billions",
         Level(R"(, "adjoin": {"sector": 3000000000, "surface": 0})"),
         {"sectors[0].surfaces[0].adjoin", "out of range"}},
        {"layer_in_the_billions",
         Level("", R"(, "layer": 2000000000)"),
         {"sectors[0].layer", "out of range"}},
        {"overlong_utf8_in_a_name",
         Level(", \"material\": \"\xC0\xAE\xC0\xAE/x.mat\""),
         {"a string holds bytes that are not UTF-8 text"}},
        {"cog_value_400_digit_number",
         Level(
             "", "",
             R"(, "cogs": [{"script": "x.cog", "symbols": [{"name": "n", "type": "int", "value": )" +
                 digits400 + "}]}]"),
         {"the number " + digits400 + " is too large"}},
    };
}

class BadLevelFile : public ::testing::TestWithParam<BadLevelCase> {};

// The file is written once and all three commands run on it in turn. Comparing its bytes after
// each run also ensures that the next command starts from the same bad input.
TEST_P(BadLevelFile, RefusedWithExitOneAndLeftUntouched) {
    const BadLevelCase& c = GetParam();
    ScratchFolder scratch;
    const fs::path level = scratch.Path() / "bad.level.json";
    WriteMakingFolders(level, c.text);

    for (const char* command : {"info", "bake", "cleave"}) {
        std::vector<std::string> args = {command, level.string()};
        // `info` is run without these options. For the other two, `--yes` answers the cleave
        // question in advance, so a stop cannot come from an unanswered question.
        if (std::string(command) != "info") {
            args.insert(args.end(), {"--threads", "1", "--yes"});
        }
        const VeltraneRun run = RunVeltrane(args);
        SCOPED_TRACE(std::string(command) + " output:\n" + run.output);
        EXPECT_EQ(run.status, 1);
        const std::string errorLine = "error: " + level.string() + ": ";
        const std::size_t at = run.output.find(errorLine);
        // This must be an assertion that ends the test: with `at` equal to npos, the `substr`
        // below would throw instead of reporting a failure.
        ASSERT_NE(at, std::string::npos);
        // Only the error line is kept, so a fragment printed elsewhere in the output does not
        // count. If no newline follows, the subtraction gives a huge count and `substr` stops at
        // the end of the text.
        const std::string line = run.output.substr(at, run.output.find('\n', at) - at);
        for (const std::string& part : c.expected) {
            EXPECT_NE(line.find(part), std::string::npos) << "missing: " << part;
        }
        EXPECT_EQ(ReadBytes(level), c.text);
    }
    // Nothing written beside it (no output, no temporary file left behind).
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()), fs::directory_iterator()), 1);
}

// `BadLevels()` supplies one test per entry, with names such as
// Table/BadLevelFile.RefusedWithExitOneAndLeftUntouched/truncated, so a single case can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Table, BadLevelFile, ::testing::ValuesIn(BadLevels()),
                         CaseName<BadLevelCase>);

// A level file of 5 GiB, more than a 32-bit build can address, is refused before anything of it
// is read. The file is sparse (it takes no room on the disk) and made by the shell, so that a
// 32-bit test can make it too.
TEST(OversizedLevelFile, RefusedWithExitOneBeforeItIsRead) {
    ScratchFolder scratch;
    const fs::path level = scratch.Path() / "huge.level.json";
    // The value is 5368709120, which does not fit 32 bits; starting from `uintmax_t` keeps the
    // shift from overflowing where `int` or `size_t` is narrower. It equals the 5G given to
    // truncate, which counts in powers of 1024.
    const std::uintmax_t size = std::uintmax_t{5} << 30;
    ASSERT_EQ(std::system(("truncate -s 5G " + ShellQuoted(level.string())).c_str()), 0);
    for (const char* command : {"info", "bake"}) {
        const VeltraneRun run = RunVeltrane({command, level.string()});
        SCOPED_TRACE(std::string(command) + " output:\n" + run.output);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("error: " + level.string() + ": "), std::string::npos);
        // The limit is 2^28 bytes, or 256 MiB, so this file is twenty times too large.
        EXPECT_NE(run.output.find("the file is larger than 268435456 bytes"), std::string::npos);
        // Only the size is compared, since reading the bytes back would mean holding 5 GiB in
        // memory.
        EXPECT_EQ(fs::file_size(level), size);
    }
}

// Little-endian 32-bit words.
std::string Word(std::uint32_t v) {
    // The lowest byte goes first: 1000000 is 0x000F4240 and becomes 40 42 0F 00. The braces build
    // the string from four characters, so zero bytes are kept and the length is always 4.
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
            static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
}

// `folder` is both where the file is written and what tells the test whether it is a colormap
// ("cmp") or a material. `message` is the complete text after "error: ", up to the end of the
// line.
struct BadResourceCase {
    const char* name;
    const char* fileName; // as the level names it
    const char* folder;
    std::string bytes;
    std::string message;
};

std::vector<BadResourceCase> BadResources() {
    // The header claims 1000000 records, but the case that uses it supplies two, so a reader that
    // trusts the count runs out of data.
    const std::string matHeader =
        "MAT " + Word(50) + Word(0) + Word(1000000) + std::string(60, '\0');
    const std::string oneRecord = Word(0) + Word(12) + std::string(16, '\0');
    // The version 29 file has the same layout and length as the good colormap of the test below,
    // so the version word alone sets them apart. The short one has 768 + 100 bytes after its
    // header where the good one has 17152, which is 768 + 16384.
    const std::string cmpHeader = "CMP " + Word(29) + std::string(56, '\0');
    return {
        {"empty_colormap", "empty.cmp", "cmp", "", "Failed to read file 'empty.cmp'."},
        {"colormap_version_29", "old.cmp", "cmp", cmpHeader + std::string(17152, '\0'),
         "Unsupported colormap version for 'old.cmp'."},
        {"colormap_without_light_levels", "short.cmp", "cmp",
         "CMP " + Word(30) + std::string(56, '\0') + std::string(768 + 100, '\0'),
         "Failed to read light levels from 'short.cmp'."},
        {"material_claiming_a_million_records", "million.mat", "mat",
         matHeader + oneRecord + oneRecord,
         "Failed to read material record header from 'million.mat'."},
        {"material_not_a_material", "text.mat", "mat", std::string(100, 'x'),
         "Bad material header in file 'text.mat'."},
    };
}

class BadResourceFile : public ::testing::TestWithParam<BadResourceCase> {};

TEST_P(BadResourceFile, ReportedAtEveryBakeWhileTheBakeGoesOn) {
    const BadResourceCase& c = GetParam();
    ScratchFolder scratch;
    WriteMakingFolders(scratch.Path() / c.folder / c.fileName, c.bytes);
    // A material is only read for a sector with a colormap.
    const bool colormap = std::string(c.folder) == "cmp";
    // Without a usable colormap the material would not be read and its message could not appear,
    // so the material cases get a good one.
    if (!colormap) {
        WriteMakingFolders(scratch.Path() / "cmp" / "good.cmp",
                           "CMP " + Word(30) + std::string(56, '\0') + std::string(17152, '\0'));
    }
    // A bad colormap is named by the sector. A bad material is named by the floor, while its
    // sector names good.cmp.
    const std::string level = colormap
                                  ? Level("", std::string(R"(, "colormap": ")") + c.fileName + "\"")
                                  : Level(std::string(R"(, "material": ")") + c.fileName + "\"",
                                          R"(, "colormap": "good.cmp")");
    const fs::path levelPath = scratch.Path() / "room.level.json";
    const fs::path outPath = scratch.Path() / "baked.level.json";
    WriteMakingFolders(levelPath, level);

    // The result goes to a second file, so `levelPath` can be compared with its original text
    // afterwards.
    const VeltraneRun run = RunVeltrane({"bake", levelPath.string(), "-o", outPath.string(),
                                         "--threads", "1", "--set", "bake_indirect_light=0"});
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.status, 0);
    // The newline is part of the search, so the message must end there with nothing appended.
    EXPECT_NE(run.output.find("error: " + c.message + "\n"), std::string::npos);
    EXPECT_EQ(ReadBytes(levelPath), level);
    EXPECT_TRUE(fs::exists(outPath));
}

INSTANTIATE_TEST_SUITE_P(Table, BadResourceFile, ::testing::ValuesIn(BadResources()),
                         CaseName<BadResourceCase>);

// A settings value of 400 digits lies outside every setting's range: the setting keeps its
// value, and the bake runs as usual without touching the level file.
TEST(BadSettingsValue, FourHundredDigitsDoNotStopTheBake) {
    ScratchFolder scratch;
    std::string symbols;
    const char* names[] = {"bake_point_lights",
                           "allow_sun_light_cleave",
                           "allow_light_cleave",
                           "bake_sun_light",
                           "bake_sky_light",
                           "bake_emissive_light",
                           "bake_indirect_light",
                           "gamma_correct",
                           "extra_light_emissive",
                           "physical_falloff",
                           "tone_map",
                           "sky_color_from_materials",
                           "sky_emissive_ray_count",
                           "indirect_ray_count",
                           "indirect_bounces",
                           "normal_smoothing_angle"};
    // Only indirect_bounces gets the oversized value. The ray counts get 256, one of the values
    // they accept, and the rest get 0, so no other setting can be the cause of a complaint.
    for (const char* name : names) {
        const std::string value = std::string(name) == "indirect_bounces" ? std::string(400, '7')
                                  : std::string(name).find("ray_count") != std::string::npos ? "256"
                                                                                             : "0";
        // The value is written as a quoted string, so the JSON reader sees text and the digits
        // reach the settings code. As a bare number they would make the whole level refused, as in
        // cog_value_400_digit_number.
        symbols += std::string(symbols.empty() ? "" : ", ") + R"({"name": ")" + name +
                   R"(", "type": "int", "value": ")" + value + "\"}";
    }
    const std::string level = Level(
        "", "", R"(, "cogs": [{"script": "veltrane_settings.cog", "symbols": [)" + symbols + "]}]");
    const fs::path levelPath = scratch.Path() / "room.level.json";
    WriteMakingFolders(levelPath, level);

    const VeltraneRun run =
        RunVeltrane({"bake", levelPath.string(), "-o", (scratch.Path() / "out.level.json").string(),
                     "--threads", "1"});
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("info: Finished light bake"), std::string::npos);
    // The oversized stored value must not be reported as an error, unlike an out-of-range value
    // given with `--set`, which stops the command.
    EXPECT_EQ(run.output.find("error:"), std::string::npos);
    EXPECT_EQ(ReadBytes(levelPath), level);
}

} // namespace
