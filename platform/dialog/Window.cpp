/*
 * Keeps the life cycle of a window: CreateLive makes it live and hidden, ShowWindow changes its
 * visibility, and DestroyWindow ends it while the C++ object remains. Handlers run through
 * Dispatch, which sets the module state, contains their exceptions and reports the change to the
 * observer. A handler may destroy its own window, so live_ is tested again after a dispatch
 * wherever later steps depend on it. The registry and the active window are shared with other
 * windows through the detail functions.
 */
#include "platform/dialog/Window.h"

#include "platform/dialog/HandlerFaults.h"
#include "platform/dialog/WindowObserver.h"
#include "platform/dialog/WindowRegistryDetail.h"
#include "platform/module/ModuleState.h"

#include <exception>
#include <optional>

namespace dlg {

// The observer gets a reference to an object whose derived part is gone, so virtual calls on it
// reach Window's own versions. After DestroyWindow live_ is false and nothing is reported twice.
Window::~Window() {
    if (live_) {
        detail::UnregisterWindow(this);
        live_ = false;
        NotifyWindowObserver(*this, WindowEvent::Destroyed);
    }
}

bool Window::IsActive() const {
    return live_ && detail::GetActiveWindow() == this;
}

void Window::ModifyStyle(unsigned remove, unsigned add) {
    // A bit in both arguments ends up set: style 0x6 with remove 0x3 and add 0x1 becomes 0x5.
    style_ = (style_ & ~remove) | add;
}

void Window::BringToTop(bool activate) {
    if (!live_) {
        return;
    }
    zOrder_ = detail::NextZOrder();
    if (activate) {
        detail::SetActiveWindow(this);
    }
}

bool Window::ShowWindow(ShowCommand command) {
    if (!live_) {
        return false;
    }
    const bool wasVisible = visible_;
    if (command == ShowCommand::Show) {
        if (!wasVisible) {
            DispatchShowWindow(true, ShowStatus::Command);
            // OnShowWindow may have destroyed the window; going on would mark a dead window
            // visible and activate it.
            if (!live_) {
                return wasVisible;
            }
            visible_ = true;
            hiddenWithOwner_ = false;
            NotifyWindowObserver(*this, WindowEvent::Shown);
        }
        // Also reached when the window was already visible, so a repeated Show still raises and
        // activates it.
        BringToTop(true);
    } else if (wasVisible) {
        DispatchShowWindow(false, ShowStatus::Command);
        // If the handler destroyed the window, visible_ is already false and no Hidden event
        // follows the Destroyed one.
        HideWithoutNotification();
    }
    return wasVisible;
}

void Window::DestroyWindow() {
    if (!live_) {
        return;
    }
    Dispatch("OnDestroy", [this] { OnDestroy(); });
    if (!live_) {
        return; // destroyed again from inside OnDestroy
    }
    detail::UnregisterWindow(this);
    live_ = false;
    visible_ = false;
    hiddenWithOwner_ = false;
    // Control pointers obtained from FindControl or ControlAt dangle from here on.
    controls_.clear();
    moduleState_ = nullptr;
    NotifyWindowObserver(*this, WindowEvent::Destroyed);
}

bool Window::SendCloseRequest() {
    if (!live_) {
        return false;
    }
    Dispatch("OnClose", [this] { OnClose(); });
    return true;
}

bool Window::SendCommand(int id, Notify code) {
    if (!live_) {
        return false;
    }
    // GetMessageMap is virtual, so the search starts at the most derived map. Only the map
    // decides: the id need not belong to a control in the list.
    const CommandEntry* entry = FindCommandEntry(GetMessageMap(), id, code);
    if (entry == nullptr) {
        return false;
    }
    // The label a fault is logged under, such as "command 1001 clicked".
    const std::string event = "command " + std::to_string(id) +
                              (code == Notify::Clicked ? " clicked" : " selection changed");
    Dispatch(event, [this, entry] { entry->invoke(*this); });
    return true;
}

Control* Window::FindControl(int id) {
    for (Control& control : controls_) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

const Control* Window::FindControl(int id) const {
    // The cast only reuses the other overload's search, which modifies nothing.
    return const_cast<Window*>(this)->FindControl(id);
}

Control* Window::ControlAt(int index) {
    if (index < 0 || index >= static_cast<int>(controls_.size())) {
        return nullptr;
    }
    return &controls_[static_cast<std::size_t>(index)];
}

std::string Window::GetItemText(int id) const {
    const Control* control = FindControl(id);
    return control != nullptr ? control->text : std::string{};
}

bool Window::SetItemText(int id, std::string_view text) {
    Control* control = FindControl(id);
    if (control == nullptr || control->kind == ControlKind::ComboBox ||
        control->kind == ControlKind::UpDown) {
        return false;
    }
    control->text = text;
    return true;
}

int Window::GetCheck(int id) const {
    const Control* control = FindControl(id);
    return control != nullptr && control->kind == ControlKind::AutoCheckBox ? control->check : -1;
}

bool Window::SetCheck(int id, int state) {
    Control* control = FindControl(id);
    // The state is checked as a range, so this relies on kUnchecked being the lowest check value
    // and kIndeterminate the highest.
    if (control == nullptr || control->kind != ControlKind::AutoCheckBox || state < kUnchecked ||
        state > kIndeterminate) {
        return false;
    }
    control->check = state;
    return true;
}

const MessageMap& Window::GetMessageMap() const {
    return StaticMessageMap();
}

const MessageMap& Window::StaticMessageMap() {
    // The root of the map chain: its null base ends the search in FindCommandEntry, and having no
    // entries it matches nothing.
    static const MessageMap map{};
    return map;
}

void Window::OnShowWindow(bool, int) {}

void Window::OnClose() {
    DestroyWindow();
}

bool Window::CreateLive(const std::string& caption, int templateId, unsigned style,
                        OwnerHandle owner, std::vector<Control> controls) {
    if (live_) {
        return false;
    }
    caption_ = caption;
    templateId_ = templateId;
    style_ = style;
    owner_ = owner;
    controls_ = std::move(controls);
    // Captured once here, so handlers later run under the creator's module state, whatever is
    // current when they are called.
    moduleState_ = vmod::CurrentModuleState();
    // All fields are set before registration and the Created event, so the observer sees a
    // complete window. dispatchDepth_ is left alone: a handler may be re-creating its window, and
    // a reset would take the outer Dispatch's count to -1.
    live_ = true;
    visible_ = false;
    hiddenWithOwner_ = false;
    zOrder_ = detail::NextZOrder();
    detail::RegisterWindow(this);
    NotifyWindowObserver(*this, WindowEvent::Created);
    return true;
}

void Window::HideWithoutNotification() {
    const bool wasVisible = visible_;
    visible_ = false;
    hiddenWithOwner_ = false;
    // Another window may be the active one; it must stay so when this one is hidden.
    if (detail::GetActiveWindow() == this) {
        detail::SetActiveWindow(nullptr);
    }
    if (wasVisible) {
        NotifyWindowObserver(*this, WindowEvent::Hidden);
    }
}

bool Window::Dispatch(std::string_view event, const std::function<void()>& fn) {
    bool completed = false;
    ++dispatchDepth_;
    {
        vmod::ModuleStateGuard guard(moduleState_);
        std::optional<HandlerFault> fault;
        try {
            fn();
            completed = true;
        } catch (const std::exception& error) {
            fault = HandlerFault{caption_, std::string(event), error.what()};
        } catch (...) {
            fault = HandlerFault{caption_, std::string(event), "unknown exception"};
        }
        // Handled outside the catch blocks but still inside the guard's scope, so OnHandlerFault
        // runs under the same module state as the handler. The fault is recorded first, so it is
        // kept even if the report throws.
        if (fault) {
            detail::RecordHandlerFault(*fault);
            try {
                OnHandlerFault(*fault);
            } catch (...) {
                // The fault is logged; a failing report must not let anything escape.
            }
        }
    }
    // Handlers nest (a command exchanges data); the observer hears once, when the outer one ends.
    if (--dispatchDepth_ == 0 && live_) {
        // If a command handler calls DestroyWindow, the depth goes 1, 2 for OnDestroy, 1, then 0.
        // By then live_ is false, so no Changed event follows Destroyed.
        NotifyWindowObserver(*this, WindowEvent::Changed);
    }
    return completed;
}

void Window::DispatchShowWindow(bool show, int status) {
    Dispatch("OnShowWindow", [this, show, status] { OnShowWindow(show, status); });
}

} // namespace dlg
