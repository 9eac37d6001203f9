#pragma once
// A top-level window: a C++ object that may have a live window (between creation and
// destruction), with an owner, a visibility, window styles, a place in the z-order and its
// controls. Windows are created from templates by Dialog (Dialog.h); this class holds what
// every window shares and sends the notifications.
//
// Threading: like the platform's own windows, every window belongs to the one user-interface
// thread. Nothing here locks; call it from that thread only.
//
// Notifications that reach the virtuals below (show-window, close, commands, destroy) run
// through a dispatcher that contains exceptions: see HandlerFaults.h. A program that presents
// windows on a screen learns of every change through WindowObserver.h.

#include "platform/dialog/Control.h"
#include "platform/dialog/HandlerFaults.h"
#include "platform/dialog/MessageMap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vmod {
struct ModuleState;
}

namespace dlg {

// The host's own windows are opaque to the framework: it only passes them around as owners.
using OwnerHandle = void*;

enum class ShowCommand {
    Hide,
    Show, // shows and activates the window
};

// The status argument of OnShowWindow: why the window is shown or hidden.
namespace ShowStatus {
inline constexpr int Command = 0;       // a ShowWindow call
inline constexpr int ParentClosing = 1; // the owner window is being minimised
inline constexpr int ParentOpening = 3; // the owner window is being restored
} // namespace ShowStatus

// Command ids the framework itself knows.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

class Window {
public:
    Window() = default;
    // Unregisters a live window without sending notifications: a derived object is already
    // gone by then. Call DestroyWindow first to have OnDestroy run.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // True between creation and DestroyWindow.
    bool HasWindow() const { return live_; }
    bool IsVisible() const { return live_ && visible_; }
    // The active window is the one last shown with ShowCommand::Show (or activated by
    // BringToTop); hiding or destroying it leaves no window active.
    bool IsActive() const;

    OwnerHandle Owner() const { return owner_; }
    const std::string& Caption() const { return caption_; }
    int TemplateId() const { return templateId_; }
    // WindowStyle bits except Visible: visibility is IsVisible().
    unsigned Style() const { return style_; }
    // Clears the bits in remove, then sets those in add (WindowStyle bits).
    void ModifyStyle(unsigned remove, unsigned add);

    // Position in the z-order: a higher number is nearer the top.
    std::uint64_t ZOrder() const { return zOrder_; }
    // Moves the window to the top of the z-order without moving or sizing it; it becomes the
    // active window only when activate is true.
    void BringToTop(bool activate);

    // Shows or hides the window. A window that changes visibility is first sent
    // OnShowWindow(show, ShowStatus::Command) (so IsVisible still tells the old state inside the
    // handler); a command that changes nothing sends nothing. Show also activates the window.
    // Returns whether the window was visible before; false for a window that is not live.
    bool ShowWindow(ShowCommand command);

    // Sends OnDestroy, then removes the window and its controls. No show notification. The C++
    // object stays and can be created again.
    void DestroyWindow();

    // The close request of the caption's close box or the system menu: runs OnClose.
    // Returns false when the window is not live.
    bool SendCloseRequest();

    // Routes a control notification through the message map (see MessageMap.h). Returns true
    // when a handler was found and run (even if it threw); false when none matched or the
    // window is not live.
    bool SendCommand(int id, Notify code);

    // Controls, in tab order. Empty while the window is not live.
    const std::vector<Control>& Controls() const { return controls_; }
    // The first control with this id, or null.
    Control* FindControl(int id);
    const Control* FindControl(int id) const;
    // The control at this tab-order index, or null.
    Control* ControlAt(int index);

    // Programmatic control access; none of these sends a notification. Setters return false
    // when there is no such control or it does not have the property.
    std::string GetItemText(int id) const;           // empty for an unknown control
    bool SetItemText(int id, std::string_view text); // not for combo boxes and up-downs
    int GetCheck(int id) const;                      // -1 for a control that is no check box
    bool SetCheck(int id, int state);                // kUnchecked, kChecked or kIndeterminate

    virtual const MessageMap& GetMessageMap() const;
    static const MessageMap& StaticMessageMap();

protected:
    // Sent before the window is shown (show true) or hidden; status is a ShowStatus value.
    virtual void OnShowWindow(bool show, int status);
    // Default: destroys the window.
    virtual void OnClose();
    virtual void OnDestroy() {}
    // After a handler of this window threw and the fault was logged: the window's own code may
    // tell its user (the plug-in posts it to its host). Whatever this throws is dropped.
    virtual void OnHandlerFault(const HandlerFault&) {}

    // Makes the window live: registered, hidden, with the given look and controls. Returns
    // false when it is already live. The module state current now is the one handlers of this
    // window run under.
    bool CreateLive(const std::string& caption, int templateId, unsigned style, OwnerHandle owner,
                    std::vector<Control> controls);
    // Hides a visible window without sending OnShowWindow.
    void HideWithoutNotification();

    // Runs fn with this window's module state current; an exception is logged under `event`
    // (see HandlerFaults.h) and goes no further. Returns false when fn threw.
    bool Dispatch(std::string_view event, const std::function<void()>& fn);

private:
    friend void NotifyOwnerMinimized(OwnerHandle owner);
    friend void NotifyOwnerRestored(OwnerHandle owner);

    void DispatchShowWindow(bool show, int status);

    bool live_ = false;
    bool visible_ = false;
    bool hiddenWithOwner_ = false; // hidden because the owner was minimised
    std::string caption_;
    int templateId_ = 0;
    unsigned style_ = 0;
    OwnerHandle owner_ = nullptr;
    std::uint64_t zOrder_ = 0;
    int dispatchDepth_ = 0;
    std::vector<Control> controls_;
    vmod::ModuleState* moduleState_ = nullptr;
};

} // namespace dlg
