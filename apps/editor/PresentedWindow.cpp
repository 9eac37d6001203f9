/*
 * Builds one Qt widget per control of a dialog-layer window and keeps the two in step. The
 * constructor sizes the window, builds and places the widgets in control order, and ends with a
 * first Sync. From then on data runs in a circle: a user's action goes from a widget's signal to
 * an automation call, and Sync copies the layer's state back into the widgets. The control's index
 * ties both sides together, so the order and kinds of the controls must stay as they were at
 * construction.
 */
#include "apps/editor/PresentedWindow.h"

#include "platform/dialog/Automation.h"
#include "platform/dialog/Dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace editor {
namespace {

namespace automation = dlg::automation;
namespace cs = dlg::ControlStyle;

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

QRect ToQRect(const dlg::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// Captions show an ampersand as it is written ("Sky & Emissive"), not as a shortcut mark.
QString Caption(const std::string& text) {
    return QString::fromStdString(text).replace('&', "&&");
}

// The template's font is the desktop's default sans serif at 8 points.
QFont TemplateFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(8);
    return font;
}

// A push button whose caption wraps onto more lines, as a multi-line button's does.
class WrappingButton : public QPushButton {
public:
    // The caption lives in a child label, because a plain push button does not wrap its text. The
    // button's own text stays empty, which is why SetCaption also sets the accessible name.
    explicit WrappingButton(QWidget* parent) : QPushButton(parent), label_(new QLabel(this)) {
        label_->setWordWrap(true);
        label_->setAlignment(Qt::AlignCenter);
        // Mouse events pass through the label to the button beneath, which does the clicking.
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(3, 1, 3, 1);
        layout->addWidget(label_);
    }
    void SetCaption(const QString& text) {
        label_->setText(text);
        setAccessibleName(text);
    }

private:
    QLabel* label_;
};

// The two arrows of an up-down control, one above the other.
class UpDownArrows : public QWidget {
public:
    // Calls `step` with 1 for the upper arrow and -1 for the lower one. Auto-repeat emits clicked
    // again and again while an arrow is held, so one long press gives many calls.
    UpDownArrows(QWidget* parent, std::function<void(int)> step) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const auto& [arrow, steps] :
             {std::pair{Qt::UpArrow, 1}, std::pair{Qt::DownArrow, -1}}) {
            auto* button = new QToolButton(this);
            button->setArrowType(arrow);
            button->setAutoRepeat(true);
            // Clicking an arrow leaves the keyboard focus where it was, for instance in the edit
            // field.
            button->setFocusPolicy(Qt::NoFocus);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
            button->setObjectName(steps > 0 ? "up" : "down");
            // The structured binding is copied under a new name, since before C++20 a lambda
            // cannot capture one directly.
            connect(button, &QToolButton::clicked, this, [step, s = steps] { step(s); });
            layout->addWidget(button);
        }
    }
};

} // namespace

