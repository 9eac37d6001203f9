#pragma once
// Watching windows, for a host program that presents them on a real screen: it learns when a
// window is created, shown, hidden, changed or destroyed, and draws its controls from the
// window's state (Controls()). One observer at a time, process-wide, like the message box
// answerer. The observer runs on the user-interface thread, after the change; it must not
// create or destroy windows.

#include <functional>

namespace dlg {

class Window;

enum class WindowEvent {
    Created,   // live, hidden, controls built (before the dialog's own initialisation)
    Shown,     // became visible
    Hidden,    // became invisible, with or without a show-window notification
    Changed,   // a handler ran or a control was set from outside: any control may differ
    Destroyed, // no longer live; the object may be about to go as well: use it only as a key
};

using WindowObserver = std::function<void(Window& window, WindowEvent event)>;

// Installs the observer (an empty one removes it); returns the previous one.
WindowObserver SetWindowObserver(WindowObserver observer);

// Tells the observer, if there is one.
void NotifyWindowObserver(Window& window, WindowEvent event);

} // namespace dlg
