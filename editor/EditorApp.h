#pragma once
// The editor's command line: opens the main window on a level, or takes a picture of it for
// scripts and documentation (--screenshot) and exits with the command-line tool's statuses.

class QApplication;

namespace editor {

namespace exitcode {
inline constexpr int kOk = 0;
inline constexpr int kFileError = 1; // the level, the plug-in or the picture failed
inline constexpr int kUsage = 2;
inline constexpr int kStopped = 3; // a dialog message or an unanswered question stopped it
} // namespace exitcode

// Sets the OpenGL surface format the view needs; call before the application is created.
void SetDefaultSurfaceFormat();

int RunEditor(QApplication& app);

} // namespace editor
