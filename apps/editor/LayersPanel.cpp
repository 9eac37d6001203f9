/*
 * Lists the document's layers as checkable rows and passes a changed tick back; rows are added in
 * layer order, so a row's number serves as the layer's index.
 */
#include "apps/editor/LayersPanel.h"

#include "apps/editor/EditorDocument.h"

namespace editor {

LayersPanel::LayersPanel(EditorDocument& document, QWidget* parent)
    : QListWidget(parent), document_(document) {
    setObjectName("layers");
    connect(&document_, &EditorDocument::levelReplaced, this, &LayersPanel::Refresh);
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        document_.SetLayerShown(row(item), item->checkState() == Qt::Checked);
    });
}

void LayersPanel::Refresh() {
    // Filling the rows would emit itemChanged and send their states back to the document as if the
    // user had clicked them.
    const QSignalBlocker block(this);
    clear();
    for (const RefLayer& layer : document_.Level().layers) {
        auto* item = new QListWidgetItem(QString::fromStdString(layer.name), this);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(layer.shown ? Qt::Checked : Qt::Unchecked);
    }
}

} // namespace editor
