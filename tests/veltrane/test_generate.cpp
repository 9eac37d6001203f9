// `veltrane generate`: a loadable, bakeable level with its project folders; the same seed gives
// the same file; nothing on disk is replaced without --force; bad arguments exit 2.
#include "applib/levelgen/LevelGen.h"
#include "refhost/levelfile/LevelFile.h"
#include "support/FileBytes.h"
#include "support/ScratchFolder.h"
#include "support/VeltraneRun.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Every file under the folder, relative to it.
std::set<std::string> Tree(const fs::path& folder) {
    // The iterator visits folders as well as files, so the set holds both "mat" and
    // "mat/stone.mat". Being sorted, two sets compare equal whatever order the disk lists the
    // entries in.
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

TEST(Generate, WritesALevelWithItsResourcesThatLoadsAndBakes) {
    ScratchFolder scratch;
    // Neither "new" nor "project" exists yet, so the command has to create the folders itself.
    const fs::path level = scratch.Path() / "new" / "project" / "g.level.json";
    const VeltraneRun run = RunVeltrane(
        {"generate", "-o", level.string(), "--profile", "small", "--sectors", "40", "--seed", "3"});
    ASSERT_EQ(run.status, 0) << run.output;
    const LevelLoadResult loaded = LoadLevelFile(level);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_TRUE(loaded.warnings.empty());

    // The expected count is worked out from the same profile, size and seed as on the command
    // line. Rooms fill a grid of columns, rows and storeys, so the total follows from that product
    // and is not assumed to be the 40 asked for.
    const LevelGenParams params = ProfileParams(LevelProfile::Small, 40, 3);
    const std::size_t rooms = std::size_t(params.columns) * params.rows * params.storeys;
    EXPECT_EQ(loaded.level.sectors.size(), rooms);
    EXPECT_NE(run.output.find(std::to_string(rooms) + " sectors"), std::string::npos) << run.output;

    // Every resource the level names is in the project, and nothing else lies beside it.
    const RefLevel& l = loaded.level;
    const fs::path project = level.parent_path();
    EXPECT_EQ(l.strings.View(l.masterColormap), u"demo.cmp");
    // Many surfaces share a material; the set keeps each name once, so each file is looked up
    // once.
    std::set<std::u16string> named;
    for (const RefSector& sector : l.sectors) {
        EXPECT_EQ(l.strings.View(sector.colormap), u"demo.cmp");
        for (const RefSurface& surface : sector.surfaces) {
            // A surface may have no material, and an empty name would otherwise be looked up as
            // the "mat" folder itself.
            if (!l.strings.View(surface.material).empty()) {
                named.insert(std::u16string(l.strings.View(surface.material)));
            }
        }
    }
    // With no names the loop below would check nothing and still pass.
    ASSERT_FALSE(named.empty());
    for (const std::u16string& material : named) {
        // Each 16-bit unit is narrowed to one char, which is exact only for ASCII names.
        const std::string name(material.begin(), material.end());
        EXPECT_TRUE(fs::is_regular_file(project / "mat" / name)) << name;
    }
    EXPECT_TRUE(fs::is_regular_file(project / "cmp" / "demo.cmp"));
    for (const std::string& file : Tree(project)) {
        // `rfind` with position 0 tests whether the path starts with the given text, so it accepts
        // the folder entries as well as the files in them.
        EXPECT_TRUE(file == "g.level.json" || file.rfind("cmp", 0) == 0 ||
                    file.rfind("mat", 0) == 0 || file.rfind("cog", 0) == 0)
            << file;
    }

    // The bake overwrites the generated level, which is then loaded again to look for light. The
    // low ray counts and the single bounce are the smallest values accepted.
    const VeltraneRun bake =
        RunVeltrane({"bake", level.string(), "--set", "sky_emissive_ray_count=256", "--set",
                     "indirect_ray_count=256", "--set", "indirect_bounces=1"});
    ASSERT_EQ(bake.status, 0) << bake.output;
    EXPECT_EQ(bake.output.find("error:"), std::string::npos) << bake.output;
    const LevelLoadResult baked = LoadLevelFile(level);
    ASSERT_TRUE(baked.ok) << baked.error;
    // The maximum runs over the first light component of all corners, so one lit corner anywhere
    // in the level is enough.
    float brightest = 0.0f;
    for (const RefSector& sector : baked.level.sectors) {
        for (const RefSurface& surface : sector.surfaces) {
            for (const CornerLight& corner : surface.light) {
                brightest = std::max(brightest, corner[0]);
            }
        }
    }
    EXPECT_GT(brightest, 0.0f);
}

TEST(Generate, SameSeedSameFileOtherSeedOrProfileOtherFile) {
    ScratchFolder scratch;
    // Every call writes into the same scratch folder and returns the bytes of its own level, so
    // the comparisons below are between complete files.
    const auto make = [&](const std::string& name, const std::string& profile,
                          const std::string& seed) {
        const fs::path path = scratch.Path() / name;
        const VeltraneRun run = RunVeltrane({"generate", "-o", path.string(), "--profile", profile,
                                             "--sectors", "30", "--seed", seed});
        EXPECT_EQ(run.status, 0) << run.output;
        return ReadBytes(path);
    };
    const std::string first = make("a.level.json", "open", "5");
    EXPECT_FALSE(first.empty());
    // The resources from the first call are already in place here, yet the command must succeed
    // without `--force`: identical files do not count as replaced. The contents must also not
    // depend on the level's file name.
    EXPECT_EQ(make("b.level.json", "open", "5"), first) << "a second level beside the first";
    EXPECT_NE(make("c.level.json", "open", "6"), first);
    EXPECT_NE(make("d.level.json", "rooms", "5"), first);
}

TEST(Generate, NothingIsReplacedWithoutForce) {
    ScratchFolder scratch;
    const fs::path level = scratch.Path() / "g.level.json";
    const fs::path stone = scratch.Path() / "mat" / "stone.mat";
    const std::vector<std::string> generate = {"generate", "-o", level.string(), "--sectors", "12"};
    // This first run, in an empty folder, creates the level and the stone material that the later
    // steps overwrite with text of their own.
    ASSERT_EQ(RunVeltrane(generate).status, 0);

    // An existing level file.
    WriteBytes(level, "my own level");
    VeltraneRun run = RunVeltrane(generate);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(level.string()), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("--force"), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(level), "my own level");

    // A resource of the user's own under the same name: refused before anything is written.
    fs::remove(level);
    WriteBytes(stone, "my own stone");
    run = RunVeltrane(generate);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(stone.string()), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(stone), "my own stone");
    // If the level were written before the resources were checked, it would exist by now.
    EXPECT_FALSE(fs::exists(level));

    // --force replaces both; no temporary file is left behind.
    WriteBytes(level, "my own level");
    // The names are recorded while both user files are in place. Replacing them adds no name, so
    // the two sets must match at the end, and a leftover temporary file would show up as an extra
    // entry.
    const std::set<std::string> before = Tree(scratch.Path());
    run = RunVeltrane({"generate", "-o", level.string(), "--sectors", "12", "--force"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(LoadLevelFile(level).ok);
    EXPECT_NE(ReadBytes(stone), "my own stone");
    EXPECT_EQ(Tree(scratch.Path()), before);
}

TEST(Generate, UnwritableProjectExitsOneNamingThePlace) {
    ScratchFolder scratch;
    const fs::path blocker = scratch.Path() / "file";
    WriteBytes(blocker, "not a folder");
    // A regular file stands where a folder is needed. In the first path it is the level's direct
    // parent; in the second, a folder would have to be created beneath it.
    for (const fs::path& level : {blocker / "g.level.json", blocker / "sub" / "g.level.json"}) {
        const VeltraneRun run = RunVeltrane({"generate", "-o", level.string()});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("error: " + blocker.string()), std::string::npos) << run.output;
    }
    // Here the name ends correctly but belongs to a folder. `--force` allows a file to be
    // replaced, not a folder, so the command still fails with 1.
    const fs::path folder = scratch.Path() / "taken.level.json";
    fs::create_directory(folder);
    const VeltraneRun run = RunVeltrane({"generate", "-o", folder.string(), "--force"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(folder.string()), std::string::npos) << run.output;
}

TEST(Generate, BadArgumentsExitTwoWithAMessageAndWriteNothing) {
    ScratchFolder scratch;
    const std::string level = ShellQuoted((scratch.Path() / "g.level.json").string());
    struct Case {
        std::string arguments;
        std::string message; // part of what is printed
    };
    // Numbers are refused when they are out of range (0, -5, 25001), when they are not numbers
    // (many), and when only their beginning is one (1x). Each message must contain the offending
    // option or argument, or say what was expected.
    const Case cases[] = {
        {"generate", "--output is required"},
        {"generate -o " + ShellQuoted((scratch.Path() / "g.json").string()), ".level.json"},
        {"generate -o " + level + " --profile huge", "expects rooms, open or small, got 'huge'"},
        {"generate -o " + level + " --sectors 0", "--sectors"},
        {"generate -o " + level + " --sectors -5", "--sectors"},
        {"generate -o " + level + " --sectors many", "--sectors"},
        {"generate -o " + level + " --sectors 25001", "--sectors"},
        {"generate -o " + level + " --seed -1", "--seed"},
        {"generate -o " + level + " --seed 1x", "--seed"},
        {"generate -o " + level + " --frobnicate", "--frobnicate"},
        {"generate -o " + level + " extra", "extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const VeltraneRun run = RunVeltraneLine(c.arguments);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // One check after the loop is enough, because all the paths point into this folder and
    // anything written by any of the cases would still be there.
    EXPECT_TRUE(fs::is_empty(scratch.Path()));
}

} // namespace