// Keeps a reference to the window, so the window must outlive every use of this object.
PresentedWindow::PresentedWindow(dlg::Window& window, QWidget* owner, ButtonRunner runButton)
    : QDialog(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      window_(window), runButton_(std::move(runButton)) {
    setWindowTitle(Text(window.Caption()));
    setObjectName(QString("dialog-%1").arg(window.TemplateId()));
    const QFont font = TemplateFont();
    setFont(font);
    const QFontMetrics metrics(font);
    // The base units come from the same font the widgets use, so that converted places and drawn
    // text keep their proportions. They must be known before the first MapDialogRect below.
    base_ =
        dlg::BaseUnitsFromFont(metrics.horizontalAdvance(dlg::kBaseUnitLetters), metrics.height());

    // A window that is not a Dialog has no template to give its size; it gets 200 by 100 dialog
    // units.
    const auto* dialog = dynamic_cast<const dlg::Dialog*>(&window);
    const dlg::Rect client = dlg::MapDialogRect(
        {0, 0, dialog ? dialog->Template().width : 200, dialog ? dialog->Template().height : 100},
        base_);
    // Never resizable, whatever the window's styles say.
    setFixedSize(client.width, client.height);

    const std::vector<dlg::Control>& controls = window.Controls();
    // One slot per control, at the same index; Sync and WidgetAt rely on this.
    widgets_.assign(controls.size(), nullptr);
    QWidget* previousTabStop = nullptr;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QWidget* widget = Build(static_cast<int>(i), controls[i]);
        widgets_[i] = widget;
        widget->setObjectName(QString("control-%1").arg(controls[i].id));
        QRect place = ToQRect(dlg::MapDialogRect(controls[i].rect, base_));
        if (controls[i].kind == dlg::ControlKind::ComboBox) {
            // A drop-down list's template height includes the list that drops down; closed, it
            // is as tall as its field.
            place.setHeight(std::min(place.height(), widget->sizeHint().height()));
        }
        widget->setGeometry(place);
        if (controls[i].styles & cs::TabStop) {
            widget->setFocusPolicy(Qt::StrongFocus);
            // Qt's tab order is set in pairs, so each tab stop is chained to the one before it:
            // stops A, B, C give the calls (A, B) and (B, C). Controls without the style are
            // skipped and do not break the chain.
            if (previousTabStop != nullptr) {
                QWidget::setTabOrder(previousTabStop, widget);
            }
            previousTabStop = widget;
        } else {
            widget->setFocusPolicy(Qt::NoFocus);
        }
        widget->setVisible((controls[i].styles & cs::Visible) != 0);
    }
    // Group boxes only frame the controls around them: they lie below every other control and
    // let clicks through.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].kind == dlg::ControlKind::GroupBox) {
            widgets_[i]->lower();
        }
    }
    Sync();
}

// Creates the widget for the control's kind and connects its signal; texts and values are left to
// Sync. The signals used (clicked, textEdited, activated) report what the user does and are not
// emitted by setText, setCheckState or setCurrentIndex. The widget classes chosen here are the
// ones Sync casts to, so a change of kind or class must be made in both.
QWidget* PresentedWindow::Build(int index, const dlg::Control& control) {
    const int id = control.id;
    switch (control.kind) {
    case dlg::ControlKind::GroupBox: {
        auto* box = new QGroupBox(this);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    case dlg::ControlKind::StaticText:
        return new QLabel(this);
    case dlg::ControlKind::AutoCheckBox: {
        auto* check = new QCheckBox(this);
        connect(check, &QCheckBox::clicked, this,
                [this, id](bool checked) { automation::SetCheck(window_, id, checked); });
        return check;
    }
    case dlg::ControlKind::Edit: {
        auto* edit = new QLineEdit(this);
        if (control.styles & cs::Number) {
            // The pattern also matches the empty string, so the user can clear the field before
            // typing a new number. The edit owns the validator.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
        }
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            automation::SetEditText(window_, id, text.toStdString());
        });
        return edit;
    }
    case dlg::ControlKind::UpDown:
        return new UpDownArrows(
            this, [this, id](int steps) { automation::ClickUpDown(window_, id, steps); });
    case dlg::ControlKind::ComboBox: {
        auto* combo = new QComboBox(this);
        connect(combo, &QComboBox::activated, this,
                [this, id](int item) { automation::SelectComboIndex(window_, id, item); });
        return combo;
    }
    case dlg::ControlKind::PushButton: {
        QPushButton* button =
            (control.styles & cs::Multiline) ? new WrappingButton(this) : new QPushButton(this);
        connect(button, &QPushButton::clicked, this, [this, index, id] {
            // The control is looked up again at the click, because the reference passed to Build
            // is not kept and the state may have changed since. An index without a control ends
            // the click quietly.
            const dlg::Control* now = window_.ControlAt(index);
            if (now == nullptr) {
                return;
            }
            // Nothing of this object is touched afterwards: the command may take the window away.
            runButton_(*now, [this, id] { automation::PressButton(window_, id); });
        });
        return button;
    }
    }
    // A kind not handled above gets an empty widget, so that the constructor can place it like the
    // others and no slot stays null.
    return new QWidget(this);
}

