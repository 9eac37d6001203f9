/*
 * Builds a window from a template and handles its OK, Cancel and close request. Create makes the
 * controls, lets OnInitDialog fill them through UpdateData(false), and shows the window last. OK
 * goes through UpdateData(true) and ends the dialog only if that succeeds, so a rejected value
 * leaves it open for correction.
 */
#include "platform/dialog/Dialog.h"

#include "platform/dialog/DataExchange.h"

namespace dlg {
namespace {

std::vector<Control> BuildControls(const DialogTemplate& dialogTemplate) {
    std::vector<Control> controls;
    controls.reserve(dialogTemplate.controls.size());
    for (const ControlTemplate& source : dialogTemplate.controls) {
        Control control = MakeControl(source);
        if (control.kind == ControlKind::UpDown && (control.styles & ControlStyle::AutoBuddy) &&
            !controls.empty()) {
            // The buddy is kept as an index because pointers into the vector would break if it
            // reallocated; an up-down listed first keeps -1.
            control.buddy = static_cast<int>(controls.size()) - 1;
            if (control.styles & ControlStyle::AlignRight) {
                // Beside the buddy's right edge, as tall as the buddy.
                const Rect& buddy = controls.back().rect;
                // A buddy at x 10 with width 30 puts the arrows at x 40; they keep their own
                // width.
                control.rect = {buddy.x + buddy.width, buddy.y, control.rect.width, buddy.height};
            }
        }
        controls.push_back(std::move(control));
    }
    return controls;
}

} // namespace

bool Dialog::Create(const DialogTemplate& dialogTemplate, OwnerHandle owner) {
    if (HasWindow()) {
        return false;
    }
    template_ = dialogTemplate;
    result_ = 0;
    // Visible is masked out so the window is not created as shown before OnInitDialog has run.
    CreateLive(dialogTemplate.caption, dialogTemplate.id,
               dialogTemplate.styles & ~WindowStyle::Visible, owner, BuildControls(dialogTemplate));
    Dispatch("OnInitDialog", [this] { OnInitDialog(); });
    // OnInitDialog may have destroyed the window, so its existence is checked again.
    if (HasWindow() && (dialogTemplate.styles & WindowStyle::Visible)) {
        ShowWindow(ShowCommand::Show);
    }
    return true;
}

bool Dialog::UpdateData(bool saveAndValidate) {
    if (!HasWindow()) {
        return false;
    }
    DataExchange exchange(*this, saveAndValidate);
    const bool completed =
        Dispatch("DoDataExchange", [this, &exchange] { DoDataExchange(exchange); });
    // Both tests are needed: a failed validation lets DoDataExchange return normally, while a
    // throw need not set Failed().
    return completed && !exchange.Failed();
}

void Dialog::EndDialog(int result) {
    result_ = result;
    HideWithoutNotification();
}

bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnOK() {
    if (UpdateData(true)) {
        EndDialog(kIdOk);
    }
}

void Dialog::OnCancel() {
    EndDialog(kIdCancel);
}

void Dialog::OnClose() {
    SendCommand(kIdCancel, Notify::Clicked);
}

DLG_BEGIN_MESSAGE_MAP(Dialog, Window)
DLG_ON_CLICKED(kIdOk, OnOK)
DLG_ON_CLICKED(kIdCancel, OnCancel)
DLG_END_MESSAGE_MAP()

} // namespace dlg
