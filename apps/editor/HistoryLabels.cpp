/*
 * Sets the enabled state and text of both actions from the document's history; it has to be called
 * again after each change of that history, because nothing here listens for one.
 */
#include "apps/editor/HistoryLabels.h"

#include "apps/editor/EditorDocument.h"

#include <QAction>
#include <QCoreApplication>

namespace editor {

void ShowHistory(QAction& undo, QAction& redo, const EditorDocument& document) {
    undo.setEnabled(document.CanUndo());
    undo.setText(
        document.CanUndo()
            ? QCoreApplication::translate("MainWindow", "&Undo %1").arg(document.UndoLabel())
            : QCoreApplication::translate("MainWindow", "&Undo"));
    redo.setEnabled(document.CanRedo());
    redo.setText(
        document.CanRedo()
            ? QCoreApplication::translate("MainWindow", "&Redo %1").arg(document.RedoLabel())
            : QCoreApplication::translate("MainWindow", "&Redo"));
}

} // namespace editor
