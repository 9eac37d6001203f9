// The README as a user follows it: its example level loads and bakes, its walk-through runs as
// written, and its settings table is the one `veltrane help settings` prints, with the
// settings' real names and defaults.
#include "refhost/levelfile/LevelFile.h"
#include "settings/SettingsTable.h"
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"
#include "support/TextLines.h"
#include "support/VeltraneRun.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The lines of the README section under the "## heading" line, up to the next "## " heading.
std::vector<std::string> Section(const std::string& heading) {
    const std::vector<std::string> lines = SplitLines(ReadBytes(VELTRANE_README));
    // The heading has to match a whole line, so one with a trailing space or with three # signs is
    // not found.
    auto at = std::find(lines.begin(), lines.end(), "## " + heading);
    // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function with
    // a result cannot do. The caller then gets an empty list.
    EXPECT_NE(at, lines.end()) << "no section '" << heading << "' in the README";
    std::vector<std::string> section;
    if (at != lines.end()) {
        // Steps past the heading first. A "### " line has a # where the space is looked for, so
        // subsections stay in the section.
        for (++at; at != lines.end() && at->rfind("## ", 0) != 0; ++at) {
            section.push_back(*at);
        }
    }
    return section;
}

// The lines of the section's first fenced block that opens with "```language".
std::vector<std::string> FencedBlock(const std::string& heading, const std::string& language) {
    const std::vector<std::string> section = Section(heading);
    auto at = std::find(section.begin(), section.end(), "```" + language);
    EXPECT_NE(at, section.end()) << "no ```" << language << " block under '" << heading << "'";
    std::vector<std::string> block;
    if (at != section.end()) {
        // Only a line of exactly three backquotes closes the block; without one it runs to the end
        // of the section.
        for (++at; at != section.end() && *at != "```"; ++at) {
            block.push_back(*at);
        }
    }
    return block;
}

// Keeps the lines that begin with a bar, in order, header and rule rows included; several tables
// in the same text run together.
std::vector<std::string> TableRows(const std::vector<std::string>& lines) {
    std::vector<std::string> rows;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(rows),
                 [](const std::string& line) { return line.rfind("|", 0) == 0; });
    return rows;
}

// The cells of a Markdown table row, trimmed.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells;
    // Starts past the opening bar. A cell ends at the next bar, so "| a | b |" gives "a" and "b",
    // and text after the last bar is dropped.
    std::size_t start = 1;
    for (std::size_t bar = row.find('|', start); bar != std::string::npos;
         bar = row.find('|', start)) {
        std::string cell = row.substr(start, bar - start);
        // A cell of spaces only is emptied here, as npos erases everything; below, npos + 1 then
        // wraps to 0, a valid position in the empty string.
        cell.erase(0, cell.find_first_not_of(' '));
        cell.erase(cell.find_last_not_of(' ') + 1);
        cells.push_back(cell);
        start = bar + 1;
    }
    return cells;
}

// The largest first component of the corner lights; the other components are not looked at. A
// level with no corner light gives 0, which fails the callers' check for more than 0.
float BrightestCorner(const RefLevel& level) {
    float brightest = 0.0f;
    for (const RefSector& sector : level.sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            for (const CornerLight& corner : surface.light) {
                brightest = std::max(brightest, corner[0]);
            }
        }
    }
    return brightest;
}

TEST(Readme, ExampleLevelLoadsCleanlyAndBakes) {
    std::string text;
    for (const std::string& line : FencedBlock("A level file", "json")) {
        text += line + "\n";
    }
    ScratchFolder scratch;
    const fs::path level = scratch.Path() / "room.level.json";
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before the load below.
    std::ofstream(level, std::ios::binary) << text;
    const LevelLoadResult loaded = LoadLevelFile(level);
    ASSERT_TRUE(loaded.ok) << loaded.error << "\n" << text;
    // The message is evaluated only when the check fails, so front() is reached only with a
    // warning there.
    EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
    EXPECT_EQ(loaded.level.sectors.size(), 1u);
    ASSERT_EQ(loaded.level.lights.size(), 1u);

    // Without -o the bake saves the level over itself, so the same path is loaded again below.
    const VeltraneRun bake = RunVeltrane({"bake", level.string()});
    ASSERT_EQ(bake.status, 0) << bake.output;
    EXPECT_EQ(bake.output.find("error:"), std::string::npos) << bake.output;
    const LevelLoadResult baked = LoadLevelFile(level);
    ASSERT_TRUE(baked.ok) << baked.error;
    EXPECT_GT(BrightestCorner(baked.level), 0.0f);
}

