#pragma once
// The live state of one control of a window, as plain data. Windows own their controls;
// readers get copies or const references.

#include "platform/dialog/DialogTemplate.h"

#include <string>
#include <vector>

namespace dlg {

// Check box states.
inline constexpr int kUnchecked = 0;
inline constexpr int kChecked = 1;
inline constexpr int kIndeterminate = 2;

struct Control {
    int id = 0;
    ControlKind kind = ControlKind::StaticText;
    std::string text; // caption, or an edit's contents (combo boxes keep theirs in items)
    Rect rect;
    unsigned styles = 0;

    int check = kUnchecked; // check boxes

    std::vector<std::string> items; // combo boxes
    int selection = -1;             // combo boxes: the selected item, -1 for none

    // Up-down controls. The range starts out inverted (100 down to 0), as on the platform
    // this stands in for, until the owner sets one.
    int lower = 100;
    int upper = 0;
    int position = 0;
    int buddy = -1; // index of the buddy control in the window's control list, -1 for none
};

// A control in its just-created state.
Control MakeControl(const ControlTemplate& source);

} // namespace dlg
