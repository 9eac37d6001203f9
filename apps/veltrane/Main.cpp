// veltrane: bakes, cleaves, shows and renders levels with the plug-in, in the reference host.
#include "apps/veltrane/Commands.h"
#include "apps/veltrane/GenerateCommand.h"
#include "apps/veltrane/NumberOptions.h"
#include "apps/veltrane/SettingsGuide.h"
#include "platform/compute/KernelProgram.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <limits>

namespace {

void AddLevelOptions(CLI::App& command, LevelOptions& options) {
    command.add_option("LEVEL", options.level, "the level file (*.level.json)")->required();
    command.add_option("--project", options.project,
                       "the project folder (default: the level file's folder)");
    command.add_option("-o,--output", options.output,
                       "where to save the level (default: over the level, atomically)");
}

constexpr std::uint64_t kMaxThreadsOption = std::numeric_limits<int>::max();

void AddThreads(CLI::App& command, int& threads) {
    AddWholeNumberOption(command, "--threads", threads, 0, kMaxThreadsOption,
                         "worker threads of the compute device (default 0: all cores)");
}

// More threads than the machine runs at once would only wait; the result is the same with
// fewer, so the count is lowered with a note rather than refused.
int ThreadsToUse(int requested) {
    const int most = vc::MaxWorkerThreads();
    if (requested > most) {
        std::cout << "warning: --threads " << requested << ": this machine runs at most " << most
                  << " at once; using " << most << std::endl;
        return most;
    }
    return requested;
}

// --set NAME=VALUE, repeatable, into window.settings in the order given.
void AddSetOption(CLI::App& command, WindowOptions& window) {
    command
        .add_option_function<std::vector<std::string>>(
            "--set",
            [&window](const std::vector<std::string>& values) {
                for (const std::string& value : values) {
                    const auto equals = value.find('=');
                    if (equals == std::string::npos || equals == 0) {
                        throw CLI::ValidationError("--set",
                                                   "expects NAME=VALUE, got '" + value + "'");
                    }
                    window.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
                }
            },
            "put VALUE into the control of setting NAME first (repeatable)")
        ->type_name("NAME=VALUE");
}

void AddWindowOptions(CLI::App& command, WindowOptions& window, bool yesNo) {
    AddSetOption(command, window);
    command.add_flag("--save-settings", window.saveSettings,
                     "also press \"Save Settings\" after setting the controls");
    if (yesNo) {
        auto* yes = command.add_flag_callback(
            "--yes", [&window] { window.answer = CleaveAnswer::Yes; },
            "answer Yes to the cleave question");
        auto* no = command.add_flag_callback(
            "--no", [&window] { window.answer = CleaveAnswer::No; },
            "answer No to the cleave question");
        yes->excludes(no);
    }
    command.add_option("--png", window.png, "render the level to this PNG after the command");
}

void AddRenderOptions(CLI::App& command, RenderSettings& render) {
    command
        .add_option_function<std::string>(
            "--view", [&render](const std::string& view) { render.top = view == "top"; },
            "iso or top (default iso)")
        ->check(CLI::IsMember({"iso", "top"}));
    command.add_option_function<std::string>(
        "--size",
        [&render](const std::string& size) {
            int w = 0;
            int h = 0;
            char x = 0;
            std::istringstream in(size);
            if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 16 || h < 16 || w > 16384 ||
                h > 16384 || !in.eof()) {
                throw CLI::ValidationError("--size", "expects WxH between 16 and 16384");
            }
            render.width = w;
            render.height = h;
        },
        "image size WxH (default 1280x800)");
}

std::string CommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* command : app.get_subcommands({})) {
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    return names;
}

// `veltrane help [COMMAND]`: the app's help, or the command's (`help settings` includes the
// settings table).
int RunHelp(const CLI::App& app, const std::string& topic) {
    if (topic.empty()) {
        // app.help() would show the help of the command parsed last: this one.
        std::cout << app.get_formatter()->make_help(&app, app.get_name(),
                                                    CLI::AppFormatMode::Normal);
        return exitcode::kOk;
    }
    const auto found = app.get_subcommands(
        [&topic](const CLI::App* command) { return command->get_name() == topic; });
    if (found.empty()) {
        std::cout << "error: help: no command '" << topic << "'; the commands are "
                  << CommandNames(app) << std::endl;
        return exitcode::kUsage;
    }
    std::cout << found.front()->help(app.get_name());
    return exitcode::kOk;
}

