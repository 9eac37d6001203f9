// veltrane-editor-bench: how the editor keeps up, under a virtual X server with software OpenGL:
// frames per second while orbiting the demo level and generated levels, the window during a
// whole bake and a cleave of a generated level, and (--bake-only) the editor's "Bake All" against
// `veltrane bake` on the same generated levels, alternating, best of two, and (--auto-bake) the
// time from letting go of a dragged light to its baked light on screen, with Auto bake on, on the
// demo and on a generated level of 3,600 rooms baked once before (where Auto bake relights).
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/veltrane-editor-bench [--frames N]
//       [--no-bake | --bake-only | --auto-bake]
#include "applib/demo/DemoProject.h"
#include "applib/levelgen/LevelGen.h"
#include "apps/editor/AutoBake.h"
#include "apps/editor/CommandRunner.h"
#include "apps/editor/EditorApp.h"
#include "apps/editor/LevelView.h"
#include "apps/editor/MainWindow.h"
#include "host/HostRecords.h"
#include "refhost/levelfile/LevelFile.h"
#include "tests/support/ScratchFolder.h"
#include "ui/VeltraneControls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

// The choices made on the command line. When both are given, bakeOnly wins over autoBake because
// main tests it first, and bake matters only when neither is set.
struct Options {
    int frames = 120;
    bool bake = true;
    bool bakeOnly = false;
    bool autoBake = false;
};

// Lets the window catch up before something is measured or clicked. Handling one event can post
// others, such as a layout that leads to a paint, so pending events are taken in five passes of
// about 20 ms at most; a pass ends sooner when nothing is left.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Opens the level in a window of its own and reports two separate figures: the time to open it and
// the rate of frames while the camera turns. A level that cannot be opened prints a line and
// leaves the other measurements to go on.
void MeasureOrbit(const char* name, const std::filesystem::path& level, int frames) {
    editor::MainWindow window(editor::MainWindow::Mode::Scripted, editor::DefaultPluginPath());
    window.resize(1280, 800);
    window.show();
    QElapsedTimer load;
    load.start();
    QString error;
    if (!window.OpenLevel(level, &error)) {
        std::printf("%-14s cannot open: %s\n", name, error.toStdString().c_str());
        return;
    }
    const double loadSeconds = static_cast<double>(load.elapsed()) / 1000.0;
    Settle();
    editor::LevelView& view = window.View();
    // Three frames are drawn before the clock starts, so that one-off work of the first frames
    // does not lower the rate.
    for (int i = 0; i < 3; ++i) {
        view.repaint();
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames; ++i) {
        view.Camera().Orbit(3.0f, 0.0f); // a full turn every 260 frames
        // repaint() asks for the drawing at once, whereas several update() calls could merge into
        // one paint and the loop would then count frames that were not drawn.
        view.repaint();
        QApplication::processEvents();
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const auto& mesh = view.Mesh();
    // Both mesh lists hold three entries per triangle, so 300 opaque and 60 translucent entries
    // print as 120 triangles.
    std::printf("%-14s %7zu sectors %8zu triangles  open+build %6.2f s  %6.1f frames/s  "
                "(%dx%d)\n",
                name, window.Document().Level().sectors.size(),
                (mesh.opaque.size() + mesh.translucent.size()) / 3, loadSeconds, frames / seconds,
                view.width(), view.height());
}

// What one click on a tool window button cost: the clock around the click, the command runner's
// own figures and the time the plug-in reported.
struct CommandRun {
    double seconds = 0;         // from the click to the command's end, the view rebuilt
    std::optional<double> bake; // the plug-in's own "Finished light bake in" figure
    std::int64_t longestWaitMs = 0;
    double firstLightSeconds = -1; // from the click
};

// The plug-in's timing line, the same in every host.
std::optional<double> BakeSeconds(const QString& text) {
    // Compiled once and kept, since this runs on every message and every output line. The number
    // may carry an exponent, so both "12.5" and "1.25e+01" are read as 12.5.
    static const QRegularExpression pattern(R"(Finished light bake in ([0-9.e+-]+) seconds\.)");
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1).toDouble();
}

