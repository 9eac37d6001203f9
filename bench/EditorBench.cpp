// veltrane-editor-bench: how the editor's view keeps up, under a virtual X server with software
// OpenGL: frames per second while orbiting the demo level and generated levels, and how often
// the window came alive during a whole bake and a cleave of a generated level.
//
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/veltrane-editor-bench [--frames N]
//       [--no-bake]
#include "editor/CommandProgress.h"
#include "editor/EditorApp.h"
#include "editor/LevelView.h"
#include "editor/MainWindow.h"
#include "refhost/LevelFile.h"
#include "tests/support/ScratchFolder.h"
#include "tools/demo/DemoProject.h"
#include "tools/levelgen/LevelGen.h"
#include "ui/VeltraneControls.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Options {
    int frames = 120;
    bool bake = true;
};

void Settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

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
    for (int i = 0; i < 3; ++i) {
        view.repaint();
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames; ++i) {
        view.Camera().Orbit(3.0f, 0.0f); // a full turn every 260 frames
        view.repaint();
        QApplication::processEvents();
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const auto& mesh = view.Mesh();
    std::printf("%-14s %7zu sectors %8zu triangles  open+build %6.2f s  %6.1f frames/s  "
                "(%dx%d)\n",
                name, window.Document().Level().sectors.size(),
                (mesh.opaque.size() + mesh.translucent.size()) / 3, loadSeconds, frames / seconds,
                view.width(), view.height());
}

void MeasureCommand(const std::filesystem::path& level, int button, const char* label) {
    editor::MainWindow window(editor::MainWindow::Mode::Scripted, editor::DefaultPluginPath());
    window.resize(1280, 800);
    window.show();
    if (!window.OpenLevel(level)) {
        return;
    }
    Settle();
    window.InvokePlugin();
    Settle();
    auto* press = qobject_cast<QPushButton*>(window.ToolWindow()->WidgetFor(button));
    const std::uint64_t framesBefore = window.View().FrameCount();
    QElapsedTimer clock;
    clock.start();
    press->click();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("%-20s %7.1f s  event loop ran %5d times, longest wait %5lld ms, %llu frames\n",
                label, seconds, window.LastCommandPumps(),
                static_cast<long long>(window.LastCommandLongestGapMs()),
                static_cast<unsigned long long>(window.View().FrameCount() - framesBefore));
}

// A generated level whose sun is set to cleave, so that "Cleave All Shadows" has work.
std::filesystem::path Generated(const ScratchFolder& scratch, int sectors) {
    const std::filesystem::path path =
        scratch.Path() / ("rooms-" + std::to_string(sectors) + ".level.json");
    RefLevel level = GenerateLevel(ProfileParams(LevelProfile::Rooms, sectors, 1)).Take();
    for (RefLight& light : level.lights) {
        if (light.flags & 0x2u) {
            light.flags |= 0x40u;
        }
    }
    SaveLevelFile(level, path);
    return path;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            options.frames = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--no-bake") == 0) {
            options.bake = false;
        } else {
            std::fprintf(stderr, "usage: veltrane-editor-bench [--frames N] [--no-bake]\n");
            return 2;
        }
    }
    editor::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    ScratchFolder scratch;
    std::string error;
    if (!WriteDemoProject(scratch.Path() / "demo", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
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
