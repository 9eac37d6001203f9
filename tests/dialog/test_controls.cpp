// Control objects and the integer text of edits.

#include "platform/dialog/IntegerText.h"
#include "tests/dialog/ProbeDialog.h"

#include <gtest/gtest.h>
#include <limits>

namespace probe {
namespace {

// An empty optional means the text is no integer. A number with too many digits is still an
// integer and is held at the limit, so callers can report it as out of range.
TEST(IntegerText, ParsesSignedDecimalsBetweenBlanks) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The lower limit is -max, not min: the long negative text gives -9223372036854775807. Blanks
    // are spaces and tabs around the number, so "\n1" and "- 1" both fail.
    const Case cases[] = {
        {"0", 0},
        {"12", 12},
        {"-12", -12},
        {"+12", 12},
        {" \t12 \t", 12},
        {"0012", 12},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"123456789012345678901234567890", std::numeric_limits<std::int64_t>::max()},
        {"-123456789012345678901234567890", -std::numeric_limits<std::int64_t>::max()},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"+", std::nullopt},
        {"--1", std::nullopt},
        {"- 1", std::nullopt},
        {"1-", std::nullopt},
        {"1 2", std::nullopt},
        {"1e3", std::nullopt},
        {"\n1", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // a digit of another script
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dlg::ParseInteger(c.text), c.value);
    }
}

// Placeholders count from 1, so %1 takes the first value in the list.
TEST(IntegerText, FillsNumberedPlaceholders) {
    EXPECT_EQ(dlg::FillPlaceholders("between %1 and %2.", {"1", "5"}), "between 1 and 5.");
    // The number picks the value, not the position in the text, so a translated message may change
    // the order.
    EXPECT_EQ(dlg::FillPlaceholders("%2-%1", {"a", "b"}), "b-a");
    // With one value given, %3 has nothing to take and stays as written. %% is not shortened to a
    // single percent sign, and a lone % at the end is kept.
    EXPECT_EQ(dlg::FillPlaceholders("%3 %% %", {"a"}), "%3 %% %");
}

class ControlTest : public DialogTest {
protected:
    // The base set-up runs first. If Create fails here, the fatal assertion keeps the test body
    // from running on a dialog without a window.
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(dialog.Create());
    }
    ProbeDialog dialog;
};

TEST_F(ControlTest, UpDownKeepsItsPositionInRangeAndWritesTheBuddy) {
    dlg::UpDown spin(dialog, kCountSpin);
    // Nothing has been set through this object yet: the range and position are those the dialog
    // gave the control during Create.
    EXPECT_EQ(spin.GetRange(), (std::pair{1, 5}));
    EXPECT_EQ(spin.GetPos(), 3);

    struct Case {
        int set;
        int position;
    };
    // Positions outside 1..5 are pulled to the nearer end, 9 to 5 and -2 to 1. SetPos still
    // returns true, and the buddy edit shows the corrected number, not the requested one.
    for (const Case c : {Case{4, 4}, Case{9, 5}, Case{-2, 1}, Case{1, 1}}) {
        SCOPED_TRACE(c.set);
        EXPECT_TRUE(spin.SetPos(c.set));
        EXPECT_EQ(spin.GetPos(), c.position);
        EXPECT_EQ(dialog.GetItemText(kCount), std::to_string(c.position));
    }

    // A new range pulls the position in, but only a position change writes the buddy.
    EXPECT_TRUE(spin.SetRange(10, 20));
    EXPECT_EQ(spin.GetPos(), 10);
    EXPECT_EQ(dialog.GetItemText(kCount), "1");

    // kCount is the edit beside the spin control. An UpDown can be constructed on it, but its
    // setters refuse to work.
    dlg::UpDown notSpin(dialog, kCount);
    EXPECT_FALSE(notSpin.SetPos(2));
    EXPECT_FALSE(notSpin.SetRange(0, 1));
}

