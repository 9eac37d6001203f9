/*
 * Writes a generated level together with the resource files it names. AddGenerateCommand binds the
 * command line to a GenerateOptions, and RunGenerate then works from that structure alone. It
 * looks for obstacles and checks the output path before it generates anything, adjusts the level
 * in a builder, and writes the resources before the level. A refusal or a failed write ends the
 * command with the file error status.
 */
#include "apps/veltrane/GenerateCommand.h"

#include "applib/demo/DemoLevel.h"
#include "applib/demo/DemoProject.h"
#include "apps/veltrane/Commands.h"
#include "apps/veltrane/ErrorLine.h"
#include "apps/veltrane/LevelSession.h"
#include "apps/veltrane/NumberOptions.h"
#include "apps/veltrane/OutputChecks.h"
#include "host/HostRecords.h"
#include "refhost/levelfile/LevelFile.h"

#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kLevelSuffix = ".level.json";

// Follows the validator convention of CLI11: an empty string accepts the name, and other text is
// the message shown to the user.
std::string CheckLevelName(const std::string& name) {
    const std::string file = std::filesystem::path(name).filename().string();
    // The suffix has 11 characters, so `a.level.json` with 12 passes, while a bare `.level.json`
    // is refused for having no name before it. The length test also keeps the subtraction below
    // from wrapping around on short names.
    if (file.size() <= kLevelSuffix.size() ||
        file.compare(file.size() - kLevelSuffix.size(), kLevelSuffix.size(), kLevelSuffix) != 0) {
        return "the level file's name must end in " + std::string(kLevelSuffix) + ", got '" + name +
               "'";
    }
    return {};
}

// What stands in the way of writing without --force, as lines "PATH: reason".
std::vector<std::string> Obstacles(const std::filesystem::path& level,
                                   const std::filesystem::path& dir,
                                   const std::vector<ProjectFile>& resources) {
    std::vector<std::string> found;
    std::error_code failure;
    // symlink_status looks at the link and not at its target, so a link that leads nowhere still
    // counts as existing and is not replaced unasked.
    if (std::filesystem::exists(std::filesystem::symlink_status(level, failure))) {
        found.push_back(level.string() + ": exists");
    }
    // Resource files that are already there with the same contents are no obstacle, so several
    // levels can be generated into one folder without --force.
    for (const std::filesystem::path& path : ConflictingProjectFiles(dir, resources)) {
        found.push_back((dir / path).string() + ": exists with other contents");
    }
    return found;
}

} // namespace

CLI::App* AddGenerateCommand(CLI::App& app, GenerateOptions& options) {
    auto* command = app.add_subcommand(
        "generate", "write a generated level of box rooms, with its project folders, to bake");
    command->add_option("-o,--output", options.output, "the level file to write (*.level.json)")
        ->required()
        ->check(CLI::Validator(CheckLevelName, "FILE.level.json"));
    command
        ->add_option_function<std::string>(
            "--profile",
            [&options](const std::string& name) {
                const std::optional<LevelProfile> profile = ParseProfile(name);
                if (!profile) {
                    // Thrown inside the parse, so CLI11 reports a bad profile name as it does its
                    // own option errors.
                    throw CLI::ValidationError("--profile",
                                               "expects rooms, open or small, got '" + name + "'");
                }
                options.profile = *profile;
            },
            "rooms, open or small (default rooms)")
        ->type_name("PROFILE");
    AddWholeNumberOption(*command, "--sectors", options.sectors, 1, kMaxGeneratedSectors,
                         "about this many sectors, in three storeys (default 300)");
    // The limits span the full range of the 64-bit seed, zero included.
    AddWholeNumberOption(*command, "--seed", options.seed, 0,
                         std::numeric_limits<std::uint64_t>::max(),
                         "the generator's seed (default 1)");
    command->add_flag("--force", options.force,
                      "replace an existing level file, and resource files that differ");
    return command;
}

int RunGenerate(const GenerateOptions& options) {
    const std::filesystem::path& level = options.output;
    // A bare file name such as `a.level.json` has an empty parent path; it stands for the current
    // folder, which must be spelled out for the paths joined to it and for the summary.
    const std::filesystem::path dir =
        level.parent_path().empty() ? std::filesystem::path(".") : level.parent_path();
    const std::vector<ProjectFile> resources = DemoResourceFiles();
    if (!options.force) {
        const std::vector<std::string> obstacles = Obstacles(level, dir, resources);
        // Every obstacle is printed before the command gives up, so the user sees at once all that
        // --force would replace.
        for (const std::string& obstacle : obstacles) {
            ErrorLine() << obstacle << "; --force replaces it" << std::endl;
        }
        if (!obstacles.empty()) {
            return exitcode::kFileError;
        }
    }

    // The level may not land on a resource this command writes (a link can point there), nor
    // on anything that is not a regular file.
    std::vector<std::filesystem::path> resourcePaths;
    for (const ProjectFile& file : resources) {
        resourcePaths.push_back(dir / file.path);
    }
    // (A folder that is not there yet is made, and nothing can stand in the way inside it.)
    std::error_code missing;
    // This holds with --force too: the option permits replacing files, not writing the level onto
    // one of its own resources.
    if (std::filesystem::exists(dir, missing) && !CheckCommandOutputs({level}, resourcePaths)) {
        return exitcode::kFileError;
    }

    // The sector count is a request that the profile turns into a grid, which is why the summary
    // prints the real number of sectors along with columns, rows and storeys.
    const LevelGenParams params = ProfileParams(options.profile, options.sectors, options.seed);
    LevelBuilder builder = GenerateLevel(params);
    builder.SetMasterColormap(kDemoColormapName);
    // Each sector names its own colormap besides the level's master one, so all are pointed at the
    // colormap written with the project.
    for (int s = 0; s < static_cast<int>(builder.Level().sectors.size()); ++s) {
        builder.SetColormap(s, kDemoColormapName);
    }
    // The sun is set to cleave, so that `cleave` has something to show: sharp sunlit patches in
    // the top storey, which is open to the sky.
    for (RefLight& light : builder.Level().lights) {
        if ((light.flags & kHostLight_Sun) != 0) {
            // Set with |= so that the sun's other flags survive; lights without the sun flag are
            // left as generated.
            light.flags |= kHostLight_Cleave;
        }
    }
    // Take hands the finished level over, so changes made through the builder must come before it.
    const RefLevel generated = builder.Take();

    // Resources first: a level file never stands without what it names.
    std::string error;
    // If the resources fail, || skips the save. The resource paths go to the save as well, so it
    // too can refuse to write over one of them.
    if (!WriteProjectFiles(dir, resources, &error) ||
        !SaveLevelFile(generated, level, &error, resourcePaths)) {
        ErrorLine() << error << std::endl;
        return exitcode::kFileError;
    }
    const LevelCounts counts = CountSurfacesAndVertices(generated);
    std::cout << "generated " << level.string() << ": " << ProfileName(options.profile)
              << " profile, seed " << options.seed << ", " << generated.sectors.size()
              << " sectors (" << params.columns << " x " << params.rows << " rooms, "
              << params.storeys << " storeys), " << counts.surfaces << " surfaces, "
              << counts.vertices << " vertices, " << generated.lights.size() << " lights\n"
              << "project folder: " << dir.string()
              << " (cmp/, mat/ and cog/ hold the colormap, materials and cog script)" << std::endl;
    return exitcode::kOk;
}
