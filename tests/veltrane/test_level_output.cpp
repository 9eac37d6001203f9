// Where the commands that save a level put it: over itself through a link, over itself when -o
// names it under any name, never over a read-only level; and which stream says what.
#include "refhost/levelfile/LevelFile.h"
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"
#include "support/VeltraneRun.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A room with a point light, the sun and a sky light; its surfaces name a material that is not
// there, so they bake in grey.
const char* const kRoom = R"({"format": "veltrane-level", "version": 1, "sectors": [{
  "vertices": [[0, 0, 0], [4, 0, 0], [0, 4, 0], [4, 4, 0],
               [0, 0, 3], [4, 0, 3], [0, 4, 3], [4, 4, 3]],
  "surfaces": [{"corners": [0, 1, 3, 2], "material": "stone.mat"},
               {"corners": [6, 7, 5, 4], "material": "stone.mat"},
               {"corners": [0, 2, 6, 4], "material": "stone.mat"},
               {"corners": [5, 7, 3, 1], "material": "stone.mat"},
               {"corners": [4, 5, 1, 0], "material": "stone.mat"},
               {"corners": [2, 3, 7, 6], "material": "stone.mat"}]}],
 "lights": [{"position": [2, 2, 2.5], "intensity": 1, "range": 8}]}
)";

// Each command that saves the level, with arguments that make it change the level.
struct LevelCommand {
    const char* name;
    std::vector<std::string> extra;
};

const LevelCommand kLevelCommands[] = {
    {"bake", {"--threads", "1"}},
    {"cleave", {"--yes", "--threads", "1"}},
    {"light", {"sun"}},
    {"settings", {"--set", "indirect_bounces=2"}},
};

std::vector<std::string> Args(const LevelCommand& command, const fs::path& level) {
    std::vector<std::string> args = {command.name, level.string()};
    if (std::string(command.name) == "light") {
        args.push_back(command.extra.front());
        return args;
    }
    args.insert(args.end(), command.extra.begin(), command.extra.end());
    return args;
}

// Every way of naming the level as -o: itself, another spelling, a hard link, a link.
struct LevelName {
    const char* name;
    fs::path (*make)(const fs::path& level);
};

const LevelName kLevelNames[] = {
    {"itself", [](const fs::path& level) { return level; }},
    {"through_its_folder",
     [](const fs::path& level) {
         return level.parent_path() / "." / ".." / level.parent_path().filename() /
                level.filename();
     }},
    {"hard_link",
     [](const fs::path& level) {
         fs::create_hard_link(level, level.parent_path() / "other.level.json");
         return level.parent_path() / "other.level.json";
     }},
    {"symbolic_link",
     [](const fs::path& level) {
         fs::create_symlink(level.filename(), level.parent_path() / "alias.level.json");
         return level.parent_path() / "alias.level.json";
     }},
};

TEST(LevelOutput, AnOutputNamingTheLevelSavesItOverItself) {
    for (const LevelCommand& command : kLevelCommands) {
        for (const LevelName& name : kLevelNames) {
            SCOPED_TRACE(std::string(command.name) + " -o " + name.name);
            ScratchFolder scratch;
            const fs::path level = scratch.Path() / "room.level.json";
            WriteBytes(level, kRoom);
            fs::create_directory(scratch.Path() / "cog"); // where the settings' script goes
            const fs::path output = name.make(level);
            const std::vector<std::string> names = FolderNames(scratch.Path());

            // The same command without -o, on a copy, gives the bytes to expect.
            ScratchFolder reference;
            const fs::path copy = reference.Path() / "room.level.json";
            WriteBytes(copy, kRoom);
            fs::create_directory(reference.Path() / "cog");
            const VeltraneRun plain = RunVeltrane(Args(command, copy));
            ASSERT_EQ(plain.status, 0) << plain.output;

            std::vector<std::string> args = Args(command, level);
            args.insert(args.end(), {"-o", output.string()});
            const VeltraneRun run = RunVeltrane(args);
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_EQ(ReadBytes(level), ReadBytes(copy));
            EXPECT_NE(ReadBytes(level), kRoom);
            EXPECT_EQ(FolderNames(scratch.Path()), names); // no staging file, no new file
            EXPECT_EQ(fs::is_symlink(output), std::string(name.name) == "symbolic_link");
        }
    }
}