TEST(Readme, WalkThroughRunsAsWritten) {
    const std::string prefix = "build/bin/veltrane ";
    const std::vector<std::string> commands = FencedBlock("Your own level, step by step", "sh");
    ASSERT_FALSE(commands.empty());
    ScratchFolder scratch;
    std::string level;
    std::string picture;
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        // A blank line or a shell comment in the block fails here too.
        ASSERT_EQ(command.rfind(prefix, 0), 0u) << "every line runs the built command";
        // The commands share one folder and run in the README's order, so a later one can use the
        // files an earlier one wrote.
        const VeltraneRun run = RunVeltraneLine(command.substr(prefix.size()), scratch.Path());
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("error:"), std::string::npos) << run.output;
        std::istringstream words(command.substr(prefix.size()));
        std::string verb;
        std::string word;
        words >> verb;
        while (words >> word) {
            if (verb == "generate" && word == "-o") {
                words >> level;
            }
            if (verb == "render" && word == "-o") {
                words >> picture;
            }
        }
        if (verb == "cleave") {
            EXPECT_NE(run.output.find("info: Finished light cleaving in "), std::string::npos)
                << "the cleave cut something\n"
                << run.output;
        }
    }
    ASSERT_FALSE(level.empty()) << "the walk-through generates a level";
    // This is the file named by the last generate; light that a bake saved under another name
    // would not be seen.
    const LevelLoadResult baked = LoadLevelFile(scratch.Path() / level);
    ASSERT_TRUE(baked.ok) << baked.error;
    EXPECT_GT(BrightestCorner(baked.level), 0.0f);
    ASSERT_FALSE(picture.empty()) << "the walk-through renders a picture";
    // The eight bytes of the PNG signature. A shorter file yields a shorter string and fails the
    // comparison.
    EXPECT_EQ(ReadBytes(scratch.Path() / picture).substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST(Readme, SettingsTableIsTheOneHelpPrintsWithTheRealDefaults) {
    const VeltraneRun help = RunVeltrane({"help", "settings"});
    ASSERT_EQ(help.status, 0) << help.output;
    const std::vector<std::string> printed = TableRows(SplitLines(help.output));
    // Rows are compared as text, so spacing and order count as well.
    EXPECT_EQ(TableRows(Section("The settings")), printed);
    const VeltraneRun commandHelp = RunVeltrane({"settings", "--help"});
    EXPECT_EQ(commandHelp.status, 0);
    EXPECT_EQ(TableRows(SplitLines(commandHelp.output)), printed);

    // Below the header and rule rows: one row per setting of the settings' table, named as the
    // level stores it, with the default a new level gets.
    std::map<std::string, std::string> defaults;
    for (const BakeSetting& setting : kBakeSettings) {
        // The key carries the backquotes that the table puts around a name, as Cells leaves them
        // in place.
        defaults[std::string("`") + setting.name + "`"] = std::to_string(setting.defaultValue);
    }
    // Two empty tables would compare equal above, and begin() + 2 below needs at least two rows.
    ASSERT_GT(printed.size(), 2u);
    std::map<std::string, std::string> listed;
    for (auto row = printed.begin() + 2; row != printed.end(); ++row) {
        const std::vector<std::string> cells = Cells(*row);
        ASSERT_EQ(cells.size(), 4u) << *row;
        // emplace refuses a name already there; the map comparison below could not show a repeated
        // row.
        EXPECT_TRUE(listed.emplace(cells[0], cells[1]).second) << "listed twice: " << cells[0];
        EXPECT_FALSE(cells[2].empty() || cells[3].empty()) << *row;
    }
    // Equal maps mean no setting is missing, none is extra and each default agrees.
    EXPECT_EQ(listed, defaults);
}

TEST(Readme, DemoPicturesTakeTheGivenSize) {
    ScratchFolder scratch;
    const VeltraneRun run =
        RunVeltrane({"demo", (scratch.Path() / "demo").string(), "--size", "96x60"});
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* name : {"before.png", "after.png"}) {
        SCOPED_TRACE(name);
        const std::string png = ReadBytes(scratch.Path() / "demo" / name);
        // The second number read below ends at byte 23.
        ASSERT_GE(png.size(), 24u);
        // The IHDR chunk's width and height, big-endian, at bytes 16 and 20.
        const auto word = [&png](std::size_t at) {
            // char may be signed, so each byte goes through uint8_t first; otherwise one from 0x80
            // up would be sign-extended and spoil the higher bits.
            return (std::uint32_t(std::uint8_t(png[at])) << 24) |
                   (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
                   (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint8_t(png[at + 3]);
        };
        // Width and height differ, so swapped sides would be noticed: 96 is stored as 00 00 00 60
        // in hexadecimal, 60 as 00 00 00 3c.
        EXPECT_EQ(word(16), 96u);
        EXPECT_EQ(word(20), 60u);
    }
}

} // namespace
