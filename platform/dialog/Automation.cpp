/*
 * Plays the part of a user on a window's controls. Functions that change a control first pass
 * through Reachable, which demands a visible window and a control of the right kind; readers use
 * Find or a plain lookup. A change is written into the control first and announced afterwards, as
 * a command to the window's handlers or as a Changed event to the observer, so whoever is told
 * already sees the new state.
 */
#include "platform/dialog/Automation.h"

#include "platform/dialog/HandlerFaults.h"
#include "platform/dialog/UpDown.h"
#include "platform/dialog/WindowObserver.h"

namespace dlg::automation {
namespace {

// A control the user can reach: the window is live and visible and the control has the kind.
Control* Reachable(Window& window, int id, ControlKind kind) {
    if (!window.IsVisible()) {
        return nullptr;
    }
    Control* control = window.FindControl(id);
    return control != nullptr && control->kind == kind ? control : nullptr;
}

const Control* Find(const Window& window, int id, ControlKind kind) {
    const Control* control = window.FindControl(id);
    return control != nullptr && control->kind == kind ? control : nullptr;
}

// The plain range test does not depend on the locale and is well defined for negative char values,
// which std::isdigit is not.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::vector<Control> EnumerateControls(const Window& window) {
    return window.Controls();
}

bool IsVisible(const Window& window) {
    return window.IsVisible();
}

std::optional<int> GetCheck(const Window& window, int id) {
    const Control* control = Find(window, id, ControlKind::AutoCheckBox);
    return control != nullptr ? std::optional<int>(control->check) : std::nullopt;
}

bool SetCheck(Window& window, int id, bool checked) {
    Control* control = Reachable(window, id, ControlKind::AutoCheckBox);
    if (control == nullptr) {
        return false;
    }
    const int wanted = checked ? kChecked : kUnchecked;
    // An indeterminate box (2) differs from both wanted values, so it is set in one step and sends
    // a single click.
    if (control->check != wanted) {
        control->check = wanted;
        window.SendCommand(id, Notify::Clicked);
    }
    return true;
}

std::optional<std::string> GetText(const Window& window, int id) {
    const Control* control = window.FindControl(id);
    if (control == nullptr) {
        return std::nullopt;
    }
    if (control->kind == ControlKind::ComboBox) {
        // A selection of -1 turns into a huge index here, but the sign test below runs first and
        // yields an empty string.
        const auto selection = static_cast<std::size_t>(control->selection);
        return control->selection >= 0 && selection < control->items.size()
                   ? control->items[selection]
                   : std::string{};
    }
    return control->text;
}

bool SetEditText(Window& window, int id, std::string_view text) {
    Control* control = Reachable(window, id, ControlKind::Edit);
    if (control == nullptr) {
        return false;
    }
    control->text = text;
    NotifyWindowObserver(window, WindowEvent::Changed);
    return true;
}

bool TypeEditText(Window& window, int id, std::string_view text) {
    Control* control = Reachable(window, id, ControlKind::Edit);
    if (control == nullptr) {
        return false;
    }
    const bool digitsOnly = (control->styles & ControlStyle::Number) != 0;
    bool allTaken = true;
    control->text.clear();
    for (char c : text) {
        // Typing 1a2 into a digits-only edit leaves 12 and returns false; an empty text just
        // clears the edit and returns true.
        if (digitsOnly && !IsDigit(c)) {
            allTaken = false;
            continue;
        }
        control->text += c;
    }
    NotifyWindowObserver(window, WindowEvent::Changed);
    return allTaken;
}

std::optional<int> GetComboSelection(const Window& window, int id) {
    const Control* control = Find(window, id, ControlKind::ComboBox);
    return control != nullptr ? std::optional<int>(control->selection) : std::nullopt;
}

std::vector<std::string> GetComboItems(const Window& window, int id) {
    const Control* control = Find(window, id, ControlKind::ComboBox);
    return control != nullptr ? control->items : std::vector<std::string>{};
}

bool SelectComboIndex(Window& window, int id, int index) {
    Control* control = Reachable(window, id, ControlKind::ComboBox);
    if (control == nullptr || index < 0 || index >= static_cast<int>(control->items.size())) {
        return false;
    }
    control->selection = index;
    // Handlers run inside this call and may change the items or destroy the window, so control is
    // not used after it.
    window.SendCommand(id, Notify::SelChange);
    return true;
}

bool SelectComboText(Window& window, int id, std::string_view text) {
    const Control* control = Reachable(window, id, ControlKind::ComboBox);
    if (control == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < control->items.size(); ++i) {
        if (control->items[i] == text) {
            // Returning straight away ends the search before it can touch a list that the handlers
            // may have altered.
            return SelectComboIndex(window, id, static_cast<int>(i));
        }
    }
    return false;
}

bool ClickUpDown(Window& window, int id, int steps) {
    if (Reachable(window, id, ControlKind::UpDown) == nullptr) {
        return false;
    }
    const bool stepped = StepUpDown(window, id, steps);
    // The observer is told even when StepUpDown reports false.
    NotifyWindowObserver(window, WindowEvent::Changed);
    return stepped;
}

bool PressButton(Window& window, int id) {
    if (Reachable(window, id, ControlKind::PushButton) == nullptr) {
        return false;
    }
    // A handler that threw (here or in anything it caused) means the command did not do its
    // work: the caller must not carry on as if it had.
    const std::size_t faultsBefore = HandlerFaultCount();
    // The running count is compared rather than the length of the fault list, because a handler
    // that clears the list would otherwise hide its fault.
    window.SendCommand(id, Notify::Clicked);
    return HandlerFaultCount() == faultsBefore;
}

bool RequestClose(Window& window) {
    // The visibility test comes first, so a hidden window gets no close request.
    return window.IsVisible() && window.SendCloseRequest();
}

} // namespace dlg::automation
