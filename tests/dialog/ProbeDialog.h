/*
 * Builds a dialog template in code and a dialog class on top of it that counts or stores the
 * events reaching its handlers, so a test can compare what it did to the window with what arrived.
 * Create passes the template to the base class, OnInitDialog fills the combo box and the up-down,
 * and DoDataExchange links the public members to the controls. Setting throwIn makes one chosen
 * handler throw, to show how the framework contains it. The fixture empties the framework's logs
 * before and after each test.
 */
#pragma once
// A small dialog with one control of every kind, whose handlers record what reaches them.

#include "platform/dialog/ComboBox.h"
#include "platform/dialog/DataExchange.h"
#include "platform/dialog/Dialog.h"
#include "platform/dialog/HandlerFaults.h"
#include "platform/dialog/MessageBox.h"
#include "platform/dialog/UpDown.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace probe {

// These ids tie together the template, the message map and DoDataExchange, so they must stay
// unique, also against dlg::kIdOk and dlg::kIdCancel.
enum Id {
    kGroup = 10,
    kEnable = 11,
    kExtra = 12,
    kCountLabel = 13,
    kCount = 14,
    kCountSpin = 15,
    kOffset = 16,
    kMode = 17,
    kApply = 20,
    kWrapped = 21,
};

// The automation tests take kTemplateId + 1 as an id that no window has.
inline constexpr int kTemplateId = 500;
inline constexpr const char* kCaption = "Probe";

inline dlg::DialogTemplate MakeTemplate(unsigned extraStyles = 0) {
    using namespace dlg::ControlStyle;
    using dlg::ControlKind;
    dlg::DialogTemplate t;
    t.id = kTemplateId;
    t.caption = kCaption;
    t.fontName = "Shell Font";
    t.fontSize = 8;
    t.width = 200;
    t.height = 120;
    t.styles = dlg::WindowStyle::Caption | dlg::WindowStyle::SystemMenu |
               dlg::WindowStyle::ToolWindow | dlg::WindowStyle::ResizableFrame | extraStyles;
    // Order matters here. AutoBuddy pairs the up-down with the control just before it, so kCount
    // must stay directly ahead of kCountSpin. The automation tests also index this list by
    // position: 1 is Enable, 5 the up-down, 7 the combo box, 9 the two-line button.
    t.controls = {
        {kGroup, ControlKind::GroupBox, "Options", {4, 4, 120, 80}, Visible},
        {kEnable, ControlKind::AutoCheckBox, "Enable", {10, 14, 60, 10}, Visible | TabStop},
        {kExtra, ControlKind::AutoCheckBox, "Extra", {10, 26, 60, 10}, Visible | TabStop},
        {kCountLabel, ControlKind::StaticText, "Count:", {10, 40, 30, 8}, Visible},
        {kCount, ControlKind::Edit, "", {44, 38, 30, 12}, Visible | TabStop | Border | Number},
        {kCountSpin,
         ControlKind::UpDown,
         "",
         {74, 38, 10, 12},
         Visible | AlignRight | AutoBuddy | SetBuddyInt},
        {kOffset, ControlKind::Edit, "", {44, 54, 30, 12}, Visible | TabStop | Border},
        {kMode,
         ControlKind::ComboBox,
         "",
         {10, 68, 60, 40},
         Visible | TabStop | DropDownList | VScroll},
        {kApply, ControlKind::PushButton, "Apply", {130, 10, 60, 14}, Visible | TabStop},
        {kWrapped,
         ControlKind::PushButton,
         "Two\nlines",
         {130, 30, 60, 22},
         Visible | TabStop | Multiline},
        {dlg::kIdOk, ControlKind::PushButton, "OK", {130, 80, 60, 14}, Visible | TabStop},
        {dlg::kIdCancel, ControlKind::PushButton, "Cancel", {130, 98, 60, 14}, Visible | TabStop},
    };
    return t;
}

// Where a handler throws, when a test asks it to.
enum class ThrowIn { Nowhere, InitDialog, DataExchange, ShowWindow, Close, Apply, Destroy };

class ProbeDialog : public dlg::Dialog {
public:
    // Members exchanged with the controls, in DoDataExchange order.
    int nEnable = 1;
    // Starts inside nCountMin..nCountMax, since it is also the up-down's first position.
    int nCount = 3;
    // Negative on purpose of the exchange without a range; its edit has no Number style, so a
    // minus sign can be typed.
    int nOffset = -7;
    int nExtra = 0;
    // The up-down takes this range once, in OnInitDialog, while DoDataExchange reads it on every
    // run. A change made after creation therefore reaches the exchange alone.
    int nCountMin = 1;
    int nCountMax = 5;
    dlg::ComboBox modeCombo;