// A level reached through a link is saved where the link leads, staged beside that file, and
// the link stays a link.
TEST(LevelOutput, SavingThroughALinkWritesWhereItLeads) {
    ScratchFolder scratch;
    fs::create_directory(scratch.Path() / "store");
    const fs::path real = scratch.Path() / "store" / "real.level.json";
    WriteBytes(real, kRoom);
    const fs::path link = scratch.Path() / "demo.level.json";
    fs::create_symlink("store/real.level.json", link);
    const VeltraneRun run = RunVeltrane({"light", link.string(), "sun"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_symlink(link));
    const LevelLoadResult saved = LoadLevelFile(real);
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(saved.level.lights.size(), 2u); // the sun the command made
    EXPECT_EQ(FolderNames(scratch.Path() / "store"), std::vector<std::string>{"real.level.json"});
}

// Refused before any work, with the file and its mode as they were; an error on standard error
// and nothing on standard output but what came before it.
TEST(LevelOutput, AReadOnlyLevelIsRefusedBeforeAnyWork) {
    for (const LevelCommand& command : kLevelCommands) {
        SCOPED_TRACE(command.name);
        ScratchFolder scratch;
        const fs::path level = scratch.Path() / "room.level.json";
        WriteBytes(level, kRoom);
        ASSERT_EQ(::chmod(level.c_str(), 0444), 0);
        const fs::path errors = scratch.Path() / "stderr.txt";
        std::string line;
        for (const std::string& arg : Args(command, level)) {
            line += " " + ShellQuoted(arg);
        }
        const VeltraneRun run = RunShellLine("(" + ShellQuoted(VELTRANE_EXE) + line + " 2>" +
                                             ShellQuoted(errors.string()) + ")");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(ReadBytes(errors),
                  "error: " + level.string() + ": it is read-only (mode 0444)\n");
        EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("queued"), std::string::npos) << run.output;
        EXPECT_EQ(ReadBytes(level), kRoom);
        struct stat after {};
        ASSERT_EQ(::stat(level.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0444u);
    }
}

// Errors go to standard error, everything else to standard output, for every kind of error:
// usage, a level that does not load, a host error message.
TEST(LevelOutput, ErrorsGoToStandardErrorAndTheRestToStandardOutput) {
    ScratchFolder scratch;
    const fs::path level = scratch.Path() / "room.level.json";
    WriteBytes(level, kRoom);
    const fs::path bad = scratch.Path() / "bad.level.json";
    WriteBytes(bad, "{\"format\": \"veltrane-level\"}");
    struct Case {
        std::string args;
        int status;
    };
    const Case cases[] = {
        {"frobnicate", 2},
        {"info " + ShellQuoted(bad.string()), 1},
        {"render " + ShellQuoted(level.string()) + " -o " + ShellQuoted(level.string()), 1},
        {"bake " + ShellQuoted(level.string()) + " --set indirect_bounces=9", 3},
    };
    const fs::path errors = scratch.Path() / "stderr.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const VeltraneRun run = RunShellLine("(" + ShellQuoted(VELTRANE_EXE) + " " + c.args +
                                             " 2>" + ShellQuoted(errors.string()) + ")");
        EXPECT_EQ(run.status, c.status) << run.output;
        const std::string said = ReadBytes(errors);
        EXPECT_EQ(said.rfind("error: ", 0), 0u) << said;
        EXPECT_EQ(run.output.find("error: "), std::string::npos) << run.output;
    }
}

} // namespace
