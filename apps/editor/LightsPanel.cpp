/*
 * Lists the level's lights in a table where a row's position is the light's index. Refresh
 * compares each light with the copy of its last shown row in rows_ and rewrites only the rows that
 * differ. Selection runs both ways: a row chosen by the user is sent out as lightChosen, and the
 * document's selection is shown by ShowSelection. Signals are blocked while the code itself
 * changes rows or selection, so that these do not come back as choices by the user.
 */
#include "apps/editor/LightsPanel.h"

#include "apps/editor/LightFields.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <algorithm>

namespace editor {
namespace {

// These are column numbers, so their order must match the header labels set in the constructor.
// WriteRow also counts on Color being the last.
enum Column { Index, Kind, Layer, Color };

QIcon Swatch(const QColor& color) {
    QPixmap pixmap(28, 14);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is copied into the icon.
        QPainter painter(&pixmap);
        painter.setPen(QColor(20, 20, 20));
        painter.setBrush(color);
        // A one-pixel outline reaches one pixel past the given size, so 27 by 13 fills the 28 by
        // 14 pixmap.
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
    connect(&document_, &EditorDocument::levelReplaced, this, &LightsPanel::Refresh);
    connect(&document_, &EditorDocument::lightsChanged, this, &LightsPanel::Refresh);
    connect(&document_, &EditorDocument::lightSelectionChanged, this, &LightsPanel::ShowSelection);
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> chosen = selectedItems();
        // The selection can also become empty, and that is not reported as a choice.
        if (!chosen.isEmpty()) {
            emit lightChosen(indexOfTopLevelItem(chosen.front()));
        }
    });
}

void LightsPanel::Refresh() {
    const QSignalBlocker block(this);
    const RefLevel& level = document_.Level();
    const int count = static_cast<int>(level.lights.size());
    bool changed = false;
    // Rows go from the end whichever light was deleted: with light 1 of four gone, the last row is
    // dropped and the rows from 1 on are rewritten where they differ. takeTopLevelItem gives up
    // ownership, hence the delete.
    while (topLevelItemCount() > count) {
        delete takeTopLevelItem(topLevelItemCount() - 1);
        changed = true;
    }
    // Only ever shortens rows_; entries for new lights are appended in the loop below, in index
    // order.
    rows_.resize(std::min(rows_.size(), static_cast<std::size_t>(count)));
    // New items wait here until they are filled. Meanwhile topLevelItemCount() keeps the old
    // count, so with three rows present light 4 is added[1].
    QList<QTreeWidgetItem*> added;
    for (int i = topLevelItemCount(); i < count; ++i) {
        added.push_back(new QTreeWidgetItem);
        changed = true;
    }
    for (int i = 0; i < count; ++i) {
        const RefLight& light = level.lights[static_cast<std::size_t>(i)];
        // A layer number that the level has no entry for is shown as the bare number.
        const bool named =
            light.layer >= 0 && static_cast<std::size_t>(light.layer) < level.layers.size();
        const Row row{
            LightKindName(light.flags),
            named ? QString::fromStdString(level.layers[static_cast<std::size_t>(light.layer)].name)
                  : QString::number(light.layer),
            SwatchColor(light), document_.IsOutsideEverySector(i)};
        const auto at = static_cast<std::size_t>(i);
        if (at < rows_.size() && rows_[at] == row) {
            continue;
        }
        // New rows are filled before they join the list, which then measures them once.
        WriteRow(i < topLevelItemCount() ? *topLevelItem(i) : *added[i - topLevelItemCount()], i,
                 row);
        if (at < rows_.size()) {
            rows_[at] = row;
        } else {
            rows_.push_back(row);
        }
        changed = true;
    }
    addTopLevelItems(added);
    // Measuring columns goes through their contents, so it is skipped when no row changed.
    if (changed) {
        for (int column : {Index, Kind, Layer}) {
            resizeColumnToContents(column);
        }
    }
    ShowSelection();
}

// Writes the icon and tooltip in both cases, so a light that moves back into a sector loses its
// earlier warning.
void LightsPanel::WriteRow(QTreeWidgetItem& item, int index, const Row& row) {
    const QString tip =
        row.outside ? tr("Light %1 lies outside every sector.").arg(index) : QString();
    item.setText(Index, QString::number(index));
    item.setIcon(Index,
                 row.outside ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
    item.setText(Kind, row.kind);
    item.setText(Layer, row.layer);
    item.setIcon(Color, Swatch(row.swatch));
    for (int column = 0; column <= Color; ++column) {
        item.setToolTip(column, tip);
    }
}

void LightsPanel::ShowSelection() {
    const QSignalBlocker block(this);
    const int selected = document_.SelectedLight();
    // Cleared first, so that an index of -1 leaves no row selected.
    clearSelection();
    if (selected >= 0 && selected < topLevelItemCount()) {
        QTreeWidgetItem* item = topLevelItem(selected);
        item->setSelected(true);
        setCurrentItem(item);
        scrollToItem(item);
    }
}

} // namespace editor
