/*
 * Builds the form for the selected light and moves values between its widgets and the document.
 * Refresh copies the document's light into the widgets, and runs again on each document signal
 * connected in the constructor. In the other direction, the commit handlers and PickColor edit a
 * copy of the light and emit changeRequested, leaving the document itself untouched. The number
 * boxes, their reason labels and the flag boxes are found through maps keyed by field or flag bit,
 * which the constructor fills before the first Refresh.
 */
#include "apps/editor/LightProperties.h"

#include "host/HostRecords.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace editor {
namespace {

const char* FieldName(LightField field) {
    switch (field) {
    case LightField::X:
        return "x";
    case LightField::Y:
        return "y";
    case LightField::Z:
        return "z";
    case LightField::Intensity:
        return "intensity";
    case LightField::Range:
        return "range";
    case LightField::Red:
        return "red";
    case LightField::Green:
        return "green";
    case LightField::Blue:
        return "blue";
    case LightField::ColorScale:
        return "colorScale";
    }
    return "";
}

} // namespace

LightProperties::LightProperties(EditorDocument& document, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName("lightProperties");
    // Starting values for an added light, used until Refresh has shown a light that
    // RememberTemplate accepts.
    template_.intensity = 6.0;
    template_.range = 12.0;
    template_.colorScale = 8.0f;

    auto* outer = new QVBoxLayout(this);
    title_ = new QLabel;
    title_->setObjectName("lightTitle");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    outer->addWidget(title_);

    // All the editable rows sit inside this one widget, so Refresh can enable or disable them with
    // a single call.
    fields_ = new QWidget;
    auto* form = new QFormLayout(fields_);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(tr("Position"), NumberRow({LightField::X, LightField::Y, LightField::Z}));
    form->addRow(tr("Intensity"), NumberRow({LightField::Intensity}));
    form->addRow(tr("Range"), NumberRow({LightField::Range}));

    swatch_ = new QToolButton;
    swatch_->setObjectName("colorSwatch");
    swatch_->setToolTip(tr("Choose the colour"));
    swatch_->setFixedSize(34, 22);
    connect(swatch_, &QToolButton::clicked, this, &LightProperties::PickColor);
    auto* colorRow = new QWidget;
    auto* colorLayout = new QHBoxLayout(colorRow);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    colorLayout->addWidget(swatch_);
    colorLayout->addWidget(NumberRow({LightField::Red, LightField::Green, LightField::Blue}), 1);
    form->addRow(tr("Colour"), colorRow);
    form->addRow(tr("Colour scale"), NumberRow({LightField::ColorScale}));

    auto* flagsBox = new QWidget;
    auto* flagsLayout = new QGridLayout(flagsBox);
    flagsLayout->setContentsMargins(0, 0, 0, 0);
    int at = 0;
    for (const LightFlagInfo& flag : kLightFlags) {
        auto* box = new QCheckBox(tr(flag.label));
        // The name ends in the bit as at least two hex digits: a bit of 8 gives "flag08" and a bit
        // of 64 gives "flag40".
        box->setObjectName(QStringLiteral("flag%1").arg(flag.bit, 2, 16, QLatin1Char('0')));
        // clicked comes only from the user, not from setChecked, so Refresh can set the boxes
        // without causing a commit.
        connect(box, &QCheckBox::clicked, this, &LightProperties::CommitFlags);
        flagsLayout->addWidget(box, at / 2, at % 2);
        flags_[flag.bit] = box;
        ++at;
    }
    form->addRow(tr("Flags"), flagsBox);

    layer_ = new QComboBox;
    layer_->setObjectName("lightLayer");
    // activated likewise reports only a choice made by the user, not an index set in code.
    connect(layer_, &QComboBox::activated, this, &LightProperties::CommitLayer);
    form->addRow(tr("Layer"), layer_);
    outer->addWidget(fields_);
    outer->addStretch(1);

    connect(&document_, &EditorDocument::levelReplaced, this, &LightProperties::Refresh);
    connect(&document_, &EditorDocument::lightsChanged, this, &LightProperties::Refresh);
    connect(&document_, &EditorDocument::lightSelectionChanged, this, &LightProperties::Refresh);
    connect(&document_, &EditorDocument::layersChanged, this, &LightProperties::Refresh);
    // Must come last: Refresh uses the title, the layer list and the swatch, and walks the filled
    // maps.
    Refresh();
}

