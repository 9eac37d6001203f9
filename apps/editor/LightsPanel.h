#pragma once
// The Lights panel: every light of the level in one row (index, kind, layer, a swatch of its
// colour), with a warning on a light that lies in no sector. Its selection follows the host's
// selected light and choosing a row selects that light.

#include "apps/editor/EditorDocument.h"

#include <QTreeWidget>

namespace editor {

class LightsPanel : public QTreeWidget {
    Q_OBJECT

public:
    explicit LightsPanel(EditorDocument& document, QWidget* parent = nullptr);

    // Reads every light again.
    void Refresh();

signals:
    void lightChosen(int index);

private:
    void ShowSelection();

    EditorDocument& document_;
};

} // namespace editor
