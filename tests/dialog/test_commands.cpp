// Command routing through message maps, the default OK and Cancel handling, and handlers that
// throw.

#include "platform/dialog/WindowRegistry.h"
#include "tests/dialog/ProbeDialog.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

using dlg::Notify;

// Overrides OK in its own map; everything else goes on to ProbeDialog's map and Dialog's.
class CustomOkDialog : public ProbeDialog {
public:
    // Counts runs of OnCustomOk, so a test can tell this class's OK entry from the inherited one,
    // which would leave it at 0.
    int customOk = 0;

protected:
    DLG_DECLARE_MESSAGE_MAP()

private:
    void OnCustomOk() { ++customOk; }
};

// The second argument names the map that is searched next when this one has no entry. kIdOk is
// found here and the search ends, while kWrapped and kIdCancel pass on to the base maps.
DLG_BEGIN_MESSAGE_MAP(CustomOkDialog, ProbeDialog)
DLG_ON_CLICKED(dlg::kIdOk, OnCustomOk)
DLG_END_MESSAGE_MAP()

class CommandTest : public DialogTest {};

// An entry matches on id and code together, and SendCommand returns whether one was found. The
// counters checked afterwards prove that the unhandled rows ran no handler either.
TEST_F(CommandTest, RoutesClicksAndSelectionChangesByIdAndCode) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());

    struct Case {
        int id;
        Notify code;
        bool handled;
    };
    // kMode and kWrapped each appear with both codes: kMode is handled for SelChange but not for
    // Clicked, and kWrapped the other way round. 12345 is an id with no entry.
    const Case cases[] = {
        {kWrapped, Notify::Clicked, true},    {kEnable, Notify::Clicked, true},
        {kMode, Notify::SelChange, true},     {kMode, Notify::Clicked, false},
        {kWrapped, Notify::SelChange, false}, {kGroup, Notify::Clicked, false},
        {12345, Notify::Clicked, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(dialog.SendCommand(c.id, c.code), c.handled);
    }
    // kWrapped was sent twice, but the SelChange row must not reach the click handler, so the
    // count stays 1.
    EXPECT_EQ(dialog.wrappedClicks, 1);
    EXPECT_EQ(dialog.enableClicks, 1);
    // One element, from the one SelChange row. No selection is made here, so the 2 comes from the
    // state the dialog has after Create.
    EXPECT_EQ(dialog.modeChanges, std::vector<int>{2});
}

TEST_F(CommandTest, DefaultOkValidatesBeforeEndingTheDialog) {
    ProbeDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(dlg::ShowCommand::Show);
    // Drops what the ShowWindow call above recorded, so that the final check on shows sees nothing
    // but what ending the dialog adds.
    dialog.shows.clear();

    dialog.SetItemText(kCount, "0");
    // True means that the command found a handler, not that the dialog accepted the value: "0" is
    // refused and the result is still true.
    EXPECT_TRUE(dialog.SendCommand(dlg::kIdOk, Notify::Clicked));
    EXPECT_TRUE(dialog.IsVisible()) << "an invalid value keeps the dialog open";
    EXPECT_EQ(dlg::MessageBoxLog().size(), 1u);

    dialog.SetItemText(kCount, "4");
    EXPECT_TRUE(dialog.SendCommand(dlg::kIdOk, Notify::Clicked));
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(dialog.Result(), dlg::kIdOk);
    // The member holds the edit's new value, so the default OK handling saved the controls before
    // it hid the dialog.
    EXPECT_EQ(dialog.nCount, 4);
    EXPECT_TRUE(dialog.shows.empty()) << "ending a modeless dialog hides it silently";
}

TEST_F(CommandTest, DerivedMapTakesPrecedenceAndFallsBackToBaseMaps) {
    CustomOkDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(dlg::ShowCommand::Show);

    // Had the inherited handling run as well, the dialog would be hidden by now. A match in the
    // derived map therefore replaces the base entry instead of adding to it.
    EXPECT_TRUE(dialog.SendCommand(dlg::kIdOk, Notify::Clicked));
    EXPECT_EQ(dialog.customOk, 1);
    EXPECT_TRUE(dialog.IsVisible()) << "the default OK handling did not run";

    EXPECT_TRUE(dialog.SendCommand(kWrapped, Notify::Clicked));
    EXPECT_EQ(dialog.wrappedClicks, 1);

    // CustomOkDialog overrides OK alone, so Cancel keeps its default effect: the dialog is hidden
    // and Result() becomes kIdCancel.
    EXPECT_TRUE(dialog.SendCommand(dlg::kIdCancel, Notify::Clicked));
    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_EQ(dialog.Result(), dlg::kIdCancel);
}