// Makes one edit box for each field, with a single reason label beneath that the whole row shares.
// The list must not be empty, because the label takes its name from the first field.
QWidget* LightProperties::NumberRow(std::initializer_list<LightField> fields) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    int column = 0;
    for (LightField field : fields) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(FieldName(field)));
        edit->setMinimumWidth(50);
        if (fields.size() > 1) {
            edit->setToolTip(QString::fromLatin1(FieldName(field)));
        }
        // editingFinished also fires when the box merely loses focus, so Commit has to cope with
        // text that nobody changed.
        connect(edit, &QLineEdit::editingFinished, this, [this, field] { Commit(field); });
        grid->addWidget(edit, 0, column++);
        edits_[field] = edit;
    }
    auto* reason = new QLabel;
    reason->setObjectName(QStringLiteral("%1Reason").arg(FieldName(*fields.begin())));
    reason->setWordWrap(true);
    reason->setStyleSheet(QStringLiteral("color: #c02020;"));
    reason->hide();
    // By now column holds the number of boxes, so the label spans them all: three columns under
    // the position row.
    grid->addWidget(reason, 1, 0, 1, column);
    for (LightField field : fields) {
        reasons_[field] = reason;
    }
    return row;
}

// at() throws for a field without a row; the constructor gives every LightField one.
QLabel* LightProperties::Reason(LightField field) const {
    return reasons_.at(field);
}

// Overwrites every box from the document, so text that was typed but refused is replaced by the
// level's own value and loses its red marking.
void LightProperties::Refresh() {
    const int index = document_.SelectedLight();
    fields_->setEnabled(index >= 0);
    for (auto& [field, reason] : reasons_) {
        reason->clear();
        reason->hide();
    }
    for (auto& [field, edit] : edits_) {
        edit->setStyleSheet(QString());
    }
    // Clearing and refilling the list moves its current index. The blocker lasts to the end of the
    // function and so covers the setCurrentIndex below as well.
    const QSignalBlocker blockLayer(layer_);
    layer_->clear();
    // Entries are added in level order, so an entry's index is the layer number; CommitLayer
    // relies on this.
    for (const RefLayer& layer : document_.Level().layers) {
        layer_->addItem(QString::fromStdString(layer.name));
    }
    if (index < 0) {
        title_->setText(tr("No light selected"));
        for (auto& [field, edit] : edits_) {
            edit->clear();
        }
        for (auto& [bit, box] : flags_) {
            box->setChecked(false);
        }
        swatch_->setIcon(QIcon());
        return;
    }
    const RefLight& light = document_.Level().lights[static_cast<std::size_t>(index)];
    title_->setText(tr("Light %1 (%2)").arg(index).arg(LightKindName(light.flags)));
    for (auto& [field, edit] : edits_) {
        edit->setText(FieldText(light, field));
        // setText leaves the cursor at the end, which would scroll a long number so that its
        // leading digits are hidden.
        edit->setCursorPosition(0);
    }
    for (auto& [bit, box] : flags_) {
        box->setChecked((light.flags & bit) != 0);
    }
    // A layer number beyond the list shows as no choice: with three layers, layer 5 gives -1,
    // which CommitLayer ignores.
    layer_->setCurrentIndex(light.layer < layer_->count() ? light.layer : -1);
    QPixmap pixmap(24, 14);
    pixmap.fill(SwatchColor(light));
    swatch_->setIcon(QIcon(pixmap));
    swatch_->setIconSize(pixmap.size());
    RememberTemplate(light);
}

