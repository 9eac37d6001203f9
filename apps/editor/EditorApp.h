#pragma once
// The editor's command line: opens the main window on a level, or takes a picture of it for
// scripts and documentation (--screenshot) and exits with the command-line tool's statuses.

#include <optional>

class QApplication;

namespace editor {

namespace exitcode {
inline constexpr int kOk = 0;
inline constexpr int kFileError = 1; // the level, the plug-in or the picture failed
inline constexpr int kUsage = 2;
inline constexpr int kStopped = 3; // a dialog message or an unanswered question stopped it
} // namespace exitcode

// What the editor says, on one line, when it has no display to show its windows on.
inline constexpr const char* kNoDisplayMessage =
    "no display: start it in a desktop session, or under xvfb-run for --screenshot";

// What can be done before any window system is touched: --help and --version are answered
// (the status to exit with is returned), and a run that would have no usable display gets
// kNoDisplayMessage and kFileError. Otherwise nothing, and the application may be created.
std::optional<int> RunWithoutDisplay(int argc, char** argv);

// While on, a fatal fault Qt reports (a display that was there for the check and is not when
// the application connects) ends the process with kNoDisplayMessage and kFileError rather than
// an abort. On while the application is created, off after.
void ExitCleanlyOnFatalFault(bool on);

// Sets the OpenGL surface format the view needs; call before the application is created.
void SetDefaultSurfaceFormat();

int RunEditor(QApplication& app);

} // namespace editor
