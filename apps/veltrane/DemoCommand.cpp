// `veltrane demo`: writes the example project, cleaves and bakes it as a user would, and
// renders it before and after, and exports it as glTF.
#include "applib/demo/DemoProject.h"
#include "apps/veltrane/Commands.h"
#include "apps/veltrane/ErrorLine.h"
#include "apps/veltrane/LevelSession.h"
#include "apps/veltrane/Progress.h"
#include "platform/compute/Compute.h"
#include "ui/VeltraneControls.h"

#include <chrono>
#include <iostream>

int RunDemo(const std::filesystem::path& folder, int threads,
            const std::vector<std::pair<std::string, std::string>>& settings,
            const RenderSettings& render) {
    vc::SetWorkerThreads(threads);
    std::string error;
    if (!WriteDemoProject(folder, &error)) {
        ErrorLine() << folder.string() << ": " << error << std::endl;
        return exitcode::kFileError;
    }
    LevelOptions options;
    // No output is set in these options, so the later Save writes the baked level over this same
    // file.
    options.level = folder / "demo.level.json";
    LevelSession session;
    if (!session.Open(options)) {
        return exitcode::kFileError;
    }
    const std::filesystem::path before = folder / "before.png";
    const std::filesystem::path after = folder / "after.png";
    const std::filesystem::path gltf = folder / "demo.glb";
    // Rendered before the plug-in starts, because the cleave and the bake change the host's level
    // in place and the unlit state could not be drawn afterwards.
    if (!RenderTo(session.Host(), before, render, session.Inputs())) {
        return exitcode::kFileError;
    }

    // The measured time includes starting the plug-in and applying the settings, not just the two
    // presses; rendering, saving and exporting fall outside it.
    const auto start = std::chrono::steady_clock::now();
    {
        // The cleave question is answered Yes in advance, so the demo runs unattended. The block
        // ends the plug-in session before the level is saved and drawn.
        PluginSession plugin(session.Host(), CleaveAnswer::Yes);
        if (!plugin.Start(DefaultPluginPath(), &error)) {
            ErrorLine() << error << std::endl;
            return exitcode::kFileError;
        }
        for (const auto& [name, value] : settings) {
            if (!plugin.SetSetting(name, value, &error)) {
                ErrorLine() << error << std::endl;
                // The values come from the command line, so a refused one is a usage error, unlike
                // a plug-in that fails to start.
                return exitcode::kUsage;
            }
        }
        ProgressPrinter progress(plugin);
        // The order matters: the bake works on the level as the cleave left it.
        plugin.Press(IDC_CLEAVE_ALL);
        plugin.Press(IDC_BAKE_ALL);
        if (plugin.Stopped()) {
            return exitcode::kStopped; // a value the tool window refused (said as an error)
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Evaluated left to right, stopping at the first failure: if the level cannot be saved,
    // neither after.png nor the glTF file is written.
    if (!session.Save(options) || !RenderTo(session.Host(), after, render, session.Inputs()) ||
        !ExportTo(session.Host(), gltf, ExportOptions{})) {
        return exitcode::kFileError;
    }
    const RefLevel& level = session.Host().Level();
    const LevelCounts counts = CountSurfacesAndVertices(level);
    std::cout << "\nVeltrane demo\n"
              << "  level:   " << options.level.string() << " (" << level.sectors.size()
              << " sectors, " << counts.surfaces << " surfaces, " << counts.vertices
              << " vertices, " << level.lights.size() << " lights)\n"
              << "  cleave and bake: " << seconds << " s\n"
              << "  before:  " << before.string() << "\n"
              << "  after:   " << after.string() << "\n"
              << "  glTF:    " << gltf.string() << std::endl;
    return exitcode::kOk;
}