// Presses one button of the plug-in's tool window in a new editor window and collects the figures.
// The new window matters: no messages from an earlier run's window can be mistaken for this one's.
// Empty only when the level cannot be opened.
std::optional<CommandRun> RunInEditor(const std::filesystem::path& level, int button) {
    editor::MainWindow window(editor::MainWindow::Mode::Scripted, editor::DefaultPluginPath());
    window.resize(1280, 800);
    window.show();
    if (!window.OpenLevel(level)) {
        return std::nullopt;
    }
    Settle();
    // The tool window has to exist before its button can be looked up, so the plug-in is invoked
    // and given time to show it.
    window.InvokePlugin();
    Settle();
    auto* press = qobject_cast<QPushButton*>(window.ToolWindow()->WidgetFor(button));
    QElapsedTimer clock;
    clock.start();
    // Everything below is read straight after this call, so the measurement relies on the command
    // running to its end inside the click.
    press->click();
    CommandRun run;
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    run.longestWaitMs = window.Runner().LastCommand().longestWaitMs;
    run.firstLightSeconds = window.Runner().LastCommand().firstLightSeconds;
    // A later timing line replaces an earlier one, so the last bake counts. Without such a line
    // the field stays empty, which CompareBakes takes as a bake that did not finish.
    for (const HostMessageEntry& message : window.Document().Host().Messages()) {
        if (auto seconds = BakeSeconds(QString::fromStdU16String(message.text))) {
            run.bake = seconds;
        }
    }
    return run;
}

// Bakes the level with the command line tool in a process of its own and returns the time the
// plug-in printed there, not the life of the process, so start-up and file reading do not count
// against it. Empty when the tool fails or prints no timing line.
std::optional<double> BakeByCli(const std::filesystem::path& level) {
    QProcess cli;
    const std::filesystem::path out = level.parent_path() / "cli-out.level.json";
    cli.start(VELTRANE_CLI_PATH, {"bake", QString::fromStdString(level.string()), "-o",
                                  QString::fromStdString(out.string())});
    // -1 waits without a limit; Qt's default of 30 seconds would cut off a long bake.
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0) {
        std::fprintf(stderr, "veltrane bake failed: %s\n",
                     cli.readAllStandardOutput().toStdString().c_str());
        return std::nullopt;
    }
    std::optional<double> seconds;
    for (const QString& line : QString::fromUtf8(cli.readAllStandardOutput()).split('\n')) {
        if (auto s = BakeSeconds(line)) {
            seconds = s;
        }
    }
    // Only the printed time is wanted, so the baked copy is deleted and the next round writes a
    // new one.
    std::filesystem::remove(out);
    return seconds;
}

// Prints the whole time from click to finished command, so it also suits a cleave, for which no
// bake time is needed.
void MeasureCommand(const std::filesystem::path& level, int button, const char* label) {
    const std::optional<CommandRun> run = RunInEditor(level, button);
    if (!run) {
        return;
    }
    std::printf("%-20s %7.1f s  longest wait of the event loop %5lld ms\n", label, run->seconds,
                static_cast<long long>(run->longestWaitMs));
}

