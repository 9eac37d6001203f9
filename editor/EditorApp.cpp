/*
 * Reads the editor's command line and runs either an interactive window or one scripted
 * screenshot. RunEditor refuses bad combinations of options before any window exists, then enters
 * TakeScreenshot or the Qt event loop. The scripted path works the real window by triggering its
 * action and clicking its buttons, so the order matters: open the level, show the tool window,
 * bake, write the picture. Its outcome comes back as the exit code.
 */
#include "editor/EditorApp.h"

#include "editor/LevelView.h"
#include "editor/MainWindow.h"
#include "platform/dialog/MessageBox.h"
#include "ui/VeltraneControls.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPushButton>
#include <QSurfaceFormat>
#include <iostream>

namespace editor {
namespace {

void PrintMessage(int level, const QString& text) {
    const char* prefix = level == kHostMessage_Error     ? "error: "
                         : level == kHostMessage_Warning ? "warning: "
                                                         : "info: ";
    std::cout << prefix << text.toStdString() << std::endl;
}

// Lets queued work (repaints, the tool window appearing) happen.
void Settle() {
    // Handling one event may queue others, hence several rounds. A round ends when nothing is
    // pending or after about 50 ms, so an idle window settles quickly.
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

bool WritePicture(MainWindow& window, const QString& file, bool toolWindow) {
    window.View().repaint();
    if (!window.Screenshot(toolWindow).save(file, "PNG")) {
        std::cout << "error: " << file.toStdString() << ": cannot write the picture" << std::endl;
        return false;
    }
    return true;
}

// The passes whose light --after-pass can show, in the bake's order.
bool IsPassName(const QString& name) {
    static const QStringList names = {"sun",     "lights",  "sky",     "bounce1",
                                      "bounce2", "bounce3", "bounce4", "bounce5"};
    return names.contains(name);
}

int TakeScreenshot(const QString& file, const QString& level, bool toolWindow, bool bake,
                   const QString& afterPass) {
    MainWindow window(MainWindow::Mode::Scripted, DefaultPluginPath());
    // Connected before the level is opened, so that messages posted while it loads are printed
    // too.
    QObject::connect(&window.Document(), &EditorDocument::messagePosted, &PrintMessage);
    window.show();
    QString error;
    if (!window.OpenLevel(level.toStdString(), &error)) {
        std::cout << "error: " << error.toStdString() << std::endl;
        return exitcode::kFileError;
    }
    Settle();
    // Drops whatever was logged while opening, so the exit code at the end reflects only boxes
    // raised from here on.
    dlg::ClearMessageBoxLog();
    // A bake needs the tool window even when the picture leaves it out, because the button to
    // press is in it.
    if (toolWindow || bake) {
        window.Action("veltrane")->trigger();
        Settle();
        if (window.ToolWindow() == nullptr || !window.ToolWindow()->isVisible()) {
            std::cout << "error: the plug-in showed no tool window" << std::endl;
            return exitcode::kFileError;
        }
        // Half the window's width centres the level in the space left over: a tool window 400 wide
        // pans the view by -200.
        if (toolWindow) {
            // The tool window stands over the view's right side: the level moves left, clear of
            // it.
            window.View().Camera().Pan(-0.5f * static_cast<float>(window.ToolWindow()->width()),
                                       0.0f, window.View().height());
            window.View().Camera().Zoom(-1.0f);
        }
    }
    if (bake) {
        // The cast gives null both for a missing widget and for one that is not a push button.
        auto* button = qobject_cast<QPushButton*>(window.ToolWindow()->WidgetFor(IDC_BAKE_ALL));
        if (button == nullptr) {
            std::cout << "error: the tool window has no \"Bake All\" button" << std::endl;
            return exitcode::kFileError;
        }
        // With a pass named, the picture is taken as soon as the view shows that pass's light;
        // the bake is then cancelled, so the level stays as it was.
        bool taken = false;
        bool written = false;
        if (!afterPass.isEmpty()) {
            // The pacing and the connection must be in place before the click, since the signal
            // can arrive while click() is still running.
            window.SetPacedLight(true);
            QObject::connect(&window, &MainWindow::provisionalLightShown, [&](const QString& key) {
                if (taken || key != afterPass) {
                    return;
                }
                // Set before the picture is written, so that a repeated signal for the same pass,
                // even one raised by the repaint, is ignored.
                taken = true;
                written = WritePicture(window, file, toolWindow);
                window.CancelButton().click();
            });
        }
        button->click();
        Settle();
        // taken is read straight away, so this relies on the bake having run by the time click()
        // and Settle() return. This branch also returns before the message boxes are looked at, so
        // they do not affect its exit code.
        if (!afterPass.isEmpty()) {
            if (!taken) {
                std::cout << "error: the bake ran no pass '" << afterPass.toStdString() << "'"
                          << std::endl;
                return exitcode::kFileError;
            }
            return written ? exitcode::kOk : exitcode::kFileError;
        }
    }
    if (!WritePicture(window, file, toolWindow)) {
        return exitcode::kFileError;
    }
    // In a scripted run every box takes its safe answer: a validation message or the cleave
    // question means the command did not do what was asked.
    for (const dlg::MessageBoxRecord& box : dlg::MessageBoxLog()) {
        std::cout << "error: " << box.request.text << std::endl;
    }
    // The picture has been written by now even when a box turns the result into kStopped.
    return dlg::MessageBoxLog().empty() ? exitcode::kOk : exitcode::kStopped;
}

} // namespace

// The default applies to surfaces and contexts made afterwards, so this has to run before the
// first OpenGL view is created.
void SetDefaultSurfaceFormat() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);
}

