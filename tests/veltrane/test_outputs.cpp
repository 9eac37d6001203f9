// What the veltrane command writes, and what it refuses to write: no output may be the level
// (by any name) or anything that is not a regular file, a bake whose light would not be finite
// writes nothing, and options take whole numbers within the range they state.
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"
#include "support/VeltraneRun.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A room of 4 x 4 x 3 with one light, whose object gets `light` after its position. Its
// surfaces name a material that is not there, so they bake in grey.
std::string Room(const std::string& light = R"("intensity": 1, "range": 8)") {
    return R"({"format": "veltrane-level", "version": 1, "sectors": [{
  "vertices": [[0, 0, 0], [4, 0, 0], [0, 4, 0], [4, 4, 0],
               [0, 0, 3], [4, 0, 3], [0, 4, 3], [4, 4, 3]],
  "surfaces": [{"corners": [0, 1, 3, 2], "material": "stone.mat"},
               {"corners": [6, 7, 5, 4], "material": "stone.mat"},
               {"corners": [0, 2, 6, 4], "material": "stone.mat"},
               {"corners": [5, 7, 3, 1], "material": "stone.mat"},
               {"corners": [4, 5, 1, 0], "material": "stone.mat"},
               {"corners": [2, 3, 7, 6], "material": "stone.mat"}]}],
 "lights": [{"position": [2, 2, 2.5], )" +
           light + "}]}\n";
}

