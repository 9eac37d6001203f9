// The files a level is read from, which no output may replace: its folders' resources and
// whatever else its names reach.
#include "refhost/builder/LevelBuilder.h"
#include "refhost/host/LevelInputs.h"
#include "support/ScratchFolder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Writes a small project to disk, builds a level whose names reach its files through their
// folders, by bare name at the top and by relative path, then checks the list LevelInputs returns.
// Place counts as well as use: a material that no surface names is expected in the list, a stray
// text file is not.
TEST(LevelInputs, TheLevelItsFoldersAndEveryFileItsNamesReach) {
    ScratchFolder project;
    const fs::path cmp = project.Write("cmp/demo.cmp", "colormap");
    const fs::path unused = project.Write("mat/unused.mat", "material");
    const fs::path loose = project.Write("stone.mat", "a bare name found in the project folder");
    const fs::path deep = project.Write("extra/trim.mat", "a name with its folder");
    const fs::path script = project.Write("cog/door.cog", "symbols\nend\n");
    const fs::path outside = project.Write("notes.txt", "read by nothing");

    LevelBuilder builder;
    builder.SetMasterColormap("demo.cmp");
    builder.SetStyle({.material = "stone.mat"});
    builder.AddBox({0, 0, 0}, {2, 2, 2});
    builder.SetStyle({.material = "extra/trim.mat"});
    builder.AddBox({2, 0, 0}, {4, 2, 2});
    // Names no file on disk; LevelInputs still has to return the others.
    builder.SetStyle({.material = "missing.mat"});
    builder.AddBox({4, 0, 0}, {6, 2, 2});
    builder.AddCog("door.cog", {});
    const RefLevel level = builder.Take();
    const fs::path file = project.Path() / "room.level.json";

    const std::vector<fs::path> inputs = LevelInputs(level, file, project.Path());
    const auto has = [&](const fs::path& path) {
        return std::any_of(inputs.begin(), inputs.end(), [&](const fs::path& input) {
            // With an error code, a path that does not exist yields false instead of throwing,
            // which matters because the level file itself is never written.
            std::error_code fault;
            return input == path || fs::equivalent(input, path, fault);
        });
    };
    EXPECT_EQ(inputs.front(), file);
    for (const fs::path& expected : {cmp, unused, loose, deep, script}) {
        EXPECT_TRUE(has(expected)) << expected;
    }
    EXPECT_FALSE(has(outside));
}

} // namespace
