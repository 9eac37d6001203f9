// The subcommands that load a level, work the plug-in's tool window and save the level.
#include "apps/veltrane/Commands.h"
#include "apps/veltrane/ErrorLine.h"
#include "apps/veltrane/LevelSession.h"
#include "apps/veltrane/Progress.h"
#include "host/Utf16.h"
#include "platform/compute/Compute.h"
#include "refhost/levelfile/LevelFile.h"
#include "ui/VeltraneControls.h"

#include <iostream>

namespace {

int BakeButton(BakeScope scope) {
    switch (scope) {
    case BakeScope::Selected:
        return IDC_BAKE_SELECTED;
    case BakeScope::Layers:
        return IDC_BAKE_VISIBLE_LAYERS;
    case BakeScope::All:
        break;
    }
    // All leaves the switch and ends here, as would a value outside the enumerators.
    return IDC_BAKE_ALL;
}

// Loads the level, starts the plug-in, puts the settings into the controls, presses the
// buttons and saves the level (unless the user stopped the command).
int WorkToolWindow(const LevelOptions& options, const WindowOptions& window,
                   std::initializer_list<int> buttons, bool saveLevel,
                   const std::function<void(LevelSession&)>& report = {}) {
    vc::SetWorkerThreads(options.threads);
    LevelSession session;
    if (!session.Open(options)) {
        return exitcode::kFileError;
    }
    // The outputs are gathered and checked before the plug-in starts, so a path that cannot be
    // used is refused before a long bake and not after it.
    std::vector<std::filesystem::path> outputs;
    // An -o naming the level itself means what no -o means: the level saved over itself.
    const bool overItself = !options.output || session.IsTheLevel(*options.output);
    // Just a separate target goes into this list. The level is itself an input, so CheckOutputs
    // would refuse it; saving over it has its own check below.
    if (saveLevel && !overItself) {
        outputs.push_back(*options.output);
    }
    if (saveLevel && overItself && !session.CheckLevelWritable()) {
        return exitcode::kFileError;
    }
    if (window.png) {
        outputs.push_back(*window.png);
    }
    if (!session.CheckOutputs(outputs)) {
        return exitcode::kFileError;
    }
    PluginSession plugin(session.Host(), window.answer);
    std::string error;
    if (!plugin.Start(DefaultPluginPath(), &error)) {
        ErrorLine() << error << std::endl;
        return exitcode::kFileError;
    }
    for (const auto& [name, value] : window.settings) {
        // The settings are applied in the order given, and the first one refused ends the command
        // before a button is pressed or a file is written.
        if (!plugin.SetSetting(name, value, &error)) {
            ErrorLine() << error << std::endl;
            return exitcode::kUsage;
        }
    }
    // A command whose handler failed has posted why; nothing is saved after it.
    if (window.saveSettings && !plugin.Press(IDC_SAVE_SETTINGS)) {
        return exitcode::kFileError;
    }
    {
        // The block ends the progress output before the report and the closing messages are
        // printed.
        ProgressPrinter progress(plugin);
        for (const int button : buttons) {
            // Once the plug-in has stopped, the remaining buttons are skipped and the command ends
            // with kStopped below. A press that returns false ends it at once with a file error.
            if (!plugin.Stopped() && !plugin.Press(button)) {
                return exitcode::kFileError;
            }
        }
    }
    // Tested before the report and the save, so a stopped command leaves the level file as it was.
    if (plugin.Stopped()) {
        return exitcode::kStopped;
    }
    if (report) {
        // Runs on the level in memory and before the save, so its lines appear even if the file
        // then cannot be written.
        report(session);
    }
    if (saveLevel && !session.Save(options)) {
        return exitcode::kFileError;
    }
    // Drawn last, from the host's level as the buttons left it; a failure here does not undo a
    // level already saved.
    if (window.png && !RenderTo(session.Host(), *window.png, RenderSettings{}, session.Inputs())) {
        return exitcode::kFileError;
    }
    return exitcode::kOk;
}

} // namespace

int RunBake(const LevelOptions& options, const WindowOptions& window, BakeScope scope) {
    return WorkToolWindow(options, window, {BakeButton(scope)}, true);
}

int RunCleave(const LevelOptions& options, const WindowOptions& window) {
    return WorkToolWindow(options, window, {IDC_CLEAVE_ALL}, true);
}

int RunSettings(const LevelOptions& options, const WindowOptions& window) {
    // Without changes the stored settings are only shown; with --set they are saved.
    const bool changes = !window.settings.empty() || window.saveSettings;
    // `changes` picks the button and also decides whether the level is saved. With no options the
    // load button is pressed and the file stays untouched; with `--set NAME=VALUE` the save button
    // stores the value in the level and the file is written. Either way the report then reads the
    // settings from the level and not from the controls.
    return WorkToolWindow(options, window, {changes ? IDC_SAVE_SETTINGS : IDC_LOAD_SETTINGS},
                          changes, [](LevelSession& session) { session.PrintStoredSettings(); });
}

int RunLight(const LevelOptions& options, LightKind kind) {
    const int button = kind == LightKind::Sun   ? IDC_SELECT_SUN
                       : kind == LightKind::Sky ? IDC_SELECT_SKY
                                                : IDC_SELECT_ANCHOR;
    // The button leaves its light selected in the host, so the selected item is what the command
    // prints. The level is saved as well, over itself unless -o names another file.
    return WorkToolWindow(options, WindowOptions{}, {button}, true, [](LevelSession& session) {
        std::cout << session.Host().SelectedItem() << std::endl;
    });
}

int RunInfo(const LevelOptions& options) {
    LevelSession session;
    // No plug-in is started and nothing is saved; the figures come straight from the loaded level.
    if (!session.Open(options)) {
        return exitcode::kFileError;
    }
    const RefLevel& level = session.Host().Level();
    const LevelCounts counts = CountSurfacesAndVertices(level);
    std::cout << "sectors: " << level.sectors.size() << "\n"
              << "surfaces: " << counts.surfaces << "\n"
              << "vertices: " << counts.vertices << "\n"
              << "lights: " << level.lights.size() << "\n"
              << "layers: " << level.layers.size() << "\n"
              << "cogs: " << level.cogs.size() << "\n";
    session.PrintStoredSettings();
    return exitcode::kOk;
}
