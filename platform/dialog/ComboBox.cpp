/*
 * Works on a combo box through a stored window pointer and control id instead of a pointer to the
 * control. Each operation on the items or the selection calls Find, which looks the control up
 * again and checks its kind, so a control that is gone yields an error or empty value rather than
 * a stale pointer. Attach must succeed before these operations have any effect.
 */
#include "platform/dialog/ComboBox.h"

#include "platform/dialog/Window.h"

namespace dlg {
namespace {

bool IsCombo(const Control* control) {
    return control != nullptr && control->kind == ControlKind::ComboBox;
}

} // namespace

bool ComboBox::Attach(Window& window, int id) {
    // A failed attach returns before the members are touched, so an earlier binding stays in
    // force.
    if (!IsCombo(window.FindControl(id))) {
        return false;
    }
    window_ = &window;
    id_ = id;
    return true;
}

void ComboBox::Detach() {
    window_ = nullptr;
    id_ = 0;
}

Control* ComboBox::Find() const {
    if (window_ == nullptr) {
        return nullptr;
    }
    Control* control = window_->FindControl(id_);
    return IsCombo(control) ? control : nullptr;
}

int ComboBox::AddString(std::string_view text) {
    Control* control = Find();
    if (control == nullptr) {
        return kComboError;
    }
    control->items.emplace_back(text);
    return static_cast<int>(control->items.size()) - 1;
}

void ComboBox::ResetContent() {
    if (Control* control = Find()) {
        control->items.clear();
        // Without this the old index would point into an empty list.
        control->selection = -1;
    }
}

int ComboBox::GetCount() const {
    const Control* control = Find();
    return control != nullptr ? static_cast<int>(control->items.size()) : kComboError;
}

int ComboBox::GetCurSel() const {
    const Control* control = Find();
    return control != nullptr && control->selection >= 0 ? control->selection : kComboError;
}

int ComboBox::SetCurSel(int index) {
    Control* control = Find();
    if (control == nullptr) {
        return kComboError;
    }
    // With three items, 3 and -1 both clear the selection.
    if (index < 0 || index >= static_cast<int>(control->items.size())) {
        control->selection = -1;
        return kComboError;
    }
    control->selection = index;
    return index;
}

std::string ComboBox::GetLBText(int index) const {
    const Control* control = Find();
    if (control == nullptr || index < 0 || index >= static_cast<int>(control->items.size())) {
        return {};
    }
    return control->items[static_cast<std::size_t>(index)];
}

} // namespace dlg
