#include "apps/editor/EditorApp.h"

#include "apps/editor/CommandRunner.h"
#include "apps/editor/LevelView.h"
#include "apps/editor/MainWindow.h"
#include "host/HostBakeMonitor.h"
#include "platform/dialog/MessageBox.h"
#include "refhost/files/AtomicFile.h"
#include "ui/VeltraneControls.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDialog>
#include <QIcon>
#include <QPushButton>
#include <QSurfaceFormat>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

// Resources of a static library are registered by name, from the global namespace.
static void RegisterEditorIcons() {
    Q_INIT_RESOURCE(EditorIcons);
}

namespace editor {
namespace {

// Errors go to standard error, as the command line's do; what the run says besides goes to
// standard output, flushed first so that the lines keep their order in one stream.
std::ostream& ErrorLine() {
    std::cout.flush();
    return std::cerr << "error: ";
}

void PrintMessage(int level, const QString& text) {
    if (level == kHostMessage_Error) {
        ErrorLine() << text.toStdString() << std::endl;
        return;
    }
    std::cout << (level == kHostMessage_Warning ? "warning: " : "info: ") << text.toStdString()
              << std::endl;
}

// Lets queued work (repaints, the tool window appearing) happen.
void Settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// The picture goes through the writer every output uses: checked against the level, staged
// beside the target and renamed into place, so a failed write leaves the old picture. The view
// is drawn anew first; the tool window is in the picture with `toolWindow` only.
bool WritePicture(MainWindow& window, bool toolWindow, const QString& file) {
    window.View().repaint();
    const QImage picture = window.Screenshot(toolWindow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) {
        ErrorLine() << file.toStdString() << ": the picture could not be encoded" << std::endl;
        return false;
    }
    const std::vector<std::filesystem::path> inputs = window.Document().Inputs();
    std::string error;
    if (!WriteFileAtomically(file.toStdString(), std::string_view(png.constData(), png.size()),
                             &error, inputs)) {
        ErrorLine() << file.toStdString() << ": " << error << std::endl;
        return false;
    }
    return true;
}

// The passes whose light --after-pass can show, in the bake's order.
bool IsPassName(const QString& name) {
    static const QStringList names = [] {
        QStringList keys = {HostPassKey::kSun, HostPassKey::kLights, HostPassKey::kSky};
        for (int bounce = 1; bounce <= HostPassKey::kMostBounces; ++bounce) {
            keys.push_back(QString::fromStdString(HostPassKey::Bounce(bounce)));
        }
        return keys;
    }();
    return names.contains(name);
}

struct ScreenshotRequest {
    QString file;
    QString level;
    bool toolWindow = false;
    bool bake = false;
    QString afterPass;
    int selectLight = -1; // none
    bool lightOnly = false;
    bool helpWindow = false;
};

// The steps of a picture, each giving an exit status when the picture cannot be taken.
std::optional<int> SelectLightForPicture(MainWindow& window, int light) {
    const std::size_t lights = window.Document().Level().lights.size();
    if (static_cast<std::size_t>(light) >= lights) {
        ErrorLine() << "--select-light " << light << ": the level has " << lights << " lights"
                    << std::endl;
        return exitcode::kUsage;
    }
    window.Document().SelectLight(light);
    Settle();
    return std::nullopt;
}

std::optional<int> OpenToolWindowForPicture(MainWindow& window, bool shown) {
    window.Action("veltrane")->trigger();
    Settle();
    if (window.ToolWindow() == nullptr || !window.ToolWindow()->isVisible()) {
        ErrorLine() << "the plug-in showed no tool window" << std::endl;
        return exitcode::kFileError;
    }
    const QRect view(window.View().mapToGlobal(QPoint(0, 0)), window.View().size());
    if (shown && window.ToolWindow()->frameGeometry().intersects(view)) {
        // The tool window stands over the view's right side: the level moves left, clear of it.
        window.View().Camera().Pan(-0.5f * static_cast<float>(window.ToolWindow()->width()), 0.0f,
                                   window.View().height());
        window.View().Camera().Zoom(-1.0f);
    }
    return std::nullopt;
}

// Presses "Bake All". With a pass named, the picture is taken as soon as the view shows that
// pass's light and the bake is then cancelled, so the level stays as it was: the status is then
// final.
std::optional<int> BakeForPicture(MainWindow& window, const ScreenshotRequest& request) {
    auto* button = qobject_cast<QPushButton*>(window.ToolWindow()->WidgetFor(IDC_BAKE_ALL));
    if (button == nullptr) {
        ErrorLine() << "the tool window has no \"Bake All\" button" << std::endl;
        return exitcode::kFileError;
    }
    const QString& afterPass = request.afterPass;
    bool taken = false;
    bool written = false;
    if (!afterPass.isEmpty()) {
        window.Runner().SetPacedLight(true);
        QObject::connect(&window.Runner(), &CommandRunner::provisionalLightShown,
                         [&](const QString& key) {
                             if (taken || key != afterPass) {
                                 return;
                             }
                             taken = true;
                             written = WritePicture(window, request.toolWindow, request.file);
                             window.CancelButton().click();
                         });
    }
    button->click();
    Settle();
    if (window.Runner().LastCommand().outcome == CommandRunner::Outcome::Failed) {
        // As `veltrane bake` on the same level: the bake's own error says why.
        return exitcode::kFileError;
    }
    if (afterPass.isEmpty()) {
        return std::nullopt;
    }
    if (!taken) {
        ErrorLine() << "the bake ran no pass '" << afterPass.toStdString() << "'" << std::endl;
        return exitcode::kFileError;
    }
    return written ? exitcode::kOk : exitcode::kFileError;
}

// The Keys and Mouse window over the view's right half, where the picture shows it whole.
void ShowHelpBesideView(MainWindow& window) {
    for (auto* help : window.findChildren<QDialog*>("keysWindow")) {
        const QRect view(window.View().mapToGlobal(QPoint(0, 0)), window.View().size());
        help->move(view.right() - help->width() - 16, view.top() + 16);
        help->resize(help->width(), std::min(help->height(), view.height() - 32));
    }
    Settle();
}

// The stop that a message box meant: each is said as an error.
int StatusOfMessageBoxes() {
    // In a scripted run every box takes its safe answer: a validation message or the cleave
    // question means the command did not do what was asked.
    for (const dlg::MessageBoxRecord& box : dlg::MessageBoxLog()) {
        ErrorLine() << box.request.text << std::endl;
    }
    return dlg::MessageBoxLog().empty() ? exitcode::kOk : exitcode::kStopped;
}

// The picture is written only when the run succeeds: a file that exists after a failed run
// would pass for the picture that was asked for.
int TakeScreenshot(const ScreenshotRequest& request) {
    MainWindow window(MainWindow::Mode::Scripted, DefaultPluginPath());
    QObject::connect(&window.Document(), &EditorDocument::messagePosted, &PrintMessage);
    window.show();
    QString error;
    if (!window.OpenLevel(request.level.toStdString(), &error)) {
        ErrorLine() << error.toStdString() << std::endl;
        return exitcode::kFileError;
    }
    // Refused before anything is baked, when the picture could never be written: the
    // level and everything it reads are the level's inputs, under any name.
    if (const std::string problem =
            CheckOutputPath(request.file.toStdString(), window.Document().Inputs());
        !problem.empty()) {
        ErrorLine() << request.file.toStdString() << ": " << problem << std::endl;
        return exitcode::kFileError;
    }
    Settle();
    dlg::ClearMessageBoxLog();
    if (request.selectLight >= 0) {
        if (const auto status = SelectLightForPicture(window, request.selectLight)) {
            return *status;
        }
    }
    if (request.lightOnly) {
        window.Action("lightOnly")->trigger();
    }
    if (request.helpWindow) {
        window.Action("keys")->trigger();
        Settle();
        ShowHelpBesideView(window);
    }
    if (request.toolWindow || request.bake) {
        if (const auto status = OpenToolWindowForPicture(window, request.toolWindow)) {
            return *status;
        }
    }
    if (request.bake) {
        if (const auto status = BakeForPicture(window, request)) {
            return *status;
        }
    }
    Settle();
    if (const int status = StatusOfMessageBoxes(); status != exitcode::kOk) {
        return status;
    }
    return WritePicture(window, request.toolWindow, request.file) ? exitcode::kOk
                                                                  : exitcode::kFileError;
}

// The command line, declared once for the run with a display and the one without.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption screenshot{
        "screenshot", "load LEVEL, write a picture of the editor to FILE and exit", "FILE"};
    QCommandLineOption toolWindow{"tool-window", "with --screenshot: open the tool window first "
                                                 "and show it in the picture"};
    QCommandLineOption bake{"bake", "with --screenshot: press \"Bake All\" in the tool window "
                                    "first (shown only with --tool-window)"};
    QCommandLineOption selectLight{
        "select-light",
        "with --screenshot: select light INDEX first (its marker, range and properties show)",
        "INDEX"};
    QCommandLineOption lightOnly{
        "light-only", "with --screenshot: show the stored light alone (View > Light Only)"};
    QCommandLineOption helpWindow{
        "help-window",
        "with --screenshot: show the window of keys and mouse (Help > Keys and Mouse)"};
    QCommandLineOption afterPass{
        "after-pass",
        "with --bake: take the picture when the view shows the light after pass NAME (sun, "
        "lights, sky, bounce1 to bounce5), then cancel the bake",
        "NAME"};

