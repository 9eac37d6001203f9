/*
 * Keeps one process-wide list of window pointers, the active window and a z-order counter, and
 * searches the list from its front for lookups. Windows enter and leave through the detail
 * functions, and the registry does not own them. The two owner notifications walk the same list:
 * minimising hides an owner's visible windows and marks them with hiddenWithOwner_, and restoring
 * shows the marked ones again.
 */
#include "platform/dialog/WindowRegistry.h"

#include "platform/dialog/WindowObserver.h"
#include "platform/dialog/WindowRegistryDetail.h"

#include <algorithm>

namespace dlg {
namespace {

struct Registry {
    std::vector<Window*> windows;
    Window* active = nullptr;
    std::uint64_t lastZOrder = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

namespace detail {

void RegisterWindow(Window* window) {
    if (!IsRegistered(window)) {
        TheRegistry().windows.push_back(window);
    }
}

void UnregisterWindow(Window* window) {
    Registry& registry = TheRegistry();
    // Compares pointer values only, so the window is not read here; erasing an unlisted one does
    // nothing.
    std::erase(registry.windows, window);
    if (registry.active == window) {
        registry.active = nullptr;
    }
}

bool IsRegistered(const Window* window) {
    const auto& windows = TheRegistry().windows;
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

std::uint64_t NextZOrder() {
    return ++TheRegistry().lastZOrder;
}

void SetActiveWindow(Window* window) {
    TheRegistry().active = window;
}

Window* GetActiveWindow() {
    return TheRegistry().active;
}

} // namespace detail

std::vector<Window*> Windows() {
    // Returns a copy, so callers can loop over it while handlers register or unregister windows.
    return TheRegistry().windows;
}

Window* FindWindowByCaption(std::string_view caption) {
    for (Window* window : TheRegistry().windows) {
        if (window->Caption() == caption) {
            return window;
        }
    }
    return nullptr;
}

Window* FindWindowByTemplateId(int templateId) {
    for (Window* window : TheRegistry().windows) {
        if (window->TemplateId() == templateId) {
            return window;
        }
    }
    return nullptr;
}

Window* ActiveWindow() {
    return TheRegistry().active;
}

// Both walk a snapshot: a handler may create or destroy windows, so each window is checked
// to be still live before it is notified.
void NotifyOwnerMinimized(OwnerHandle owner) {
    for (Window* window : Windows()) {
        // The registration test must come first: it compares the pointer alone, while the other
        // two read the object.
        if (!detail::IsRegistered(window) || window->Owner() != owner || !window->IsVisible()) {
            continue;
        }
        window->DispatchShowWindow(false, ShowStatus::ParentClosing);
        // The handler may have hidden the window itself; then it is not marked here.
        if (window->IsVisible()) {
            window->visible_ = false;
            window->hiddenWithOwner_ = true;
            if (detail::GetActiveWindow() == window) {
                detail::SetActiveWindow(nullptr);
            }
            NotifyWindowObserver(*window, WindowEvent::Hidden);
        }
    }
}

void NotifyOwnerRestored(OwnerHandle owner) {
    for (Window* window : Windows()) {
        if (!detail::IsRegistered(window) || window->Owner() != owner ||
            !window->hiddenWithOwner_) {
            continue;
        }
        // Cleared before the handler runs, so a nested restore skips this window.
        window->hiddenWithOwner_ = false;
        // A window shown again in the meantime only loses its mark.
        if (window->HasWindow() && !window->visible_) {
            window->DispatchShowWindow(true, ShowStatus::ParentOpening);
            if (window->HasWindow()) {
                window->visible_ = true;
                NotifyWindowObserver(*window, WindowEvent::Shown);
            }
        }
    }
}

} // namespace dlg
