// Driving a dialog as a user would.

#include "platform/dialog/Automation.h"
#include "tests/dialog/ProbeDialog.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

namespace automation = dlg::automation;
using dlg::ControlKind;

// Each test starts with a visible dialog in the state ProbeDialog's defaults give it: Enable
// checked, count 3, "high" selected. It has to be shown because the automation calls refuse to
// operate a hidden window.
class AutomationTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // dialog that was not created.
        ASSERT_TRUE(dialog.Create());
        dialog.ShowWindow(dlg::ShowCommand::Show);
    }

    ProbeDialog dialog;
};

TEST_F(AutomationTest, FindsTheWindowAndListsItsControlsInTabOrder) {
    EXPECT_EQ(automation::FindWindowByCaption(kCaption), &dialog);
    EXPECT_EQ(automation::FindWindowByTemplateId(kTemplateId), &dialog);
    EXPECT_EQ(automation::FindWindowByCaption("Nobody"), nullptr);
    EXPECT_EQ(automation::FindWindowByTemplateId(kTemplateId + 1), nullptr);

    const std::vector<dlg::Control> controls = automation::EnumerateControls(dialog);
    const dlg::DialogTemplate source = MakeTemplate();
    // Guards the loop and the fixed positions below, the highest of which is 9.
    ASSERT_EQ(controls.size(), source.controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(controls[i].id, source.controls[i].id);
        EXPECT_EQ(controls[i].kind, source.controls[i].kind);
        EXPECT_EQ(controls[i].rect, source.controls[i].rect);
        EXPECT_EQ(controls[i].styles, source.controls[i].styles);
    }
    EXPECT_EQ(controls[1].text, "Enable");
    EXPECT_EQ(controls[9].text, "Two\nlines");
    // The up-down's buddy is the control before it: the count edit.
    EXPECT_EQ(controls[5].kind, ControlKind::UpDown);
    // A buddy is given as a position in the list, not as an id: the count edit is at 4, while its
    // id kCount is 14.
    EXPECT_EQ(controls[5].buddy, 4);
    // These strings come from OnInitDialog, not from the template.
    EXPECT_EQ(controls[7].items, (std::vector<std::string>{"low", "mid", "high"}));
}

TEST_F(AutomationTest, CheckBoxClickIsSentOnlyWhenTheStateChanges) {
    ASSERT_EQ(automation::GetCheck(dialog, kEnable), dlg::kChecked);
    // The box is already checked, so the call succeeds without sending a click. True means the
    // wanted state holds, not that anything changed.
    EXPECT_TRUE(automation::SetCheck(dialog, kEnable, true));
    EXPECT_EQ(dialog.enableClicks, 0);
    EXPECT_TRUE(automation::SetCheck(dialog, kEnable, false));
    EXPECT_EQ(dialog.enableClicks, 1);
    EXPECT_EQ(automation::GetCheck(dialog, kEnable), dlg::kUnchecked);

    // Setting the state through the dialog itself sends no click, so the count of 2 below comes
    // from the automation call alone. Going from indeterminate to checked is a change.
    dialog.SetCheck(kEnable, dlg::kIndeterminate);
    EXPECT_TRUE(automation::SetCheck(dialog, kEnable, true));
    EXPECT_EQ(automation::GetCheck(dialog, kEnable), dlg::kChecked);
    EXPECT_EQ(dialog.enableClicks, 2);

    EXPECT_FALSE(automation::SetCheck(dialog, kCount, true)) << "not a check box";
    EXPECT_FALSE(automation::GetCheck(dialog, kCount).has_value());
}

