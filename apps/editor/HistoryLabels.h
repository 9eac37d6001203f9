#pragma once
// Edit -> Undo and Redo name the step they will take ("Undo Light 0 Range", "Redo Veltrane")
// and are enabled only when there is one.

class QAction;

namespace editor {

class EditorDocument;

void ShowHistory(QAction& undo, QAction& redo, const EditorDocument& document);

} // namespace editor
