#pragma once
// The Layers panel: one row per layer of the level, checked while the layer is shown; checking
// and unchecking a row shows and hides the layer through the document.

#include <QListWidget>

namespace editor {

class EditorDocument;

class LayersPanel : public QListWidget {
    Q_OBJECT

public:
    explicit LayersPanel(EditorDocument& document, QWidget* parent = nullptr);

    // Reads the level's layers again (after another level was opened).
    void Refresh();

private:
    EditorDocument& document_;
};

} // namespace editor
