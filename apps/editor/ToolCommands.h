#pragma once
// What a press of a button of the plug-in's tool window runs as, for the command runner: its
// label (the button's caption), a bake (offered Cancel from the start, with its note when
// cancelled) or a light tool (the document gives it an undo step).

#include "apps/editor/CommandRunner.h"
#include "platform/dialog/Control.h"

#include <functional>

namespace editor {

// `press` presses the button in the dialog layer; `followsEdits` for the bake that Auto Bake
// starts.
CommandRunner::Command ToolButtonCommand(const dlg::Control& button, std::function<void()> press,
                                         bool followsEdits);

} // namespace editor