TEST_F(AutomationTest, TypingIntoADigitsOnlyEditDropsOtherCharacters) {
    struct Case {
        int id;
        const char* typed;
        bool allTaken;
        const char* text;
    };
    // Typing replaces the old text: after "42", typing "-3" leaves "3", not "423". The result is
    // false as soon as one character is dropped, as with the minus sign here. kOffset has no
    // Number style and takes everything.
    const Case cases[] = {
        {kCount, "42", true, "42"}, {kCount, "-3", false, "3"},      {kCount, "1a2 b", false, "12"},
        {kCount, "", true, ""},     {kOffset, "-3 x", true, "-3 x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(automation::TypeEditText(dialog, c.id, c.typed), c.allTaken);
        EXPECT_EQ(automation::GetText(dialog, c.id), c.text);
    }
    // Pasting takes every character, which is how a digits-only edit can hold a non-number.
    EXPECT_TRUE(automation::SetEditText(dialog, kCount, "-3 x"));
    EXPECT_EQ(automation::GetText(dialog, kCount), "-3 x");
    EXPECT_FALSE(automation::SetEditText(dialog, kApply, "x")) << "not an edit";
}

TEST_F(AutomationTest, ChoosingAComboItemNotifiesLikeAUser) {
    EXPECT_EQ(automation::GetComboSelection(dialog, kMode), 2);
    EXPECT_EQ(automation::GetText(dialog, kMode), "high");

    EXPECT_TRUE(automation::SelectComboText(dialog, kMode, "low"));
    EXPECT_TRUE(automation::SelectComboIndex(dialog, kMode, 1));
    EXPECT_TRUE(automation::SelectComboIndex(dialog, kMode, 1));
    // Choosing index 1 a second time notifies again, unlike a check box set to the state it
    // already has.
    EXPECT_EQ(dialog.modeChanges, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(automation::GetText(dialog, kMode), "mid");

    // Text is matched with its case, so "Low" does not find "low". The next calls try one past the
    // last index, a negative index and a control that is no combo box; none of them may notify or
    // move the selection.
    EXPECT_FALSE(automation::SelectComboText(dialog, kMode, "Low"));
    EXPECT_FALSE(automation::SelectComboIndex(dialog, kMode, 3));
    EXPECT_FALSE(automation::SelectComboIndex(dialog, kMode, -1));
    EXPECT_FALSE(automation::SelectComboIndex(dialog, kApply, 0));
    EXPECT_EQ(dialog.modeChanges.size(), 3u);
    EXPECT_EQ(automation::GetComboSelection(dialog, kMode), 1);
}

TEST_F(AutomationTest, PressingButtonsRoutesTheirClicks) {
    EXPECT_TRUE(automation::PressButton(dialog, kWrapped));
    EXPECT_TRUE(automation::PressButton(dialog, kWrapped));
    EXPECT_EQ(dialog.wrappedClicks, 2);
    EXPECT_FALSE(automation::PressButton(dialog, kEnable)) << "a check box is set, not pressed";
    EXPECT_FALSE(automation::PressButton(dialog, 999));
    EXPECT_EQ(dialog.enableClicks, 0);

    // Cancel hides the window, so it has to come last: a hidden window refuses further presses.
    EXPECT_TRUE(automation::PressButton(dialog, dlg::kIdCancel));
    EXPECT_FALSE(automation::IsVisible(dialog));
}

TEST_F(AutomationTest, UpDownArrowsStepFromTheBuddysNumberWithinTheRange) {
    // The dialog set the range 1..5 and the position 3.
    struct Case {
        const char* buddyText;
        int steps;
        int position;
        const char* buddyAfter;
    };
    // The step is added first and the result then held to the range: 4 + 5 = 9 becomes 5, and 1 -
    // 3 = -2 becomes 1. The huge number shows the same order, since limiting it to 5 before
    // stepping would give 4. "junk" is no number and steps from 1, which is both the range's
    // minimum and the position the case before it left.
    const Case cases[] = {
        {"3", 1, 4, "4"},  {"4", 5, 5, "5"},    {"2", -1, 1, "1"},
        {"1", -3, 1, "1"}, {"junk", 1, 2, "2"}, {"99999999999", -1, 5, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buddyText);
        ASSERT_TRUE(automation::SetEditText(dialog, kCount, c.buddyText));
        EXPECT_TRUE(automation::ClickUpDown(dialog, kCountSpin, c.steps));
        // The position is kept by the control, so a temporary UpDown is enough to read it.
        EXPECT_EQ(dlg::UpDown(dialog, kCountSpin).GetPos(), c.position);
        EXPECT_EQ(automation::GetText(dialog, kCount), c.buddyAfter);
    }
}

TEST_F(AutomationTest, CloseBoxHidesWithoutNotification) {
    // Drops the event recorded when SetUp showed the window, so the check at the end concerns the
    // close alone.
    dialog.shows.clear();
    EXPECT_TRUE(automation::RequestClose(dialog));
    EXPECT_EQ(dialog.closeCount, 1);
    EXPECT_FALSE(automation::IsVisible(dialog));
    EXPECT_TRUE(dialog.shows.empty());
}

TEST_F(AutomationTest, AHiddenWindowCannotBeOperated) {
    dialog.ShowWindow(dlg::ShowCommand::Hide);
    const int checkBefore = dialog.GetCheck(kEnable);
    // Asks for the opposite of the current state, so the refusal concerns a real change.
    EXPECT_FALSE(automation::SetCheck(dialog, kEnable, checkBefore == dlg::kUnchecked));
    EXPECT_FALSE(automation::SetEditText(dialog, kCount, "2"));
    EXPECT_FALSE(automation::TypeEditText(dialog, kCount, "2"));
    EXPECT_FALSE(automation::SelectComboIndex(dialog, kMode, 0));
    EXPECT_FALSE(automation::ClickUpDown(dialog, kCountSpin, 1));
    EXPECT_FALSE(automation::PressButton(dialog, kWrapped));
    EXPECT_FALSE(automation::RequestClose(dialog));

    EXPECT_EQ(dialog.GetCheck(kEnable), checkBefore);
    EXPECT_EQ(dialog.wrappedClicks, 0);
    EXPECT_EQ(dialog.closeCount, 0);
    EXPECT_TRUE(dialog.modeChanges.empty());
    // Reading still works.
    EXPECT_EQ(automation::GetText(dialog, kCount), "3");
    EXPECT_EQ(automation::GetComboSelection(dialog, kMode), 2);
}

TEST_F(AutomationTest, ThrowingHandlerDoesNotReachTheCaller) {
    // The exception stays inside, but the press reports that the command failed, and the
    // window's own code hears of it (to tell its user).
    dialog.throwIn = ThrowIn::Apply;
    // The two checks are nested so that both judge a single press; a second press would log a
    // second fault.
    EXPECT_NO_THROW(EXPECT_FALSE(automation::PressButton(dialog, kApply)));
    ASSERT_EQ(dlg::HandlerFaults().size(), 1u);
    EXPECT_EQ(dlg::HandlerFaults()[0].message, "probe failure");
    // Whatever is thrown.
    dialog.throwForeign = true;
    // throwIn is still Apply, so the same handler now throws an int, which is logged under a fixed
    // text for lack of a message.
    EXPECT_NO_THROW(EXPECT_FALSE(automation::PressButton(dialog, kApply)));
    ASSERT_EQ(dlg::HandlerFaults().size(), 2u);
    EXPECT_EQ(dlg::HandlerFaults()[1].message, "unknown exception");
    // The event's text is taken from the log instead of being spelled out. Both faults share it
    // because they come from the same command.
    const std::string event = dlg::HandlerFaults()[0].event;
    EXPECT_EQ(dialog.reportedFaults,
              (std::vector<std::string>{event + ": probe failure", event + ": unknown exception"}));
    // A fault in a nested handler (the data exchange the command runs) fails the press too.
    dialog.throwForeign = false;
    // OnApply itself now gets past its own check and the failure comes from DoDataExchange, which
    // UpdateData runs. applied is raised only after a successful exchange, so it stays 0.
    dialog.throwIn = ThrowIn::DataExchange;
    EXPECT_FALSE(automation::PressButton(dialog, kApply));
    EXPECT_EQ(dialog.applied, 0);
    // The window still works.
    dialog.throwIn = ThrowIn::Nowhere;
    // The contents were never changed and 3 lies within 1..5, so the exchange succeeds and the
    // command completes for the first time.
    EXPECT_TRUE(automation::PressButton(dialog, kApply));
    EXPECT_EQ(dialog.applied, 1);
}

} // namespace
} // namespace probe
