// `veltrane export` as a user runs it: what it prints, its exit statuses, and what it leaves on
// disk when it cannot write.
#include "tests/export/ExportCliFixture.h"
#include "tests/export/GltfReadBack.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Missing light is only a warning: the status stays 0 and the file is complete, with one node for
// each of the 12 sectors.
TEST_F(ExportCliTest, UnbakedLevelExportsWithAWarning) {
    const fs::path level = WriteGeneratedLevel(12);
    const fs::path glb = project.Path() / "level.glb";
    const VeltraneRun run = RunVeltrane({"export", level.string(), "-o", glb.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "warning: the level holds no baked light")) << run.output;
    EXPECT_TRUE(Contains(run.output, "info: wrote " + glb.string() + ": 12 sectors")) << run.output;
    const ReadBack back = ReadGltfFile(glb);
    ASSERT_EQ(back.error, "");
    EXPECT_EQ(back.model.nodes.size(), 12u);
}

// Writing fails in two ways here: the parent folder does not exist, or a directory already has the
// output's name. Both are failures of the run, status 1, and the message must name the path.
TEST_F(ExportCliTest, UnwritableOutputExitsOneWithoutAPartialFile) {
    const fs::path level = WriteGeneratedLevel(12);
    fs::create_directory(project.Path() / "taken.glb");
    for (const fs::path& out :
         {project.Path() / "missing" / "level.glb", project.Path() / "taken.glb"}) {
        const VeltraneRun run = RunVeltrane({"export", level.string(), "-o", out.string()});
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_TRUE(Contains(run.output, "error: " + out.string() + ": ")) << run.output;
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(project.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so the names are sorted before comparing. The exact
    // list also shows that no temporary file stayed behind and that the folder "missing" was not
    // created.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"generated.level.json", "taken.glb"}));
}

// Status 2 is for a command line that cannot be accepted, apart from status 1 for a run that
// fails. The level itself is valid, so only the arguments can be the cause.
TEST_F(ExportCliTest, WrongUsageExitsTwo) {
    const fs::path level = WriteGeneratedLevel(12);
    const std::string out = (project.Path() / "level.glb").string();
    const std::vector<std::vector<std::string>> wrong = {
        {"export", level.string()}, // no output
        {"export", level.string(), "-o", (project.Path() / "level.obj").string()},
        {"export", level.string(), "-o", out, "--scale", "0"},
        {"export", level.string(), "-o", out, "--scale", "nan"},
        {"export", level.string(), "-o", out, "--scale", "-2"},
    };
    for (const std::vector<std::string>& args : wrong) {
        const VeltraneRun run = RunVeltrane(args);
        // The last argument tells the cases apart in a failure message, as it holds the bad value
        // or path.
        EXPECT_EQ(run.status, 2) << args.back() << "\n" << run.output;
    }
    // The three scale cases all name this path, so a refused scale must not leave a file there.
    EXPECT_FALSE(fs::exists(out));
}

// A level that cannot be found is a failed run, status 1, not wrong usage: the arguments
// themselves are well formed.
TEST_F(ExportCliTest, MissingLevelExitsOne) {
    const VeltraneRun run = RunVeltrane({"export", (project.Path() / "none.level.json").string(),
                                         "-o", (project.Path() / "level.glb").string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_FALSE(fs::exists(project.Path() / "level.glb"));
}

} // namespace
