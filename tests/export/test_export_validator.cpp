// What `veltrane export` and `veltrane demo` write passes the Khronos glTF validator without an
// error or a warning.
#include "tests/export/ExportCliFixture.h"
#include "tests/export/GltfReadBack.h"

#include <iostream>

namespace {

namespace fs = std::filesystem;

// Each file's summary line names no error and no warning.
void ExpectClean(const std::vector<fs::path>& files, const VeltraneRun& validation) {
    // The exit status covers the run as a whole, the summary lines each file. Since the search
    // text runs from the path through ": 0 errors", a line with 10 errors cannot match. The paths
    // must be spelled as they were given to the validator.
    EXPECT_EQ(validation.status, 0) << validation.output;
    for (const fs::path& file : files) {
        EXPECT_NE(validation.output.find(file.string() + ": 0 errors, 0 warnings,"),
                  std::string::npos)
            << validation.output;
    }
}

TEST_F(ExportCliTest, DemoWritesAValidGlbOfItsBakedLevel) {
    const fs::path folder = project.Path() / "demo";
    const VeltraneRun demo = RunVeltrane({"demo", folder.string()});
    ASSERT_EQ(demo.status, 0) << demo.output;
    const fs::path glb = folder / "demo.glb";
    ASSERT_TRUE(fs::exists(glb)) << demo.output;
    // Without baked light the export would still be a valid file, so the validator alone could not
    // tell that the bake had failed.
    EXPECT_EQ(demo.output.find("warning: the level holds no baked light"), std::string::npos)
        << demo.output;

    const VeltraneRun validation = RunGltfValidator({glb});
    ExpectClean({glb}, validation);
    std::cout << validation.output;

    const ReadBack back = ReadGltfFile(glb);
    ASSERT_EQ(back.error, "");
    bool lit = false;
    for (const ReadTriangle& t : back.triangles) {
        // `value_or` returns the array by value, and the loop keeps that temporary alive until it
        // ends.
        for (const float3& c : t.colors.value_or(std::array<float3, 3>{})) {
            lit = lit || c.x > 0.0f || c.y > 0.0f || c.z > 0.0f;
        }
    }
    EXPECT_TRUE(lit) << "the demo's bake left no light in its glTF";
}

TEST_F(ExportCliTest, GeneratedLevelIsValidInEveryFormAndOption) {
    const fs::path level = WriteGeneratedLevel(300);
    struct Form {
        const char* file;
        std::vector<std::string> options;
    };
    // The three rows cover the binary form, the buffer beside the JSON and the buffer inside it,
    // with the options spread over them.
    const Form forms[] = {
        {"plain.glb", {}},
        {"beside.gltf", {"--smooth", "--lights", "--scale", "2.5"}},
        {"inside.gltf", {"--embed", "--srgb", "--lights"}},
    };
    std::vector<fs::path> written;
    for (const Form& form : forms) {
        std::vector<std::string> args = {"export", level.string(), "-o",
                                         (project.Path() / form.file).string()};
        // The options go in after the output path; the first row has none and runs with the
        // defaults.
        args.insert(args.end(), form.options.begin(), form.options.end());
        const VeltraneRun run = RunVeltrane(args);
        ASSERT_EQ(run.status, 0) << form.file << "\n" << run.output;
        written.push_back(project.Path() / form.file);
    }
    // The buffer beside it: named after it, then a hash of its content.
    int buffers = 0;
    // The hash is not known here, so the file is found by prefix and extension. The prefix alone
    // would also match beside.gltf itself.
    for (const fs::directory_entry& entry : fs::directory_iterator(project.Path())) {
        const std::string name = entry.path().filename().string();
        buffers += name.rfind("beside.", 0) == 0 && entry.path().extension() == ".bin" ? 1 : 0;
    }
    ASSERT_EQ(buffers, 1);
    const VeltraneRun validation = RunGltfValidator(written);
    ExpectClean(written, validation);
    std::cout << validation.output;
}

TEST_F(ExportCliTest, ValidatorRejectsABrokenFile) {
    // The check above is only worth something if the validator does complain.
    const fs::path level = WriteGeneratedLevel(12);
    const fs::path glb = project.Path() / "level.glb";
    ASSERT_EQ(RunVeltrane({"export", level.string(), "-o", glb.string()}).status, 0);
    // A .glb states its total length in its header. Cutting 64 bytes off the end leaves that
    // length larger than the file, an error no validator should pass over.
    fs::resize_file(glb, fs::file_size(glb) - 64);
    const VeltraneRun validation = RunGltfValidator({glb});
    EXPECT_NE(validation.status, 0) << validation.output;
}

} // namespace
