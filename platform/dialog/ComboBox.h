#pragma once
// A combo-box object that a dialog member can be bound to (ExchangeControl in DataExchange.h,
// or Attach). It does not own the control: it names a control of a live window, so every call
// on a window that has been destroyed, or on an unbound object, fails with kComboError.
// Programmatic changes send no notification; only a user's choice does (see Automation.h).
//
// The object must not outlive the window object it is bound to; as a member of that dialog
// it never does.

#include <string>
#include <string_view>

namespace dlg {

class Window;
struct Control;

inline constexpr int kComboError = -1;

class ComboBox {
public:
    ComboBox() = default;
    ComboBox(Window& window, int id) { Attach(window, id); }

    // Binds to the combo box with this id of the window. Returns false (and stays unbound)
    // when the window has no such combo box.
    bool Attach(Window& window, int id);
    void Detach();
    bool IsBound() const { return window_ != nullptr; }
    int Id() const { return id_; }

    // Appends an item; returns its index, or kComboError.
    int AddString(std::string_view text);
    // Removes every item and the selection.
    void ResetContent();
    int GetCount() const;
    // The selected index, or kComboError when nothing is selected.
    int GetCurSel() const;
    // Selects the item at index and returns index. An index out of range (or -1) clears the
    // selection and returns kComboError.
    int SetCurSel(int index);
    // The item's text; empty for an index out of range.
    std::string GetLBText(int index) const;

private:
    Control* Find() const;

    Window* window_ = nullptr;
    int id_ = 0;
};

} // namespace dlg
