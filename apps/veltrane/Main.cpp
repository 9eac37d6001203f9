// veltrane: bakes, cleaves, shows and renders levels with the plug-in, in the reference host.
#include "apps/veltrane/Commands.h"
#include "apps/veltrane/ErrorLine.h"
#include "apps/veltrane/GenerateCommand.h"
#include "apps/veltrane/NumberOptions.h"
#include "apps/veltrane/SettingsGuide.h"
#include "platform/compute/KernelProgram.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

namespace {

// Shared by `info`, `bake`, `cleave`, `settings` and `light`; `render` and `export` register their
// own LEVEL and -o because their output is required. CLI11 writes each parsed value through the
// reference to `options`, so that object must stay in place until parsing has ended.
void AddLevelOptions(CLI::App& command, LevelOptions& options) {
    command.add_option("LEVEL", options.level, "the level file (*.level.json)")->required();
    command.add_option("--project", options.project,
                       "the project folder (default: the level file's folder)");
    command.add_option("-o,--output", options.output,
                       "where to save the level (default: over the level, atomically)");
}

// AddWholeNumberOption casts the accepted number to the target's type, here int, and this bound
// keeps the cast in range. With a 32-bit int, 2147483647 is accepted and 2147483648 is a usage
// error.
constexpr std::uint64_t kMaxThreadsOption = std::numeric_limits<int>::max();

void AddThreads(CLI::App& command, int& threads) {
    AddWholeNumberOption(command, "--threads", threads, 0, kMaxThreadsOption,
                         "worker threads of the compute device (default 0: all cores)");
}

// More threads than the machine runs at once would only wait; the result is the same with
// fewer, so the count is lowered with a note rather than refused.
int ThreadsToUse(int requested) {
    const int most = vc::MaxWorkerThreads();
    // Zero is not above `most`, so it passes through unchanged and keeps its meaning of all cores.
    // With `most` at 16, a request for 64 gives 16 and a request for 8 stays 8.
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
                    // The first '=' is the one that splits, so `A=b=c` gives the name `A` and the
                    // value `b=c`, and `A=` gives an empty value. A missing '=' or an empty name,
                    // as in `=5`, is a usage error. Whether the setting exists is not checked
                    // here.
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

// `yesNo` is false for `settings`, so there --yes and --no are unknown options and `window.answer`
// keeps its default.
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
        // Both flags write the same field. Excluding one with the other makes giving both a usage
        // error, instead of letting one silently win.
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
            // `640x480` reads as 640, 'x' and 480 and reaches the end of the text. `640x480px`
            // leaves "px" unread, so eof() is false and the size is refused; a number too large
            // for int makes the extraction itself fail. The fields are assigned after the whole
            // test, so a refused size changes neither of them.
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
    // The empty filter selects every registered command. get_subcommands() without an argument
    // would return just the commands parsed in this run.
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
    // Searches the registered commands, not the parsed ones, so any command can be asked about,
    // including `help` itself.
    const auto found = app.get_subcommands(
        [&topic](const CLI::App* command) { return command->get_name() == topic; });
    if (found.empty()) {
        ErrorLine() << "help: no command '" << topic << "'; the commands are " << CommandNames(app)
                    << std::endl;
        return exitcode::kUsage;
    }
    std::cout << found.front()->help(app.get_name());
    return exitcode::kOk;
}

void AddExportOptions(CLI::App& command, LevelOptions& level, ExportOptions& options) {
    // -o is required here, unlike in AddLevelOptions: the result is a file of another format, so
    // saving over the level cannot be the default.
    command.add_option("LEVEL", level.level, "the level file")->required();
    command.add_option("--project", level.project, "the project folder");
    command.add_option("-o,--output", level.output, "the .glb or .gltf file to write")
        ->required()
        ->check(
            [](const std::string& path) {
                // CLI11 takes an empty string from a check as acceptance and any other string as
                // the error to show.
                return GltfFileKindFor(path, false) ? std::string()
                                                    : "the output must end in .glb or .gltf";
            },
            "FILE.glb|FILE.gltf");
    command.add_option("--scale", options.unitsPerMetre, "level units per metre (default 1)")
        ->check(
            [](const std::string& text) {
                double value = 0.0;
                // Reading the text as a double lets a number such as 1e-40, below the normal
                // single-precision range, still be parsed and then judged by IsUsableScale.
                // `value` is looked at only when the text was a number.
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

// Every command's options and the command the arguments chose.
struct CommandLine {
    // The options keep references to these fields, so this object must outlive parsing and must
    // not move once the commands are added. Several commands fill the same `level`, `window` and
    // `render`; that works because main lets exactly one command run.
    LevelOptions level;
    WindowOptions window;
    RenderSettings render;
    BakeScope scope = BakeScope::All;
    LightKind light = LightKind::Sun;
    std::filesystem::path demoFolder = "veltrane-demo";
    // `demo` takes a folder instead of a level, so its thread count is kept apart from
    // `level.threads`.
    int demoThreads = 0;
    GenerateOptions generate;
    ExportOptions exportOptions;
    std::string helpTopic;

    // AddPluginCommands and AddFileCommands fill these pointers, and RunChosenCommand dereferences
    // them without a test, so both must have run first. The CLI::App owns the commands they point
    // to.
    CLI::App* demoCommand = nullptr;
    CLI::App* infoCommand = nullptr;
    CLI::App* bakeCommand = nullptr;
    CLI::App* cleaveCommand = nullptr;
    CLI::App* settingsCommand = nullptr;
    CLI::App* lightCommand = nullptr;
    CLI::App* renderCommand = nullptr;
    CLI::App* generateCommand = nullptr;
    CLI::App* helpCommand = nullptr;
    CLI::App* exportCommand = nullptr;
};

// The commands that bake, cleave or change the level through the plug-in's tool window.
void AddPluginCommands(CLI::App& app, CommandLine& c) {
    c.demoCommand = app.add_subcommand("demo", "write the example project, bake and render it");
    c.demoCommand->add_option("DIR", c.demoFolder,
                              "where to write the project (default veltrane-demo)");
    AddThreads(*c.demoCommand, c.demoThreads);
    AddSetOption(*c.demoCommand, c.window);
    AddRenderOptions(*c.demoCommand, c.render);

    c.infoCommand = app.add_subcommand("info", "counts and stored settings of a level");
    AddLevelOptions(*c.infoCommand, c.level);

    c.bakeCommand = app.add_subcommand("bake", "press \"Bake All\" (or the scope's bake button)");
    AddLevelOptions(*c.bakeCommand, c.level);
    AddThreads(*c.bakeCommand, c.level.threads);
    AddWindowOptions(*c.bakeCommand, c.window, true);
    // The transformer replaces the word with its enum value before it is stored in `c.scope`. A
    // word outside the map, such as `sectors`, is a usage error, and without the option the scope
    // stays All.
    c.bakeCommand->add_option("--scope", c.scope, "all, selected or layers")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, BakeScope>{{"all", BakeScope::All},
                                             {"selected", BakeScope::Selected},
                                             {"layers", BakeScope::Layers}}));

    c.cleaveCommand = app.add_subcommand("cleave", "press \"Cleave All Shadows\"");
    AddLevelOptions(*c.cleaveCommand, c.level);
    AddThreads(*c.cleaveCommand, c.level.threads);
    AddWindowOptions(*c.cleaveCommand, c.window, true);

    c.settingsCommand = app.add_subcommand("settings", "show, or with --set change, the settings");
    AddLevelOptions(*c.settingsCommand, c.level);
    AddWindowOptions(*c.settingsCommand, c.window, false);
    // As a footer the table becomes part of the command's own help text, so `settings --help` and
    // `help settings` both print it.
    c.settingsCommand->footer(SettingsHelp());

    c.lightCommand = app.add_subcommand("light", "select or create the sun, sky or anchor");
    AddLevelOptions(*c.lightCommand, c.level);
    // KIND is required, so the initial Sun in CommandLine never stands in for a missing argument.
    c.lightCommand->add_option("KIND", c.light, "sun, sky or anchor")
        ->required()
        ->transform(CLI::CheckedTransformer(std::map<std::string, LightKind>{
            {"sun", LightKind::Sun}, {"sky", LightKind::Sky}, {"anchor", LightKind::Anchor}}));
}

// The commands that read a level or write files of their own, and help.
void AddFileCommands(CLI::App& app, CommandLine& c) {
    c.renderCommand = app.add_subcommand("render", "draw the vertex-lit level to a PNG");
    c.renderCommand->add_option("LEVEL", c.level.level, "the level file")->required();
    c.renderCommand->add_option("--project", c.level.project, "the project folder");
    c.renderCommand->add_option("-o,--output", c.level.output, "the PNG to write")->required();
    AddRenderOptions(*c.renderCommand, c.render);

    c.generateCommand = AddGenerateCommand(app, c.generate);

    c.helpCommand = app.add_subcommand(
        "help", "a command's options; `help settings` also explains the bake settings");
    c.helpCommand->add_option("COMMAND", c.helpTopic, "the command");

    c.exportCommand =
        app.add_subcommand("export", "write the vertex-lit level as glTF 2.0 (.glb or .gltf)");
    AddExportOptions(*c.exportCommand, c.level, c.exportOptions);
}

// The exit status when the arguments already decide it (usage faults, --help), else nothing.
std::optional<int> ParseArguments(CLI::App& app, int argc, char** argv) {
    // The library would only say that an argument was not expected.
    if (argc > 1 && argv[1][0] != '-' &&
        app.get_subcommands(
               [&argv](const CLI::App* command) { return command->get_name() == argv[1]; })
            .empty()) {
        // A first argument that begins with '-' skips this test and goes to the parser, which
        // keeps --help and --version working. With no argument at all the parser reports the
        // missing command itself.
        ErrorLine() << "no command '" << argv[1] << "'; the commands are " << CommandNames(app)
                    << std::endl;
        return exitcode::kUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // CLI::Success derives from CLI::ParseError, so it has to be caught first. It is what
        // --help and --version throw; exit() prints their text and returns 0.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // exit() prints the message. Its return value, a library code that differs by kind of
        // error, is dropped so that every parse error ends with the same kUsage.
        app.exit(e);
        return exitcode::kUsage;
    }
    return std::nullopt;
}

int RunChosenCommand(const CLI::App& app, CommandLine& c) {
    if (c.demoCommand->parsed()) {
        return RunDemo(c.demoFolder, c.demoThreads, c.window.settings, c.render);
    }
    if (c.infoCommand->parsed()) {
        return RunInfo(c.level);
    }
    if (c.bakeCommand->parsed()) {
        return RunBake(c.level, c.window, c.scope);
    }
    if (c.cleaveCommand->parsed()) {
        return RunCleave(c.level, c.window);
    }
    if (c.settingsCommand->parsed()) {
        return RunSettings(c.level, c.window);
    }
    if (c.generateCommand->parsed()) {
        return RunGenerate(c.generate);
    }
    if (c.helpCommand->parsed()) {
        return RunHelp(app, c.helpTopic);
    }
    if (c.lightCommand->parsed()) {
        return RunLight(c.level, c.light);
    }
    if (c.exportCommand->parsed()) {
        return RunExport(c.level, c.exportOptions);
    }
    // `render` needs no test: exactly one command was parsed and the others are ruled out above. A
    // new command must be tested before this line, or it would run as a render.
    return RunRender(c.level, c.render);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Bakes static vertex light into levels, cleaves shadows, and renders the result."};
    // Exactly one command is required, which RunChosenCommand relies on for its last case.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("veltrane ") + VELTRANE_VERSION);

    CommandLine commands;
    // The commands must exist before ParseArguments, which looks up the first argument among them.
    AddPluginCommands(app, commands);
    AddFileCommands(app, commands);
    // The test asks whether there is a status, not whether it is nonzero: the 0 from --help also
    // ends the program here.
    if (const std::optional<int> status = ParseArguments(app, argc, argv)) {
        return *status;
    }

    // The counts hold the user's request only after parsing, and they must be lowered before a
    // command reads them.
    commands.level.threads = ThreadsToUse(commands.level.threads);
    commands.demoThreads = ThreadsToUse(commands.demoThreads);
    try {
        // An exception that leaves a command, for instance one from the filesystem library,
        // becomes an error line and kFileError instead of terminating the process.
        return RunChosenCommand(app, commands);
    } catch (const std::exception& e) {
        ErrorLine() << e.what() << std::endl;
        return exitcode::kFileError;
    }
}
