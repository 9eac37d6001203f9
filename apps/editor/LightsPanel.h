#pragma once
// The Lights panel: every light of the level in one row (index, kind, layer, a swatch of its
// colour), with a warning on a light that lies in no sector. Its selection follows the host's
// selected light and choosing a row selects that light.

#include "apps/editor/EditorDocument.h"

#include <QColor>
#include <QString>
#include <QTreeWidget>
#include <vector>

namespace editor {

class LightsPanel : public QTreeWidget {
    Q_OBJECT

public:
    explicit LightsPanel(EditorDocument& document, QWidget* parent = nullptr);

    // Reads every light again; only the rows whose light changed are written.
    void Refresh();

signals:
    void lightChosen(int index);

private:
    // What one row shows. A large level has over a thousand lights, and every cell written
    // makes the view measure its rows again.
    struct Row {
        QString kind;
        QString layer;
        QColor swatch;
        bool outside = false;
        bool operator==(const Row&) const = default;
    };

    void ShowSelection();
    void WriteRow(QTreeWidgetItem& item, int index, const Row& row);

    EditorDocument& document_;
    std::vector<Row> rows_; // as shown
};

} // namespace editor