    CommandLine() {
        parser.setApplicationDescription(
            "The Veltrane level editor: open a level, bake its light with the Veltrane plug-in "
            "and look at the result.");
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addPositionalArgument("LEVEL", "the level file to open (*.level.json)");
        parser.addOptions(
            {screenshot, toolWindow, bake, afterPass, selectLight, lightOnly, helpWindow});
    }
};

void SetApplicationNames() {
    QCoreApplication::setOrganizationName("Veltrane");
    QCoreApplication::setApplicationName("Veltrane Editor");
    QCoreApplication::setApplicationVersion(VELTRANE_VERSION);
}

// The desktop entry's name ties the windows to the installed entry and its icon; the icon is
// also the windows' own where the desktop does not look it up.
void SetDesktopIdentity(QApplication& app) {
    QGuiApplication::setDesktopFileName("veltrane-editor");
    RegisterEditorIcons();
    QIcon icon;
    for (const int size : {16, 32, 48, 256}) {
        icon.addFile(QStringLiteral(":/icons/veltrane-editor-%1.png").arg(size), QSize(size, size));
    }
    app.setWindowIcon(icon);
}

bool AsksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            break;
        }
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-?" || arg == "-v" ||
            arg == "--version") {
            return true;
        }
    }
    return false;
}

// The value of Qt's own option `name` (given as -name or --name), or empty.
std::string QtOption(int argc, char** argv, std::string_view name) {
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view arg = argv[i];
        arg.remove_prefix(std::min<std::size_t>(arg.find_first_not_of('-'), arg.size()));
        if (arg == name && argv[i][0] == '-') {
            return argv[i + 1];
        }
    }
    return {};
}