// The line of the output that starts with `prefix`, or empty.
std::string LineStarting(const std::string& output, const std::string& prefix) {
    const std::size_t at = output.find(prefix);
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

struct OutputCase {
    const char* name;
    // Makes what stands at `target` (the level is at `level`); false to skip, reason set.
    std::function<bool(const fs::path& level, const fs::path& target, std::string& skip)> prepare;
    bool targetIsLevel; // the output named is the level file itself
    const char* reason;
    bool namesTheLevel = false; // the output is the level under some name
};

// Makes the project resource `name` (its contents matter not: it is never read) and the output
// a symbolic link to it.
std::function<bool(const fs::path&, const fs::path&, std::string&)>
LinkToResource(const std::string& name) {
    return [name](const fs::path& level, const fs::path& target, std::string&) {
        const fs::path resource = level.parent_path() / name;
        fs::create_directories(resource.parent_path());
        WriteBytes(resource, "a resource of the level's project");
        fs::create_symlink(name, target);
        return true;
    };
}

std::vector<OutputCase> OutputCases() {
    return {
        {"the_level_itself", [](const fs::path&, const fs::path&, std::string&) { return true; },
         true, "it is the input file", true},
        {"hard_link_to_the_level",
         [](const fs::path& level, const fs::path& target, std::string&) {
             fs::create_hard_link(level, target);
             return true;
         },
         false, "it is the input file", true},
        {"symbolic_link_to_the_level",
         [](const fs::path& level, const fs::path& target, std::string&) {
             fs::create_symlink(level.filename(), target);
             return true;
         },
         false, "it is the input file", true},
        {"read_only_file",
         [](const fs::path& level, const fs::path& target, std::string&) {
             fs::copy_file(level, target);
             fs::permissions(target, fs::perms::owner_read | fs::perms::group_read |
                                         fs::perms::others_read);
             return true;
         },
         false, "it is read-only (mode 0444)"},
        {"symbolic_link_to_a_colormap", LinkToResource("cmp/demo.cmp"), false,
         "it is the input file"},
        {"symbolic_link_to_a_material", LinkToResource("mat/stone.mat"), false,
         "it is the input file"},
        {"symbolic_link_to_a_cog_script", LinkToResource("cog/door.cog"), false,
         "it is the input file"},
        {"fifo",
         [](const fs::path&, const fs::path& target, std::string&) {
             return ::mkfifo(target.c_str(), 0644) == 0;
         },
         false, "not a regular file"},
        {"device_node",
         [](const fs::path&, const fs::path& target, std::string& skip) {
             // The null device's numbers on a node of our own: nothing of the system's is at
             // risk even if the command were to write.
             if (::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 skip = "cannot make a device node here (needs CAP_MKNOD)";
                 return false;
             }
             return true;
         },
         false, "not a regular file"},
    };
}

struct Command {
    const char* name;
    const char* outputName;
    std::vector<std::string> (*args)(const fs::path& level, const fs::path& out);
    bool savesTheLevel = false; // its -o is where the level is saved
};

const Command kCommands[] = {
    {"render", "out.png",
     [](const fs::path& level, const fs::path& out) {
         return std::vector<std::string>{"render",     level.string(), "-o",
                                         out.string(), "--size",       "32x32"};
     }},
    {"export", "out.glb",
     [](const fs::path& level, const fs::path& out) {
         return std::vector<std::string>{"export", level.string(), "-o", out.string()};
     }},
    {"bake", "out.level.json",
     [](const fs::path& level, const fs::path& out) {
         return std::vector<std::string>{"bake",       level.string(), "-o",
                                         out.string(), "--threads",    "1"};
     },
     true},
    {"bake_png", "out.png",
     [](const fs::path& level, const fs::path& out) {
         return std::vector<std::string>{"bake",       level.string(), "--png",
                                         out.string(), "--threads",    "1"};
     }},
};

class OutputCaseTest : public ::testing::TestWithParam<OutputCase> {};

// Refused by every command, before any work and with nothing changed; except that a command
// which saves the level takes an -o naming the level itself, by any name, as no -o: it saves the
// level over itself (through a link, where the link leads).
TEST_P(OutputCaseTest, EveryCommandRefusesItAndChangesNothing) {
    const OutputCase& c = GetParam();
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        ScratchFolder scratch;
        // As its own output the level carries the output's extension (a level named
        // "out.glb" loads as well as any).
        const fs::path level =
            scratch.Path() / (c.targetIsLevel ? command.outputName : "room.level.json");
        const std::string text = Room();
        WriteBytes(level, text);
        const fs::path target = c.targetIsLevel ? level : scratch.Path() / command.outputName;
        std::string skip;
        if (!c.prepare(level, target, skip)) {
            GTEST_SKIP() << skip;
        }
        const std::vector<std::string> before = FolderNames(scratch.Path());
        const fs::file_type kind = fs::symlink_status(target).type();

        const VeltraneRun run = RunVeltrane(command.args(level, target));
        SCOPED_TRACE(run.output);
        EXPECT_EQ(fs::symlink_status(target).type(), kind);
        EXPECT_EQ(FolderNames(scratch.Path()), before);
        if (c.namesTheLevel && command.savesTheLevel) {
            EXPECT_EQ(run.status, 0);
            const std::string saved = ReadBytes(level);
            EXPECT_NE(saved, text);
            EXPECT_NE(saved.find("\"light\""), std::string::npos);
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(LineStarting(run.output, "error: " + target.string() + ": ").find(c.reason),
                  std::string::npos);
        EXPECT_EQ(ReadBytes(level), text);
        // Refused before any work: nothing was baked or drawn.
        EXPECT_EQ(run.output.find("queued for baking"), std::string::npos);
    }
}

std::string CaseName(const ::testing::TestParamInfo<OutputCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Table, OutputCaseTest, ::testing::ValuesIn(OutputCases()), CaseName);

TEST(Outputs, AMissingFolderIsReportedWithExitOne) {
    ScratchFolder scratch;
    const fs::path level = scratch.Path() / "room.level.json";
    WriteBytes(level, Room());
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        const fs::path target = scratch.Path() / "missing" / command.outputName;
        const VeltraneRun run = RunVeltrane(command.args(level, target));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(LineStarting(run.output, "error: " + target.string() + ": ")
                      .find("No such file or directory"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(ReadBytes(level), Room());
        EXPECT_EQ(FolderNames(scratch.Path()), std::vector<std::string>{"room.level.json"});
    }
}

// Light that a bake cannot hold in single precision: the light is named when its own numbers
// overflow, the surface when the light adding up there does. Nothing is written either way.
TEST(Outputs, ABakeWhoseLightIsNotFiniteFailsAndLeavesTheLevelByteForByte) {
    struct Case {
        const char* light;
        const char* message;
    };
    const Case cases[] = {
        {R"("intensity": 3e38, "range": 8)",
         "error: The light baked at sector 0, surface 0 is not finite"},
        {R"("intensity": 1, "range": 8, "color": [2, 1, 1], "color_scale": 3e38)",
         "error: Light 0 cannot be baked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.light);
        ScratchFolder scratch;
        const fs::path level = scratch.Path() / "room.level.json";
        const std::string text = Room(c.light);
        WriteBytes(level, text);
        const VeltraneRun run = RunVeltrane({"bake", level.string(), "--threads", "1", "--png",
                                             (scratch.Path() / "after.png").string()});
        SCOPED_TRACE(run.output);
        EXPECT_EQ(run.status, 1);
        const std::string line = LineStarting(run.output, "error: ");
        EXPECT_EQ(line.rfind(c.message, 0), 0u) << line;
        EXPECT_NE(line.find("No light was written."), std::string::npos) << line;
        EXPECT_EQ(ReadBytes(level), text);
        EXPECT_EQ(FolderNames(scratch.Path()), std::vector<std::string>{"room.level.json"});
    }
}

TEST(Outputs, ExportRefusesNumbersBeyondSinglePrecision) {
    ScratchFolder scratch;
    // A room 1e39 units tall: its coordinates are finite doubles but no single-precision float.
    std::string tall = Room();
    const std::string top = "[4, 4, 3]]";
    tall.replace(tall.find(top), top.size(), "[4, 4, 1e39]]");
    const fs::path level = scratch.Path() / "tall.level.json";
    WriteBytes(level, tall);
    const fs::path out = scratch.Path() / "tall.glb";
    const VeltraneRun levelRun = RunVeltrane({"export", level.string(), "-o", out.string()});
    EXPECT_EQ(levelRun.status, 1) << levelRun.output;
    EXPECT_NE(levelRun.output.find("does not fit single-precision glTF"), std::string::npos)
        << levelRun.output;

    const fs::path room = scratch.Path() / "room.level.json";
    WriteBytes(room, Room());
    const VeltraneRun optionRun =
        RunVeltrane({"export", room.string(), "-o", out.string(), "--scale", "1e-300"});
    EXPECT_EQ(optionRun.status, 2) << optionRun.output;
    EXPECT_NE(optionRun.output.find("--scale: expects a number from"), std::string::npos)
        << optionRun.output;
    EXPECT_EQ(FolderNames(scratch.Path()),
              (std::vector<std::string>{"room.level.json", "tall.level.json"}));
}

TEST(Options, NumbersAreWholeDecimalsWithinTheirStatedRange) {
    struct Case {
        std::string args;
        int status;
        std::string message; // part of the output
    };
    const Case cases[] = {
        {"generate -o x.level.json --seed 18446744073709551616", 2,
         "--seed: expects a whole number from 0 to 18446744073709551615, got "
         "'18446744073709551616'"},
        {"generate -o x.level.json --seed -1", 2,
         "--seed: expects a whole number from 0 to 18446744073709551615, got '-1'"},
        {"generate -o x.level.json --sectors 1e3", 2,
         "--sectors: expects a whole number from 1 to 25000, got '1e3'"},
        {"generate -o x.level.json --sectors 25001", 2,
         "--sectors: expects a whole number from 1 to 25000, got '25001'"},
        {"generate -o x.level.json --sectors ' 12'", 2, "got ' 12'"},
        {"bake x.level.json --threads abc", 2,
         "--threads: expects a whole number from 0 to 2147483647, got 'abc'"},
        {"bake x.level.json --threads 2.5", 2, "got '2.5'"},
        {"demo --threads +1", 2, "got '+1'"},
        {"frobnicate", 2, "error: no command 'frobnicate'; the commands are demo, info, bake"},
        {"help frobnicate", 2, "error: help: no command 'frobnicate'; the commands are"},
    };
    ScratchFolder scratch;
    for (const Case& c : cases) {
        const VeltraneRun run = RunVeltraneLine(c.args, scratch.Path().string());
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
        // The ranges are said in words, never as a library's 300-digit double.
        EXPECT_EQ(run.output.find("179769313486231570814527423731704356798070567525844996598917"),
                  std::string::npos)
            << c.args;
    }
    EXPECT_TRUE(FolderNames(scratch.Path()).empty());
}

TEST(Options, MoreThreadsThanTheMachineRunsAreLoweredWithANote) {
    ScratchFolder scratch;
    const fs::path level = scratch.Path() / "room.level.json";
    WriteBytes(level, Room());
    const VeltraneRun run = RunVeltrane({"bake", level.string(), "--threads", "100000"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("warning: --threads 100000: this machine runs at most "),
              std::string::npos)
        << run.output;
    // Every line is the tool's own: nothing from a library reaches the terminal.
    std::size_t start = 0;
    while (start < run.output.size()) {
        const std::string line = run.output.substr(start, run.output.find('\n', start) - start);
        EXPECT_TRUE(line.rfind("info: ", 0) == 0 || line.rfind("warning: ", 0) == 0) << line;
        start += line.size() + 1;
    }
}

} // namespace
