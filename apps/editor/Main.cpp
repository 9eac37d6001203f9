// veltrane-editor: the desktop level editor that hosts the plug-in.
//   veltrane-editor [LEVEL]
//   veltrane-editor --screenshot FILE [--tool-window] [--bake] LEVEL
#include "apps/editor/EditorApp.h"

#include <QApplication>
#include <optional>

int main(int argc, char** argv) {
    // Creating the application without a display would abort the process.
    if (const std::optional<int> status = editor::RunWithoutDisplay(argc, argv)) {
        return *status;
    }
    editor::SetDefaultSurfaceFormat();
    // The display may still go away between that check and the connection.
    editor::ExitCleanlyOnFatalFault(true);
    QApplication app(argc, argv);
    editor::ExitCleanlyOnFatalFault(false);
    return editor::RunEditor(app);
}
