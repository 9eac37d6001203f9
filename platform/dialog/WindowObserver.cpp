#include "platform/dialog/WindowObserver.h"

#include <utility>

namespace dlg {
namespace {

WindowObserver& TheObserver() {
    static WindowObserver observer;
    return observer;
}

} // namespace

WindowObserver SetWindowObserver(WindowObserver observer) {
    std::swap(TheObserver(), observer);
    return observer;
}

void NotifyWindowObserver(Window& window, WindowEvent event) {
    // A copy: the observer may replace itself.
    if (const WindowObserver observer = TheObserver()) {
        observer(window, event);
    }
}

} // namespace dlg
