#pragma once
// A modeless dialog: a window created from a DialogTemplate, with data exchange between the
// derived class's members and its controls, and OK/Cancel handling.
//
// A derived class typically overrides OnInitDialog (calling the base first, which exchanges
// the members to the controls), DoDataExchange (see DataExchange.h), OnShowWindow and
// OnClose, and declares a message map for its buttons and combo boxes (MessageMap.h).
//
// Life of a dialog:
//   Create(template, owner)  builds the controls, runs OnInitDialog, and shows the window only
//                            when the template has WindowStyle::Visible (else it stays hidden);
//   ShowWindow / close request / DestroyWindow as in Window.h. The default close handling
//   clicks Cancel; the default Cancel handling ends the dialog, which for a modeless dialog
//   hides it WITHOUT a show-window notification.

#include "platform/dialog/DialogTemplate.h"
#include "platform/dialog/Window.h"

namespace dlg {

class DataExchange;

class Dialog : public Window {
public:
    Dialog() = default;

    // Creates the window from the template with the given owner. Returns false when the
    // window already exists.
    bool Create(const DialogTemplate& dialogTemplate, OwnerHandle owner);

    // Exchanges data: to the members (saveAndValidate true, with validation) or to the
    // controls (false). Returns false when validation failed (the user has been told why in a
    // message box owned by this dialog), when DoDataExchange threw, or when there is no window;
    // the members exchanged before the failing one keep their new values, the rest are
    // untouched.
    bool UpdateData(bool saveAndValidate = true);

    // Ends the dialog: a modeless dialog is hidden without a show-window notification.
    void EndDialog(int result);
    // The result of the last EndDialog, 0 before any.
    int Result() const { return result_; }

    // The template the window was created from.
    const DialogTemplate& Template() const { return template_; }

    DLG_DECLARE_MESSAGE_MAP()

protected:
    // Runs once, after the controls exist and before the window can be shown. Default:
    // exchanges the members to the controls and returns true.
    virtual bool OnInitDialog();
    virtual void DoDataExchange(DataExchange& exchange);
    // Default for the OK button (id kIdOk): exchange to the members; when valid, end the dialog.
    virtual void OnOK();
    // Default for the Cancel button (id kIdCancel) and the close request: end the dialog.
    virtual void OnCancel();
    // Default: routes a click of kIdCancel through the message map.
    void OnClose() override;

private:
    DialogTemplate template_;
    int result_ = 0;
};

} // namespace dlg