// The platform Qt would start on: its -platform option, else the first of QT_QPA_PLATFORM,
// else the window system's own ("xcb" here), without the platform's options.
std::string PlatformName(int argc, char** argv) {
    std::string name = QtOption(argc, argv, "platform");
    if (name.empty()) {
        const char* variable = std::getenv("QT_QPA_PLATFORM");
        name = variable != nullptr ? variable : "";
        name = name.substr(0, name.find(';'));
    }
    name = name.substr(0, name.find(':'));
    return name.empty() ? "xcb" : name;
}

// Qt aborts when the X server cannot be reached; the offscreen and other windowless platforms
// cannot show the view's OpenGL windows. So the editor asks the X server itself first.
bool HasUsableDisplay(int argc, char** argv) {
    const std::string platform = PlatformName(argc, argv);
    if (platform.rfind("wayland", 0) == 0) {
        const char* socket = std::getenv("WAYLAND_DISPLAY");
        return socket != nullptr && *socket != 0;
    }
    if (platform != "xcb") {
        return false;
    }
    const std::string display = QtOption(argc, argv, "display");
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    const bool usable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return usable;
}

} // namespace

namespace {

QtMessageHandler g_previousHandler = nullptr;

void ExitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::cerr << kNoDisplayMessage << " (" << text.toStdString() << ")" << std::endl;
        std::_Exit(exitcode::kFileError);
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, text);
    } else {
        std::cerr << text.toStdString() << std::endl;
    }
}

} // namespace