// Each row makes one callback throw, triggers it, and expects no exception at the caller but a
// fault logged under the row's event name.
TEST_F(CommandTest, ExceptionsInHandlersAreContainedAndLogged) {
    struct Case {
        ThrowIn where;
        const char* event;
        // A plain function pointer is enough because none of the lambdas in the table captures
        // anything.
        void (*act)(ProbeDialog&);
    };
    // The InitDialog row has an empty action because Create itself triggers the throw. A command
    // fault is named by id and code, so "command 20 clicked" depends on the value of kApply. The
    // data exchange row also shows that a throw makes UpdateData return false.
    const Case cases[] = {
        {ThrowIn::InitDialog, "OnInitDialog", [](ProbeDialog&) {}},
        {ThrowIn::ShowWindow, "OnShowWindow",
         [](ProbeDialog& d) { d.ShowWindow(dlg::ShowCommand::Show); }},
        {ThrowIn::Close, "OnClose", [](ProbeDialog& d) { d.SendCloseRequest(); }},
        {ThrowIn::Apply, "command 20 clicked",
         [](ProbeDialog& d) { d.SendCommand(kApply, Notify::Clicked); }},
        {ThrowIn::DataExchange, "DoDataExchange",
         [](ProbeDialog& d) { EXPECT_FALSE(d.UpdateData(true)); }},
        {ThrowIn::Destroy, "OnDestroy", [](ProbeDialog& d) { d.DestroyWindow(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // The log outlives a single dialog. Without this, a fault from an earlier row could be
        // taken for this one's.
        dlg::ClearHandlerFaults();
        ProbeDialog dialog;
        dialog.throwIn = c.where;
        EXPECT_NO_THROW({
            dialog.Create();
            c.act(dialog);
        });
        bool logged = false;
        // The whole log is searched, so faults logged for other events in the same row do no harm.
        for (const dlg::HandlerFault& fault : dlg::HandlerFaults()) {
            if (fault.event == c.event) {
                logged = true;
                EXPECT_EQ(fault.window, kCaption);
                EXPECT_EQ(fault.message, "probe failure");
            }
        }
        EXPECT_TRUE(logged);
    }
}

TEST_F(CommandTest, FrameworkCarriesOnAfterAHandlerThrew) {
    ProbeDialog dialog;
    dialog.throwIn = ThrowIn::ShowWindow;
    // throwIn is already set to ShowWindow, yet Create succeeds: the failure waits until the
    // window is first shown.
    ASSERT_TRUE(dialog.Create());

    // The show notification threw; the window is shown all the same.
    dialog.ShowWindow(dlg::ShowCommand::Show);
    EXPECT_TRUE(dialog.IsVisible());
    EXPECT_EQ(dlg::HandlerFaults().size(), 1u);

    // A close handler that throws before the default handling leaves the window shown.
    dialog.throwIn = ThrowIn::Close;
    dialog.SendCloseRequest();
    EXPECT_TRUE(dialog.IsVisible());

    // A destroy handler that throws does not keep the window alive.
    dialog.throwIn = ThrowIn::Destroy;
    dialog.DestroyWindow();
    EXPECT_FALSE(dialog.HasWindow());
    EXPECT_EQ(dlg::FindWindowByCaption(kCaption), nullptr);
    // One fault each for show, close and destroy. The earlier ones stay in the log because nothing
    // clears it in between.
    EXPECT_EQ(dlg::HandlerFaults().size(), 3u);
}

TEST_F(CommandTest, FaultSinkSeesEachFaultAndMayItselfFail) {
    std::vector<std::string> seen;
    // The lambda keeps a reference to seen, so the sink must be gone before seen is. It records
    // the event first and throws afterwards, so the entry survives its own failure.
    dlg::SetHandlerFaultSink([&seen](const dlg::HandlerFault& fault) {
        seen.push_back(fault.event);
        throw std::runtime_error("sink failure");
    });
    ProbeDialog dialog;
    dialog.throwIn = ThrowIn::Apply;
    ASSERT_TRUE(dialog.Create());
    // Two exceptions arise in turn here, the handler's and then the sink's, and neither may reach
    // the caller.
    EXPECT_NO_THROW(dialog.SendCommand(kApply, Notify::Clicked));
    // An empty function removes the sink, which would otherwise stay installed for later tests
    // with a reference to a dead vector.
    dlg::SetHandlerFaultSink({});
    EXPECT_EQ(seen, std::vector<std::string>{"command 20 clicked"});
}

} // namespace
} // namespace probe
