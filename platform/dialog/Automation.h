#pragma once
// Driving windows as a user would, for a host program or a test: find a window, read and set
// its controls, press its buttons, close it. Everything runs synchronously on the caller's
// thread and returns when the window's handlers have finished; nothing a handler throws
// reaches the caller (see HandlerFaults.h).
//
// Setters act like a user: they refuse (return false) when the window is not live or not
// visible, when there is no such control, or when the control is of another kind. Readers
// work on hidden windows too.

#include "platform/dialog/Control.h"
#include "platform/dialog/WindowRegistry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dlg::automation {

using dlg::FindWindowByCaption;
using dlg::FindWindowByTemplateId;

// A copy of the window's controls in tab order (empty when it is not live).
std::vector<Control> EnumerateControls(const Window& window);

bool IsVisible(const Window& window);

// Check box state (kUnchecked, kChecked, kIndeterminate), or nothing.
std::optional<int> GetCheck(const Window& window, int id);
// Clicks the check box when its state is not already the wanted one, which sets it and sends
// Notify::Clicked, as a user's click would.
bool SetCheck(Window& window, int id, bool checked);

// The text of an edit, static text, group box or button; for a combo box, its selected item
// (empty when none). Nothing for an unknown control.
std::optional<std::string> GetText(const Window& window, int id);
// Replaces an edit's text as a paste would: every character is taken, even in a digits-only
// edit (that is how such an edit comes to hold a non-number).
bool SetEditText(Window& window, int id, std::string_view text);
// Replaces an edit's text as typing would: a digits-only edit drops every character that is
// not a digit. Returns false when a character was dropped (the rest is still typed).
bool TypeEditText(Window& window, int id, std::string_view text);

// The selected index of a combo box (-1 for none), or nothing.
std::optional<int> GetComboSelection(const Window& window, int id);
// The items of a combo box (empty for an unknown control).
std::vector<std::string> GetComboItems(const Window& window, int id);
// Chooses an item as a user would and sends Notify::SelChange, even when the item was
// already selected. False for an index out of range (nothing is sent).
bool SelectComboIndex(Window& window, int id, int index);
// As SelectComboIndex, for the first item whose text equals text exactly.
bool SelectComboText(Window& window, int id, std::string_view text);

// Clicks an up-down control's arrows steps times (negative: the other arrow).
bool ClickUpDown(Window& window, int id, int steps);

// Clicks a push button: sends Notify::Clicked through the window's message map. False when the
// button cannot be reached, or when a handler threw while the click was handled (the command
// failed).
bool PressButton(Window& window, int id);

// The close box of a visible window: sends the close request.
bool RequestClose(Window& window);

} // namespace dlg::automation
