#pragma once
// The windows that exist in the process, shared by the host program and every module that
// links this library. Only live windows are listed (created and not yet destroyed).

#include "platform/dialog/Window.h"

#include <string_view>
#include <vector>

namespace dlg {

// Live windows in the order they were created.
std::vector<Window*> Windows();
// The first live window with this caption, or null.
Window* FindWindowByCaption(std::string_view caption);
// The first live window created from the template with this id, or null.
Window* FindWindowByTemplateId(int templateId);
// The active window, or null.
Window* ActiveWindow();

// The owner window is being minimised: every visible window it owns is sent
// OnShowWindow(false, ShowStatus::ParentClosing) and hidden. Windows that are already hidden
// are left alone.
void NotifyOwnerMinimized(OwnerHandle owner);
// The owner window is being restored: the windows that its minimising hid are sent
// OnShowWindow(true, ShowStatus::ParentOpening) and shown again (without activation).
void NotifyOwnerRestored(OwnerHandle owner);

} // namespace dlg