TEST_F(ControlTest, UpDownStartsWithTheInvertedDefaultRangeAndCountsDownInIt) {
    // A fresh window of the same template whose dialog sets no range.
    struct Bare : dlg::Dialog {};
    Bare bare;
    ASSERT_TRUE(bare.Create(MakeTemplate(), nullptr));
    bare.ShowWindow(dlg::ShowCommand::Show);
    dlg::UpDown spin(bare, kCountSpin);
    // The pair is lower end, then upper end: 100 and 0. "Up" therefore means towards smaller
    // numbers until a dialog sets its own range.
    EXPECT_EQ(spin.GetRange(), (std::pair{100, 0}));
    EXPECT_EQ(spin.GetPos(), 0);
    ASSERT_TRUE(bare.SetItemText(kCount, "50"));
    // The position was 0 before the edit's text was set, so the step must start from that text:
    // 50, moved by one towards the upper end 0, gives 49.
    EXPECT_TRUE(dlg::StepUpDown(bare, kCountSpin, 1));
    EXPECT_EQ(spin.GetPos(), 49) << "the up arrow moves towards the upper end, 0";
}

// An unbound object answers each call with kComboError, so a dialog may hold one as a member
// before its window exists.
TEST_F(ControlTest, ComboBoxObjectWorksOnlyWhenBoundToAComboBox) {
    dlg::ComboBox unbound;
    EXPECT_FALSE(unbound.IsBound());
    EXPECT_EQ(unbound.AddString("x"), dlg::kComboError);
    EXPECT_EQ(unbound.GetCurSel(), dlg::kComboError);
    EXPECT_EQ(unbound.SetCurSel(0), dlg::kComboError);
    EXPECT_EQ(unbound.GetCount(), dlg::kComboError);

    // A failed Attach leaves the object unbound instead of tied to the wrong control.
    EXPECT_FALSE(unbound.Attach(dialog, kCount)) << "an edit is no combo box";
    EXPECT_FALSE(unbound.IsBound());

    dlg::ComboBox combo(dialog, kMode);
    ASSERT_TRUE(combo.IsBound());
    EXPECT_EQ(combo.GetCount(), 3);
    // AddString returns the index of the new entry: with three entries present, "max" goes to
    // index 3. Index 4 is then past the end and reads as an empty string.
    EXPECT_EQ(combo.AddString("max"), 3);
    EXPECT_EQ(combo.GetLBText(3), "max");
    EXPECT_EQ(combo.GetLBText(4), "");

    struct Case {
        int index;
        int returned;
        int selected;
    };
    // Each failing index follows a successful one, to show that it clears the selection: 3 is
    // selected, 4 is refused, and GetCurSel then gives kComboError, not 3. Passing -1 clears it in
    // the same way and also returns kComboError.
    for (const Case c : {Case{1, 1, 1}, Case{3, 3, 3}, Case{4, dlg::kComboError, dlg::kComboError},
                         Case{0, 0, 0}, Case{-1, dlg::kComboError, dlg::kComboError}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(combo.SetCurSel(c.index), c.returned);
        EXPECT_EQ(combo.GetCurSel(), c.selected);
    }
    EXPECT_TRUE(dialog.modeChanges.empty()) << "programmatic selection does not notify";

    combo.ResetContent();
    EXPECT_EQ(combo.GetCount(), 0);
    EXPECT_EQ(combo.GetCurSel(), dlg::kComboError);
}

TEST_F(ControlTest, ProgrammaticSettersCheckTheControlKind) {
    // A check state needs a check box and one of the three known states, so the edit is refused
    // here, and so are the values 3 and -1 below.
    EXPECT_FALSE(dialog.SetCheck(kCount, dlg::kChecked));
    EXPECT_FALSE(dialog.SetCheck(kEnable, 3));
    EXPECT_FALSE(dialog.SetCheck(kEnable, -1));
    // Text can be set on edits and buttons, but not on a combo box, a spin control or an id that
    // the dialog does not have.
    EXPECT_FALSE(dialog.SetItemText(kMode, "x"));
    EXPECT_FALSE(dialog.SetItemText(kCountSpin, "x"));
    EXPECT_FALSE(dialog.SetItemText(999, "x"));
    // -1 tells a control without a check state from an unchecked box.
    EXPECT_EQ(dialog.GetCheck(kApply), -1);
    EXPECT_TRUE(dialog.SetItemText(kApply, "Go"));
    EXPECT_EQ(dialog.GetItemText(kApply), "Go");
}

} // namespace
} // namespace probe