int RunEditor(QApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The Veltrane level editor: open a level, bake its light with the Veltrane plug-in and "
        "look at the result.");
    parser.addHelpOption();
    parser.addPositionalArgument("LEVEL", "the level file to open (*.level.json)");
    const QCommandLineOption screenshot("screenshot",
                                        "load LEVEL, write a picture of the editor to FILE and "
                                        "exit",
                                        "FILE");
    const QCommandLineOption toolWindow("tool-window",
                                        "with --screenshot: open the tool window first and show it "
                                        "in the picture");
    const QCommandLineOption bake("bake", "with --screenshot: press \"Bake All\" in the tool "
                                          "window first (shown only with --tool-window)");
    const QCommandLineOption afterPass(
        "after-pass",
        "with --bake: take the picture when the view shows the light after pass NAME (sun, "
        "lights, sky, bounce1 to bounce5), then cancel the bake",
        "NAME");
    parser.addOptions({screenshot, toolWindow, bake, afterPass});
    // parse() reports a failure to the caller, where process() would end the program itself; that
    // keeps the exit code at kUsage.
    if (!parser.parse(app.arguments())) {
        std::cerr << parser.errorText().toStdString() << "\n";
        return exitcode::kUsage;
    }
    if (parser.isSet("help")) {
        // showHelp() prints and exits the process, so the checks below do not run when help is
        // asked for.
        parser.showHelp(exitcode::kOk);
    }
    const QStringList levels = parser.positionalArguments();
    // The rules chain: --after-pass needs --bake, and --bake needs --screenshot, which in turn
    // needs exactly one level. That makes levels.front() valid in the screenshot branch.
    if (levels.size() > 1 || (parser.isSet(screenshot) && levels.size() != 1) ||
        (!parser.isSet(screenshot) && (parser.isSet(toolWindow) || parser.isSet(bake))) ||
        (parser.isSet(afterPass) && !parser.isSet(bake))) {
        std::cerr << "usage: veltrane-editor [LEVEL]\n"
                     "       veltrane-editor --screenshot FILE [--tool-window] [--bake "
                     "[--after-pass NAME]] LEVEL\n";
        return exitcode::kUsage;
    }
    if (parser.isSet(afterPass) && !IsPassName(parser.value(afterPass))) {
        std::cerr << "--after-pass takes sun, lights, sky or bounce1 to bounce5\n";
        return exitcode::kUsage;
    }
    if (parser.isSet(screenshot)) {
        return TakeScreenshot(parser.value(screenshot), levels.front(), parser.isSet(toolWindow),
                              parser.isSet(bake), parser.value(afterPass));
    }
    MainWindow window(MainWindow::Mode::Interactive, DefaultPluginPath());
    window.show();
    // The window is already on screen, and the event loop starts whether or not the level opens.
    if (!levels.isEmpty()) {
        window.OpenLevel(levels.front().toStdString());
    }
    return app.exec();
}

} // namespace editor