// The editor's "Bake All" and `veltrane bake`, alternating, best of two, by the plug-in's own
// clock in both; the last lines say how the editor compares.
int CompareBakes(const std::filesystem::path& folder) {
    // Both times start at 1e300 so that the first real time replaces them. The best run is kept
    // whole, because the last line prints its time to first light next to its own total.
    struct Level {
        const char* name;
        int sectors;
        std::filesystem::path path;
        double editor = 1e300;
        double cli = 1e300;
        CommandRun best;
    };
    Level levels[] = {{"rooms-400", 400, {}, 1e300, 1e300, {}},
                      {"rooms-3600", 3600, {}, 1e300, 1e300, {}}};
    std::int64_t longestWait = 0;
    for (Level& level : levels) {
        // Each level has its own folder, as the command line bake writes its output under a fixed
        // name beside the input.
        level.path = folder / level.name / (std::string(level.name) + ".level.json");
        QProcess generate;
        generate.start(VELTRANE_CLI_PATH,
                       {"generate", "-o", QString::fromStdString(level.path.string()), "--profile",
                        "rooms", "--sectors", QString::number(level.sectors), "--seed", "1"});
        if (!generate.waitForFinished(-1) || generate.exitCode() != 0) {
            std::fprintf(stderr, "cannot generate %s\n", level.name);
            return 1;
        }
        // Taking turns spreads a slow spell of the machine over both sides instead of charging it
        // to one.
        for (int round = 0; round < 2; ++round) {
            const std::optional<CommandRun> inEditor = RunInEditor(level.path, IDC_BAKE_ALL);
            const std::optional<double> byCli = BakeByCli(level.path);
            // A missing time would leave 1e300 in the ratio, so the comparison stops here instead.
            if (!inEditor || !inEditor->bake || !byCli) {
                std::fprintf(stderr, "a bake of %s did not finish\n", level.name);
                return 1;
            }
            std::printf("%-10s round %d: in the editor %6.2f s (click to view %6.2f s, first "
                        "light %5.2f s, longest wait %lld ms), by veltrane %6.2f s\n",
                        level.name, round + 1, *inEditor->bake, inEditor->seconds,
                        inEditor->firstLightSeconds,
                        static_cast<long long>(inEditor->longestWaitMs), *byCli);
            // Output to a pipe or file is buffered, and a round can take long; flushing shows each
            // result as it comes.
            std::fflush(stdout);
            // The two minima are taken separately and may come from different rounds: 12.0 and
            // 11.5 s in the editor against 11.6 and 11.8 s by the tool compare as 11.5 / 11.6,
            // printed as 0.99.
            if (*inEditor->bake < level.editor) {
                level.editor = *inEditor->bake;
                level.best = *inEditor;
            }
            level.cli = std::min(level.cli, *byCli);
            // The reported wait is the worst of both rounds on the large level, not that of the
            // best round.
            if (level.sectors == 3600) {
                longestWait = std::max(longestWait, inEditor->longestWaitMs);
            }
        }
    }
    for (const Level& level : levels) {
        std::printf("bake in the editor / bake by veltrane (%s): %.2f\n", level.name,
                    level.editor / level.cli);
    }
    std::printf("longest wait of the event loop during a bake (ms): %lld\n",
                static_cast<long long>(longestWait));
    std::printf("first light on screen (rooms-3600): %.1f s of a %.1f s bake\n",
                levels[1].best.firstLightSeconds, levels[1].best.seconds);
    return 0;
}