void ExitCleanlyOnFatalFault(bool on) {
    if (on) {
        g_previousHandler = qInstallMessageHandler(&ExitOnFatal);
    } else {
        qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
    }
}

void SetDefaultSurfaceFormat() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);
}

std::optional<int> RunWithoutDisplay(int argc, char** argv) {
    if (AsksForHelpOrVersion(argc, argv)) {
        QCoreApplication app(argc, argv);
        SetApplicationNames();
        CommandLine line;
        if (!line.parser.parse(app.arguments())) {
            std::cerr << line.parser.errorText().toStdString() << "\n";
            return exitcode::kUsage;
        }
        if (line.parser.isSet("help")) {
            line.parser.showHelp(exitcode::kOk);
        }
        if (line.parser.isSet("version")) {
            line.parser.showVersion();
        }
    }
    if (!HasUsableDisplay(argc, argv)) {
        std::cerr << kNoDisplayMessage << std::endl;
        return exitcode::kFileError;
    }
    return std::nullopt;
}

int RunEditor(QApplication& app) {
    SetApplicationNames();
    SetDesktopIdentity(app);
    CommandLine line;
    QCommandLineParser& parser = line.parser;
    const QCommandLineOption& screenshot = line.screenshot;
    const QCommandLineOption& toolWindow = line.toolWindow;
    const QCommandLineOption& bake = line.bake;
    const QCommandLineOption& afterPass = line.afterPass;
    const QCommandLineOption& selectLight = line.selectLight;
    if (!parser.parse(app.arguments())) {
        std::cerr << parser.errorText().toStdString() << "\n";
        return exitcode::kUsage;
    }
    if (parser.isSet("help")) {
        parser.showHelp(exitcode::kOk);
    }
    if (parser.isSet("version")) {
        parser.showVersion();
    }
    const QStringList levels = parser.positionalArguments();
    if (levels.size() > 1 || (parser.isSet(screenshot) && levels.size() != 1) ||
        (!parser.isSet(screenshot) &&
         (parser.isSet(toolWindow) || parser.isSet(bake) || parser.isSet(selectLight) ||
          parser.isSet(line.lightOnly) || parser.isSet(line.helpWindow))) ||
        (parser.isSet(afterPass) && !parser.isSet(bake))) {
        std::cerr << "usage: veltrane-editor [LEVEL]\n"
                     "       veltrane-editor --screenshot FILE [--tool-window] "
                     "[--select-light INDEX] [--light-only] [--help-window]\n"
                     "                 [--bake [--after-pass NAME]] LEVEL\n";
        return exitcode::kUsage;
    }
    if (parser.isSet(afterPass) && !IsPassName(parser.value(afterPass))) {
        std::cerr << "--after-pass takes sun, lights, sky or bounce1 to bounce5\n";
        return exitcode::kUsage;
    }
    bool indexRead = true;
    const int lightIndex =
        parser.isSet(selectLight) ? parser.value(selectLight).toInt(&indexRead) : -1;
    if (!indexRead || (parser.isSet(selectLight) && lightIndex < 0)) {
        std::cerr << "--select-light takes the index of a light (0, 1, ...)\n";
        return exitcode::kUsage;
    }
    if (parser.isSet(screenshot)) {
        return TakeScreenshot({parser.value(screenshot), levels.front(), parser.isSet(toolWindow),
                               parser.isSet(bake), parser.value(afterPass), lightIndex,
                               parser.isSet(line.lightOnly), parser.isSet(line.helpWindow)});
    }
    MainWindow window(MainWindow::Mode::Interactive, DefaultPluginPath());
    window.show();
    if (!levels.isEmpty()) {
        window.OpenLevel(levels.front().toStdString());
    }
    return app.exec();
}

} // namespace editor