// Safe to repeat: it reads the whole state each time and keeps no record of what changed. The
// static casts hold because Build chose each widget by the same kind.
void PresentedWindow::Sync() {
    const std::vector<dlg::Control>& controls = window_.Controls();
    for (std::size_t i = 0; i < controls.size() && i < widgets_.size(); ++i) {
        const dlg::Control& control = controls[i];
        QWidget* widget = widgets_[i];
        // Signals stay blocked until the end of this turn of the loop, so a refresh cannot be
        // taken for the user's input.
        const QSignalBlocker block(widget);
        const QString text = Text(control.text);
        switch (control.kind) {
        case dlg::ControlKind::GroupBox:
            static_cast<QGroupBox*>(widget)->setTitle(Caption(control.text));
            break;
        case dlg::ControlKind::StaticText:
            // A label without a buddy shows an ampersand as written, so this text is not passed
            // through Caption.
            static_cast<QLabel*>(widget)->setText(text);
            break;
        case dlg::ControlKind::AutoCheckBox: {
            auto* check = static_cast<QCheckBox*>(widget);
            check->setText(Caption(control.text));
            // The third state is enabled only while the layer reports it; once it reports checked
            // or unchecked, clicks toggle between those two again.
            check->setTristate(control.check == dlg::kIndeterminate);
            check->setCheckState(control.check == dlg::kChecked         ? Qt::Checked
                                 : control.check == dlg::kIndeterminate ? Qt::PartiallyChecked
                                                                        : Qt::Unchecked);
            break;
        }
        case dlg::ControlKind::Edit: {
            auto* edit = static_cast<QLineEdit*>(widget);
            // Typing reaches the layer and may lead to a Sync while the user is still in the
            // field. Setting an equal text again would move the cursor to the end and drop the
            // undo history.
            if (edit->text() != text) {
                edit->setText(text);
            }
            break;
        }
        case dlg::ControlKind::UpDown:
            break; // its position shows in its buddy
        case dlg::ControlKind::ComboBox: {
            auto* combo = static_cast<QComboBox*>(widget);
            QStringList items;
            for (const std::string& item : control.items) {
                items.push_back(Text(item));
            }
            QStringList shown;
            for (int k = 0; k < combo->count(); ++k) {
                shown.push_back(combo->itemText(k));
            }
            // The list is refilled only when its texts differ. The selection is set below in
            // either case, since clear() loses it and it can change alone; -1 shows no item.
            if (shown != items) {
                combo->clear();
                combo->addItems(items);
            }
            combo->setCurrentIndex(control.selection);
            break;
        }
        case dlg::ControlKind::PushButton:
            if (auto* wrapping = dynamic_cast<WrappingButton*>(widget)) {
                // The wrapping button's label takes the text as written; an ordinary button needs
                // the ampersands doubled.
                wrapping->SetCaption(text);
            } else {
                static_cast<QPushButton*>(widget)->setText(Caption(control.text));
            }
            break;
        }
    }
}

QWidget* PresentedWindow::WidgetAt(int index) const {
    // The sign is tested before the cast, as -1 would otherwise become a huge unsigned index.
    return index >= 0 && static_cast<std::size_t>(index) < widgets_.size()
               ? widgets_[static_cast<std::size_t>(index)]
               : nullptr;
}

// Searches in control order, so when several controls share an id the first one is returned.
QWidget* PresentedWindow::WidgetFor(int id) const {
    const std::vector<dlg::Control>& controls = window_.Controls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].id == id) {
            return WidgetAt(static_cast<int>(i));
        }
    }
    return nullptr;
}

void PresentedWindow::closeEvent(QCloseEvent* event) {
    // The close box asks the window; whether and how it goes is its own handlers' affair, and
    // the layer tells the presenter when it is hidden. While a command runs (the window is
    // disabled) its handlers must not run again underneath it.
    event->ignore();
    if (isEnabled()) {
        automation::RequestClose(window_);
    }
}

void PresentedWindow::reject() {
    // Escape is the framework's Cancel command.
    window_.SendCommand(dlg::kIdCancel, dlg::Notify::Clicked);
}

} // namespace editor