void AddExportOptions(CLI::App& command, LevelOptions& level, ExportOptions& options) {
    command.add_option("LEVEL", level.level, "the level file")->required();
    command.add_option("--project", level.project, "the project folder");
    command.add_option("-o,--output", level.output, "the .glb or .gltf file to write")
        ->required()
        ->check(
            [](const std::string& path) {
                return GltfFileKindFor(path, false) ? std::string()
                                                    : "the output must end in .glb or .gltf";
            },
            "FILE.glb|FILE.gltf");
    command.add_option("--scale", options.unitsPerMetre, "level units per metre (default 1)")
        ->check(
            [](const std::string& text) {
                double value = 0.0;
                const bool number = CLI::detail::lexical_cast(text, value);
                // Every coordinate is divided by it in single precision.
                return number && IsUsableScale(value)
                           ? std::string()
                           : "expects a number from about 1.2e-38 to 3.4e38 (single "
                             "precision), got '" +
                                 text + "'";
            },
            "S");
    command.add_flag("--smooth", options.smoothNormals,
                     "smoothed vertex normals, as the bake used them");
    command.add_flag("--srgb", options.lightAsStored,
                     "vertex colours as the level stores the light, not decoded to linear");
    command.add_flag("--lights", options.lights, "the point lights and the sun, as glTF lights");
    command.add_flag("--embed", options.embedBuffer, "a .gltf carries its buffer inside");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Bakes static vertex light into levels, cleaves shadows, and renders the result."};
    app.require_subcommand(1);

    LevelOptions level;
    WindowOptions window;
    RenderSettings render;
    BakeScope scope = BakeScope::All;
    LightKind light = LightKind::Sun;
    std::filesystem::path demoFolder = "veltrane-demo";
    int demoThreads = 0;

    auto* demo = app.add_subcommand("demo", "write the example project, bake and render it");
    demo->add_option("DIR", demoFolder, "where to write the project (default veltrane-demo)");
    AddThreads(*demo, demoThreads);
    AddSetOption(*demo, window);
    AddRenderOptions(*demo, render);

    auto* info = app.add_subcommand("info", "counts and stored settings of a level");
    AddLevelOptions(*info, level);

    auto* bake = app.add_subcommand("bake", "press \"Bake All\" (or the scope's bake button)");
    AddLevelOptions(*bake, level);
    AddThreads(*bake, level.threads);
    AddWindowOptions(*bake, window, true);
    bake->add_option("--scope", scope, "all, selected or layers")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, BakeScope>{{"all", BakeScope::All},
                                             {"selected", BakeScope::Selected},
                                             {"layers", BakeScope::Layers}}));

    auto* cleave = app.add_subcommand("cleave", "press \"Cleave All Shadows\"");
    AddLevelOptions(*cleave, level);
    AddThreads(*cleave, level.threads);
    AddWindowOptions(*cleave, window, true);

    auto* settings = app.add_subcommand("settings", "show, or with --set change, the settings");
    AddLevelOptions(*settings, level);
    AddWindowOptions(*settings, window, false);
    settings->footer(SettingsHelp());

    auto* lightCommand = app.add_subcommand("light", "select or create the sun, sky or anchor");
    AddLevelOptions(*lightCommand, level);
    lightCommand->add_option("KIND", light, "sun, sky or anchor")
        ->required()
        ->transform(CLI::CheckedTransformer(std::map<std::string, LightKind>{
            {"sun", LightKind::Sun}, {"sky", LightKind::Sky}, {"anchor", LightKind::Anchor}}));

    auto* renderCommand = app.add_subcommand("render", "draw the vertex-lit level to a PNG");
    renderCommand->add_option("LEVEL", level.level, "the level file")->required();
    renderCommand->add_option("--project", level.project, "the project folder");
    renderCommand->add_option("-o,--output", level.output, "the PNG to write")->required();
    AddRenderOptions(*renderCommand, render);

    GenerateOptions generateOptions;
    auto* generate = AddGenerateCommand(app, generateOptions);

    std::string helpTopic;
    auto* help = app.add_subcommand(
        "help", "a command's options; `help settings` also explains the bake settings");
    help->add_option("COMMAND", helpTopic, "the command");

    ExportOptions exportOptions;
    auto* exportCommand =
        app.add_subcommand("export", "write the vertex-lit level as glTF 2.0 (.glb or .gltf)");
    AddExportOptions(*exportCommand, level, exportOptions);

    // The library would only say that an argument was not expected.
    if (argc > 1 && argv[1][0] != '-' &&
        app.get_subcommands(
               [&argv](const CLI::App* command) { return command->get_name() == argv[1]; })
            .empty()) {
        std::cout << "error: no command '" << argv[1] << "'; the commands are " << CommandNames(app)
                  << std::endl;
        return exitcode::kUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return exitcode::kUsage;
    }

    level.threads = ThreadsToUse(level.threads);
    demoThreads = ThreadsToUse(demoThreads);
    try {
        if (demo->parsed()) {
            return RunDemo(demoFolder, demoThreads, window.settings, render);
        }
        if (info->parsed()) {
            return RunInfo(level);
        }
        if (bake->parsed()) {
            return RunBake(level, window, scope);
        }
        if (cleave->parsed()) {
            return RunCleave(level, window);
        }
        if (settings->parsed()) {
            return RunSettings(level, window);
        }
        if (generate->parsed()) {
            return RunGenerate(generateOptions);
        }
        if (help->parsed()) {
            return RunHelp(app, helpTopic);
        }
        if (lightCommand->parsed()) {
            return RunLight(level, light);
        }
        if (exportCommand->parsed()) {
            return RunExport(level, exportOptions);
        }
        return RunRender(level, render);
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
        return exitcode::kFileError;
    }
}