// Delivers one left-button event directly to the widget, whose handler has run by the time this
// returns. Qt expects a move to name no button as its cause, and the held buttons to be those
// after the event, so a release is sent with none held.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Drags a light back and forth with Auto bake on and times each release to the first frame that
// shows the finished bake; returns the median of four drags. A generated level is baked once
// first and its light's room framed, as a lighting artist works; the demo is not.
std::optional<double> MeasureAutoBake(const char* name, const std::filesystem::path& level,
                                      bool generated) {
    editor::MainWindow window(editor::MainWindow::Mode::Scripted, editor::DefaultPluginPath());
    window.resize(1280, 800);
    window.show();
    if (!window.OpenLevel(level)) {
        return std::nullopt;
    }
    Settle();
    window.InvokePlugin(); // the tool window is up, as it is while someone lights a level
    Settle();
    // The demo drags its first light; for a generated level this is replaced below.
    std::size_t index = 0;
    editor::LevelView& view = window.View();
    if (generated) {
        // This bake comes before Auto bake is switched on, so it is neither timed nor mixed up
        // with the bakes that the drags start.
        qobject_cast<QPushButton*>(window.ToolWindow()->WidgetFor(IDC_BAKE_ALL))->click();
        Settle();
        const std::vector<RefLight>& lights = window.Document().Level().lights;
        // The search starts in the middle of the list and only moves forward: with 9 lights it
        // begins at index 4 and gives up after index 8. Lights with one of the flags below are
        // passed over.
        index = lights.size() / 2;
        constexpr std::uint32_t kNotPoint =
            kHostLight_Sun | kHostLight_Sky | kHostLight_Anchor | kHostLight_Ambient;
        while (index < lights.size() && (lights[index].flags & kNotPoint) != 0) {
            ++index; // a point light
        }
        if (index == lights.size()) {
            return std::nullopt;
        }
        const Vec3d p = lights[index].position;
        const int sector = window.Document().Host().FindSectorAtPoint(p.x, p.y, p.z);
        // Selected, its marker is drawn over the walls between it and the camera.
        window.Document().SelectLight(static_cast<int>(index));
        // The drags work on screen positions, so the light's room is brought into view before the
        // light is projected.
        view.FrameSectors({sector});
        Settle();
    }
    window.AutoBaker().SetOn(true);
    bool ended = false;
    std::uint64_t framesAtEnd = 0;
    // Only a completed bake sets the flag; one that ends without completing clears it, and the
    // wait below goes on. The frame count at that moment separates frames drawn before the end
    // from those that can show the result.
    QObject::connect(&window.AutoBaker(), &editor::AutoBake::ended, [&](bool completed) {
        ended = completed;
        framesAtEnd = view.FrameCount();
    });
    std::vector<double> times;
    for (int drag = 0; drag < 4; ++drag) {
        // A copy, not a reference: the position from before the drag is compared with the
        // document's after the release.
        const RefLight light = window.Document().Level().lights[index];
        const QVector3D at(static_cast<float>(light.position.x),
                           static_cast<float>(light.position.y),
                           static_cast<float>(light.position.z));
        const QPoint from = view.Project(at).toPoint();
        // Even drags move the light 0.6 along x and odd ones move it back, so four drags keep it
        // near its place and do not walk it out of the room. The positions are projected anew each
        // time because the light has moved.
        const QPoint to =
            view.Project(at + QVector3D(drag % 2 == 0 ? 0.6f : -0.6f, 0, 0)).toPoint();
        SendMouse(&view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The pointer travels in quarters, as a hand would move it: from x = 100 to 140 it passes
        // 110, 120 and 130, and the last step lands exactly on the target.
        for (int step = 1; step <= 4; ++step) {
            SendMouse(&view, QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton);
            Settle();
        }
        // Cleared after the moves and just before the release, so a bake that ended during the
        // drag cannot pass for the one being timed.
        ended = false;
        QElapsedTimer clock;
        clock.start();
        SendMouse(&view, QEvent::MouseButtonRelease, to, Qt::NoButton);
        // If the press missed the light, there may be no bake to wait for, and the loop below
        // would run to its limit.
        if (window.Document().Level().lights[index].position.x == light.position.x) {
            std::fprintf(stderr, "%s: the drag did not move the light\n", name);
            return std::nullopt;
        }
        // The bake must have completed and a newer frame must have been drawn: if the count stood
        // at 57 when the bake ended, the wait is over at 58.
        while (!ended || view.FrameCount() <= framesAtEnd) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // Ten minutes, in milliseconds, so a bake that does not complete cannot hang the
            // bench.
            if (clock.elapsed() > 600000) {
                std::fprintf(stderr, "the bake did not end\n");
                return std::nullopt;
            }
        }
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        std::optional<double> bake;
        // Messages of earlier bakes may still be in the list; the last match is the newest.
        // Without one, -1.00 is printed as the bake's time.
        for (const HostMessageEntry& message : window.Document().Host().Messages()) {
            if (auto s = BakeSeconds(QString::fromStdU16String(message.text))) {
                bake = s;
            }
        }
        std::printf("%s, drag %d: release to baked light on screen %6.2f s (the bake itself "
                    "%6.2f s)\n",
                    name, drag + 1, seconds, bake.value_or(-1.0));
        std::fflush(stdout);
        times.push_back(seconds);
    }
    // With four values the median is the mean of the middle two: 1.0, 1.2, 1.4 and 5.0 give 1.3,
    // so one slow drag does not set the result.
    std::sort(times.begin(), times.end());
    return 0.5 * (times[1] + times[2]);
}

