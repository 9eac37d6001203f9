/*
 * Reads and moves up-down controls that live in a window's control list. Each call looks the
 * control up again by id, then works on its range and position directly. SetPos and StepUpDown
 * both go through Place, which clamps the position and, with SetBuddyInt, writes it to the buddy's
 * text. StepUpDown also reads that text back, so a number typed by the user becomes the starting
 * point.
 */
#include "platform/dialog/UpDown.h"

#include "platform/dialog/IntegerText.h"
#include "platform/dialog/Window.h"

#include <algorithm>
#include <climits>
#include <string>

namespace dlg {
namespace {

// The kind is tested on the first control with this id only; an up-down listed after another
// control with the same id is not found.
Control* FindUpDown(Window& window, int id) {
    Control* control = window.FindControl(id);
    return control != nullptr && control->kind == ControlKind::UpDown ? control : nullptr;
}

// std::clamp needs its bounds in order, and a range may run downwards, so they are sorted first.
// Both are ints, so the result always fits the cast.
int Clamp(const Control& control, std::int64_t position) {
    const int low = std::min(control.lower, control.upper);
    const int high = std::max(control.lower, control.upper);
    return static_cast<int>(std::clamp<std::int64_t>(position, low, high));
}

Control* Buddy(Window& window, const Control& control) {
    // The buddy is a tab-order index; one outside the control list gives null, which callers treat
    // as having no buddy.
    return window.ControlAt(control.buddy);
}

void Place(Window& window, Control& control, std::int64_t position) {
    control.position = Clamp(control, position);
    if (control.styles & ControlStyle::SetBuddyInt) {
        if (Control* buddy = Buddy(window, control)) {
            buddy->text = std::to_string(control.position);
        }
    }
}

} // namespace

Control* UpDown::Find() const {
    return FindUpDown(window_, id_);
}

bool UpDown::SetRange(int lower, int upper) {
    Control* control = Find();
    if (control == nullptr) {
        return false;
    }
    control->lower = lower;
    control->upper = upper;
    control->position = Clamp(*control, control->position);
    return true;
}

std::pair<int, int> UpDown::GetRange() const {
    const Control* control = Find();
    return control != nullptr ? std::pair{control->lower, control->upper} : std::pair{0, 0};
}

bool UpDown::SetPos(int position) {
    Control* control = Find();
    if (control == nullptr) {
        return false;
    }
    Place(window_, *control, position);
    return true;
}

int UpDown::GetPos() const {
    const Control* control = Find();
    return control != nullptr ? control->position : 0;
}

bool StepUpDown(Window& window, int id, int steps) {
    Control* control = FindUpDown(window, id);
    if (control == nullptr) {
        return false;
    }
    std::int64_t start = control->position;
    if (const Control* buddy = Buddy(window, *control)) {
        if (const auto typed = ParseInteger(buddy->text)) {
            // Limiting the typed value to int range keeps the 64-bit addition below from
            // overflowing, even for saturated text.
            start = std::clamp<std::int64_t>(*typed, INT_MIN, INT_MAX);
        }
    }
    // With lower 10 and upper 0 the direction is -1, so one step from 4 gives 3. In a range of 1
    // to 5, a typed 7 stepped once becomes 8 and is clamped to 5.
    const std::int64_t direction = control->upper >= control->lower ? 1 : -1;
    Place(window, *control, start + direction * steps);
    return true;
}

} // namespace dlg
