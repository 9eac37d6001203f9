// veltrane-editor: the desktop level editor that hosts the plug-in.
//   veltrane-editor [LEVEL]
//   veltrane-editor --screenshot FILE [--tool-window] [--bake] LEVEL
#include "editor/EditorApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    editor::SetDefaultSurfaceFormat();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Veltrane Editor");
    return editor::RunEditor(app);
}
