#include "apps/editor/LightsPanel.h"

#include "apps/editor/LightFields.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <algorithm>

namespace editor {
namespace {

enum Column { Index, Kind, Layer, Color };

QIcon Swatch(const RefLight& light) {
    QPixmap pixmap(28, 14);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setPen(QColor(20, 20, 20));
        painter.setBrush(SwatchColor(light));
        painter.drawRect(0, 0, 27, 13);
    }
    return QIcon(pixmap);
}

} // namespace

LightsPanel::LightsPanel(EditorDocument& document, QWidget* parent)
    : QTreeWidget(parent), document_(document) {
    setObjectName("lights");
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHeaderLabels({tr("#"), tr("Kind"), tr("Layer"), tr("Colour")});
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(Index, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(Kind, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(Layer, QHeaderView::ResizeToContents);
    connect(&document_, &EditorDocument::levelReplaced, this, &LightsPanel::Refresh);
    connect(&document_, &EditorDocument::lightsChanged, this, &LightsPanel::Refresh);
    connect(&document_, &EditorDocument::lightSelectionChanged, this, &LightsPanel::ShowSelection);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> chosen = selectedItems();
        if (!chosen.isEmpty()) {
            emit lightChosen(indexOfTopLevelItem(chosen.front()));
        }
    });
}

void LightsPanel::Refresh() {
    const QSignalBlocker block(this);
    const RefLevel& level = document_.Level();
    const int count = static_cast<int>(level.lights.size());
    while (topLevelItemCount() > count) {
        delete takeTopLevelItem(topLevelItemCount() - 1);
    }
    while (topLevelItemCount() < count) {
        addTopLevelItem(new QTreeWidgetItem);
    }
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (int i = 0; i < count; ++i) {
        const RefLight& light = level.lights[static_cast<std::size_t>(i)];
        QTreeWidgetItem* item = topLevelItem(i);
        const bool outside = document_.IsOutsideEverySector(i);
        item->setText(Index, QString::number(i));
        item->setIcon(Index, outside ? warning : QIcon());
        item->setText(Kind, LightKindName(light.flags));
        const bool named =
            light.layer >= 0 && static_cast<std::size_t>(light.layer) < level.layers.size();
        item->setText(Layer, named ? QString::fromStdString(
                                         level.layers[static_cast<std::size_t>(light.layer)].name)
                                   : QString::number(light.layer));
        item->setIcon(Color, Swatch(light));
        const QString tip = outside ? tr("Light %1 lies outside every sector.").arg(i) : QString();
        for (int column = 0; column <= Color; ++column) {
            item->setToolTip(column, tip);
        }
    }
    ShowSelection();
}

void LightsPanel::ShowSelection() {
    const QSignalBlocker block(this);
    const int selected = document_.SelectedLight();
    clearSelection();
    if (selected >= 0 && selected < topLevelItemCount()) {
        QTreeWidgetItem* item = topLevelItem(selected);
        item->setSelected(true);
        setCurrentItem(item);
        scrollToItem(item);
    }
}

} // namespace editor