    // What reached the handlers.
    struct ShowEvent {
        bool show;
        int status;
        // IsVisible() as seen inside the handler, after the base handler has run.
        bool visibleDuring;
        bool operator==(const ShowEvent&) const = default;
    };
    std::vector<ShowEvent> shows;
    int initCount = 0;
    int closeCount = 0;
    int destroyCount = 0;
    int applied = 0;
    int enableClicks = 0;
    int wrappedClicks = 0;
    std::vector<int> modeChanges;            // the selection each change handler saw
    std::vector<std::string> reportedFaults; // what OnHandlerFault was told, in order
    ThrowIn throwIn = ThrowIn::Nowhere;
    // Has no effect by itself: throwIn still selects the handler.
    bool throwForeign = false; // throw something that is no std::exception

    bool Create(dlg::OwnerHandle owner = nullptr, unsigned extraStyles = 0) {
        return dlg::Dialog::Create(MakeTemplate(extraStyles), owner);
    }

protected:
    DLG_DECLARE_MESSAGE_MAP()

    bool OnInitDialog() override {
        // Counted before the possible throw, so a failed initialisation still shows up. OnClose
        // and OnDestroy do the same.
        ++initCount;
        MaybeThrow(ThrowIn::InitDialog);
        // Comes before any use of modeCombo, which is bound to its control by ExchangeControl in
        // DoDataExchange.
        dlg::Dialog::OnInitDialog();
        modeCombo.AddString("low");
        modeCombo.AddString("mid");
        modeCombo.AddString("high");
        // Index 2 is "high", so the three strings have to be added first.
        modeCombo.SetCurSel(2);
        dlg::UpDown spin(*this, kCountSpin);
        // The range goes in before the position, so that 3 is placed within 1..5.
        spin.SetRange(nCountMin, nCountMax);
        spin.SetPos(nCount);
        return true;
    }

    void DoDataExchange(dlg::DataExchange& dx) override {
        // Throws before the first exchange, so no member or control has been touched yet.
        MaybeThrow(ThrowIn::DataExchange);
        dlg::ExchangeCheck(dx, kEnable, nEnable);
        dlg::ExchangeInt(dx, kCount, nCount, nCountMin, nCountMax);
        dlg::ExchangeInt(dx, kOffset, nOffset);
        dlg::ExchangeCheck(dx, kExtra, nExtra);
        dlg::ExchangeControl(dx, kMode, modeCombo);
    }

    void OnShowWindow(bool show, int status) override {
        dlg::Dialog::OnShowWindow(show, status);
        // Recorded before the possible throw, so a show whose handler fails is still in the list.
        shows.push_back({show, status, IsVisible()});
        MaybeThrow(ThrowIn::ShowWindow);
    }

    void OnClose() override {
        ++closeCount;
        // A throw here leaves the base OnClose uncalled.
        MaybeThrow(ThrowIn::Close);
        dlg::Dialog::OnClose();
    }

    void OnDestroy() override {
        ++destroyCount;
        MaybeThrow(ThrowIn::Destroy);
    }

    void OnHandlerFault(const dlg::HandlerFault& fault) override {
        reportedFaults.push_back(fault.event + ": " + fault.message);
    }

    void OnApply() {
        MaybeThrow(ThrowIn::Apply);
        // When the exchange fails the command ends here, so applied counts completed commands
        // only.
        if (!UpdateData(true)) {
            return;
        }
        ++applied;
    }
    void OnEnableClicked() { ++enableClicks; }
    void OnWrapped() { ++wrappedClicks; }
    // Reads the selection during the notification, which shows whether the control had already
    // changed by then.
    void OnModeChanged() { modeChanges.push_back(modeCombo.GetCurSel()); }

    // Does nothing unless the calling handler is the selected one. The int thrown for throwForeign
    // can't be caught as std::exception, so it carries no message.
    void MaybeThrow(ThrowIn where) {
        if (throwIn == where && throwForeign) {
            throw 42;
        }
        if (throwIn == where) {
            throw std::runtime_error("probe failure");
        }
    }
};

// Clears the framework's logs around each test; no answerer unless a test installs one.
class DialogTest : public ::testing::Test {
protected:
    // A derived fixture that overrides this should call it first, as AutomationTest does, so that
    // its own setup starts with empty logs.
    void SetUp() override {
        dlg::ClearMessageBoxLog();
        dlg::ClearHandlerFaults();
    }
    void TearDown() override {
        dlg::ClearMessageBoxLog();
        dlg::ClearHandlerFaults();
    }
};

} // namespace probe
