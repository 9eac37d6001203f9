#pragma once
// Access to an up-down control of a live window (not owning; cheap to make on the spot):
//
//     dlg::UpDown(dialog, 1015).SetRange(1, 5);
//
// An up-down control with ControlStyle::SetBuddyInt writes its position into its buddy's
// text whenever the position changes. Positions are kept inside the range.

#include <utility>

namespace dlg {

class Window;
struct Control;

class UpDown {
public:
    UpDown(Window& window, int id) : window_(window), id_(id) {}

    // Sets the range (lower may exceed upper: the arrows then count down) and brings the
    // position inside it. Returns false when there is no such up-down control.
    bool SetRange(int lower, int upper);
    // Returns {lower, upper}; {0, 0} when there is no such control.
    std::pair<int, int> GetRange() const;
    // Sets the position, clamped to the range, and updates the buddy. Returns false when there
    // is no such control.
    bool SetPos(int position);
    // The position; 0 when there is no such control.
    int GetPos() const;

private:
    Control* Find() const;

    Window& window_;
    int id_;
};

// Moves an up-down control's position by steps clicks of its arrows (positive: the arrow
// towards the upper end of the range), starting from the buddy's integer when the buddy holds
// one, clamped to the range; updates the buddy. Returns false when there is no such control.
bool StepUpDown(Window& window, int id, int steps);

} // namespace dlg