// Prepares the demo and a large generated level, then measures each in its own window. The result
// is the exit code of the program.
int MeasureAutoBakes(const std::filesystem::path& folder) {
    std::string error;
    if (!WriteDemoProject(folder / "demo", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path rooms = folder / "rooms-3600" / "rooms-3600.level.json";
    QProcess generate;
    generate.start(VELTRANE_CLI_PATH, {"generate", "-o", QString::fromStdString(rooms.string()),
                                       "--profile", "rooms", "--sectors", "3600", "--seed", "1"});
    if (!generate.waitForFinished(-1) || generate.exitCode() != 0) {
        std::fprintf(stderr, "cannot generate rooms-3600\n");
        return 1;
    }
    const std::optional<double> demo =
        MeasureAutoBake("demo", folder / "demo" / "demo.level.json", false);
    const std::optional<double> large = MeasureAutoBake("rooms-3600", rooms, true);
    // Checked only after both measurements, so the large level's drags are still printed when the
    // demo fails.
    if (!demo || !large) {
        return 1;
    }
    std::printf("drag release to baked light on screen (demo, Auto bake), median of 4: %.2f s\n",
                *demo);
    std::printf("drag released to light on screen (rooms-3600): %.2f s\n", *large);
    return 0;
}

// A generated level whose sun is set to cleave, so that "Cleave All Shadows" has work.
std::filesystem::path Generated(const ScratchFolder& scratch, int sectors) {
    const std::filesystem::path path =
        scratch.Path() / ("rooms-" + std::to_string(sectors) + ".level.json");
    RefLevel level = GenerateLevel(ProfileParams(LevelProfile::Rooms, sectors, 1)).Take();
    for (RefLight& light : level.lights) {
        if (light.flags & kHostLight_Sun) {
            // The flag is added to those the sun already has, and the other lights stay as
            // generated.
            light.flags |= kHostLight_Cleave;
        }
    }
    SaveLevelFile(level, path);
    return path;
}

} // namespace

// Runs one of three benches: the bake comparison, the Auto bake timing or, by default, orbiting
// followed by the long commands. The exit code is 2 for an argument it does not know and 1 when a
// level cannot be prepared or one of the first two benches fails.
int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        // A --frames at the very end has no number after it and falls through to the usage text. A
        // value that is no number reads as 0 and is raised to 1, so the loop draws at least one
        // frame.
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            options.frames = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--no-bake") == 0) {
            options.bake = false;
        } else if (std::strcmp(argv[i], "--bake-only") == 0) {
            options.bakeOnly = true;
        } else if (std::strcmp(argv[i], "--auto-bake") == 0) {
            options.autoBake = true;
        } else {
            std::fprintf(stderr,
                         "usage: veltrane-editor-bench [--frames N] [--no-bake | --bake-only | "
                         "--auto-bake]\n");
            return 2;
        }
    }
    // The default format applies only to OpenGL surfaces created after it is set, so it comes
    // before the application and its windows.
    editor::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    ScratchFolder scratch;
    // Auto bake is remembered between runs: the bench's own choice must not stay.
    QStandardPaths::setTestModeEnabled(true);
    if (options.bakeOnly) {
        return CompareBakes(scratch.Path());
    }
    if (options.autoBake) {
        return MeasureAutoBakes(scratch.Path());
    }
    std::string error;
    if (!WriteDemoProject(scratch.Path() / "demo", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Both levels are written before the first measurement, which keeps their generation out of
    // the times.
    const auto rooms3600 = Generated(scratch, 3600);
    const auto rooms10000 = Generated(scratch, 10000);

    std::printf("orbiting, %d frames each, software OpenGL\n", options.frames);
    MeasureOrbit("demo", scratch.Path() / "demo" / "demo.level.json", options.frames);
    MeasureOrbit("rooms-3600", rooms3600, options.frames);
    MeasureOrbit("rooms-10000", rooms10000, options.frames);
    if (options.bake) {
        std::printf("\nthe window during long commands on rooms-3600 (default settings)\n");
        MeasureCommand(rooms3600, IDC_CLEAVE_ALL, "Cleave All Shadows");
        MeasureCommand(rooms3600, IDC_BAKE_ALL, "Bake All");
    }
    return 0;
}