// Takes over only the colour, colour scale, intensity and range, never the position, flags or
// layer. Spot lights are remembered too, because their flag is not among those tested.
void LightProperties::RememberTemplate(const RefLight& light) {
    // Only point lights: the sun's or the sky's colour makes a poor first guess for a lamp.
    if ((light.flags &
         (kHostLight_Sun | kHostLight_Sky | kHostLight_Anchor | kHostLight_Ambient)) != 0) {
        return;
    }
    template_.color = light.color;
    template_.colorScale = light.colorScale;
    template_.intensity = light.intensity;
    template_.range = light.range;
}

// Checks the text first and then tries the value on a copy of the light. Refused text stays in the
// box, marked, so that the user can correct it.
void LightProperties::Commit(LightField field) {
    const int index = document_.SelectedLight();
    if (index < 0) {
        return;
    }
    QLineEdit* edit = edits_.at(field);
    QLabel* reason = reasons_.at(field);
    const FieldInput input = ReadField(edit->text());
    if (!input.value) {
        // The field is named in the message because the label serves the whole row, as in "y:
        // expected a number".
        reason->setText(QStringLiteral("%1: %2").arg(FieldName(field), input.reason));
        reason->show();
        edit->setStyleSheet(QStringLiteral("background: #f6d0d0;"));
        return;
    }
    reason->hide();
    edit->setStyleSheet(QString());
    RefLight light = document_.Level().lights[static_cast<std::size_t>(index)];
    SetFieldValue(light, field, *input.value);
    // Both sides are read through FieldValue, so both have been narrowed alike. If red holds 0.1f
    // and the box says 0.1, they compare equal; comparing the typed double directly would report a
    // change.
    if (FieldValue(light, field) ==
        FieldValue(document_.Level().lights[static_cast<std::size_t>(index)], field)) {
        // Rewrites the text in its shortest form, so "1.50" goes back to "1.5".
        edit->setText(FieldText(light, field)); // same value: nothing to undo
        return;
    }
    emit changeRequested(index, light, FieldUndoLabel(field, index));
}

void LightProperties::CommitFlags() {
    const int index = document_.SelectedLight();
    if (index < 0) {
        return;
    }
    RefLight light = document_.Level().lights[static_cast<std::size_t>(index)];
    // Starts from the light's own flags, so bits that have no check box pass through unchanged.
    std::uint32_t flags = light.flags;
    for (auto& [bit, box] : flags_) {
        flags = box->isChecked() ? (flags | bit) : (flags & ~bit);
    }
    if (flags != light.flags) {
        light.flags = flags;
        emit changeRequested(index, light, tr("Light %1 Flags").arg(index));
    }
}

void LightProperties::CommitLayer() {
    const int index = document_.SelectedLight();
    // An index of -1 means that no layer is chosen, which must not be written into the light as
    // its layer.
    if (index < 0 || layer_->currentIndex() < 0) {
        return;
    }
    RefLight light = document_.Level().lights[static_cast<std::size_t>(index)];
    if (light.layer != layer_->currentIndex()) {
        light.layer = layer_->currentIndex();
        emit changeRequested(index, light, tr("Light %1 Layer").arg(index));
    }
}

void LightProperties::PickColor() {
    const int index = document_.SelectedLight();
    if (index < 0) {
        return;
    }
    RefLight light = document_.Level().lights[static_cast<std::size_t>(index)];
    const QColor shown = SwatchColor(light);
    const QColor chosen = QColorDialog::getColor(shown, this, tr("Light Colour"));
    // The dialog holds 8 bits a channel: OK on the colour it was given returns that colour
    // rounded, which is no choice of the user's and must not replace the level's own value.
    if (!chosen.isValid() || chosen.rgb() == shown.rgb()) {
        return;
    }
    // The dialog's channels run from 0 to 1, so a light of (2, 1, 0.5) comes down into that range
    // once another colour is picked. The colour scale is not touched.
    light.color = {static_cast<float>(chosen.redF()), static_cast<float>(chosen.greenF()),
                   static_cast<float>(chosen.blueF())};
    emit changeRequested(index, light, FieldUndoLabel(LightField::Red, index));
}

} // namespace editor
