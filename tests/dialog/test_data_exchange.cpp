// Data exchange between members and controls, its validation messages, and a failed exchange
// stopping a command.

#include "platform/dialog/Automation.h"
#include "tests/dialog/ProbeDialog.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>

namespace probe {
namespace {

const std::string kNotAnInteger = "Enter an integer.";
// The numbers must agree with the bounds ProbeDialog starts with, since the message is built from
// nCountMin and nCountMax.
const std::string kOneToFive = "Enter an integer between 1 and 5.";

class DataExchangeTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(dialog.Create());
        // Starts the log empty after Create, so that the count in ExpectOneValidationBox covers
        // the test's own exchanges alone.
        dlg::ClearMessageBoxLog();
    }

    // Exactly one box was shown: the validation message, OK with the exclamation icon, owned
    // by the dialog.
    void ExpectOneValidationBox(const std::string& text) {
        const auto& log = dlg::MessageBoxLog();
        // Guards the log[0] accesses below. A fatal failure leaves this helper but not the calling
        // test, which goes on with its next statement.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].request.text, text);
        EXPECT_EQ(log[0].request.owner, &dialog);
        EXPECT_EQ(log[0].request.buttons, dlg::MessageBoxButtons::Ok);
        EXPECT_EQ(log[0].request.icon, dlg::MessageBoxIcon::Warning);
        EXPECT_EQ(log[0].answer, dlg::kIdAnswerOk);
    }

    ProbeDialog dialog;
};

TEST_F(DataExchangeTest, CheckBoxValuesToControls) {
    struct Case {
        int member;
        int shown;
        int memberAfter;
    };
    // Values other than 0, 1 and 2 show as unchecked, and the member is corrected as well: -1, 3
    // and 1000 all become 0. Copying members to controls can therefore change a member.
    const Case cases[] = {
        {0, dlg::kUnchecked, 0},  {1, dlg::kChecked, 1},   {2, dlg::kIndeterminate, 2},
        {-1, dlg::kUnchecked, 0}, {3, dlg::kUnchecked, 0}, {1000, dlg::kUnchecked, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // Starts from the checked state, so a row that expects unchecked proves that the exchange
        // really wrote the control.
        dialog.SetCheck(kEnable, dlg::kChecked);
        dialog.nEnable = c.member;
        // false copies members to controls, true copies controls to members and validates.
        ASSERT_TRUE(dialog.UpdateData(false));
        EXPECT_EQ(dialog.GetCheck(kEnable), c.shown);
        EXPECT_EQ(dialog.nEnable, c.memberAfter);
    }
}

TEST_F(DataExchangeTest, CheckBoxStatesToMembers) {
    for (int state : {dlg::kChecked, dlg::kUnchecked, dlg::kIndeterminate}) {
        SCOPED_TRACE(state);
        // 99 is no check state, so a member that the exchange skipped would be noticed.
        dialog.nEnable = 99;
        dialog.SetCheck(kEnable, state);
        ASSERT_TRUE(dialog.UpdateData(true));
        EXPECT_EQ(dialog.nEnable, state);
    }
    EXPECT_TRUE(dlg::MessageBoxLog().empty());
}

TEST_F(DataExchangeTest, RangedIntegerEditReadsValidatesAndReports) {
    struct Case {
        const char* text;
        std::optional<int> value; // nothing: the exchange fails
        std::string message;
    };
    // Two messages are told apart. Text that is no integer gets kNotAnInteger, and an integer
    // outside 1..5 gets kOneToFive. "007" is 7 and so out of range, and the twenty-digit number
    // also counts as an integer, merely one too large.
    const Case cases[] = {
        {"3", 3, ""},
        {"1", 1, ""},
        {"5", 5, ""},
        {" 4\t", 4, ""},
        {"+2", 2, ""},
        {"007", std::nullopt, kOneToFive},
        {"0", std::nullopt, kOneToFive},
        {"6", std::nullopt, kOneToFive},
        {"9", std::nullopt, kOneToFive},
        {"-1", std::nullopt, kOneToFive},
        {"99999999999999999999", std::nullopt, kOneToFive},
        {"", std::nullopt, kNotAnInteger},
        {"   ", std::nullopt, kNotAnInteger},
        {"abc", std::nullopt, kNotAnInteger},
        {"3x", std::nullopt, kNotAnInteger},
        {"3 4", std::nullopt, kNotAnInteger},
        {"-", std::nullopt, kNotAnInteger},
        {"2.5", std::nullopt, kNotAnInteger},
        {"0x3", std::nullopt, kNotAnInteger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "'");
        dlg::ClearMessageBoxLog();
        // Failing rows must leave this value alone.
        dialog.nCount = 2;
        // A member exchanged after the edit, to see whether the exchange went on.
        dialog.nExtra = 0;
        dialog.SetCheck(kExtra, dlg::kChecked);
        dialog.SetItemText(kCount, c.text);

        const bool ok = dialog.UpdateData(true);
        // This asks whether the row expects a value at all, not whether that value is nonzero.
        if (c.value) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(dialog.nCount, *c.value);
            EXPECT_EQ(dialog.nExtra, 1);
            EXPECT_TRUE(dlg::MessageBoxLog().empty());
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(dialog.nCount, 2) << "a failed value never reaches the member";
            EXPECT_EQ(dialog.nExtra, 0) << "the exchange stops at the failing value";
            // Relies on the log being cleared at the top of each round, since it insists on
            // exactly one box.
            ExpectOneValidationBox(c.message);
        }
    }
}

// The bounds are read from the dialog's members during the exchange, so changing them after Create
// affects the next UpdateData.
TEST_F(DataExchangeTest, RangeMessageCarriesTheRange) {
    struct Case {
        int min;
        int max;
        const char* text;
        std::string message;
    };
    // The last row passes INT_MAX by one. The number has to be compared with the bounds before it
    // is narrowed to int, or 2147483648 could wrap round to a value inside the range.
    const Case cases[] = {
        {0, 180, "181", "Enter an integer between 0 and 180."},
        {-10, -2, "0", "Enter an integer between -10 and -2."},
        {INT_MIN, INT_MAX, "2147483648", "Enter an integer between -2147483648 and 2147483647."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        dlg::ClearMessageBoxLog();
        dialog.nCountMin = c.min;
        dialog.nCountMax = c.max;
        dialog.SetItemText(kCount, c.text);
        EXPECT_FALSE(dialog.UpdateData(true));
        ExpectOneValidationBox(c.message);
    }
}

// Without a range there is no range message to give, so a number that does not fit an int is
// reported like text that is no number.
TEST_F(DataExchangeTest, UnrangedIntegerEditTakesAnyInt) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // Both limits of int are accepted and the next number beyond each is refused.
    const Case cases[] = {
        {"-7", -7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"seven", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dlg::ClearMessageBoxLog();
        dialog.nOffset = 11;
        // kCount keeps the valid text it has from Create, so a failure here can come only from the
        // offset edit.
        dialog.SetItemText(kOffset, c.text);
        const bool ok = dialog.UpdateData(true);
        EXPECT_EQ(ok, c.value.has_value());
        // A refused text leaves the 11 set above in place.
        EXPECT_EQ(dialog.nOffset, c.value.value_or(11));
        if (!c.value) {
            ExpectOneValidationBox(kNotAnInteger);
        }
    }
}

TEST_F(DataExchangeTest, MembersToControlsWritesDecimalTextWithoutValidating) {
    dialog.nCount = 42; // outside 1..5: only saving checks the range
    // The smallest int has no positive counterpart, which makes it the case where a conversion
    // that negates first would go wrong.
    dialog.nOffset = INT_MIN;
    EXPECT_TRUE(dialog.UpdateData(false));
    // The edit now shows a number that UpdateData(true) would refuse, so loading a member does not
    // promise that it can be saved again.
    EXPECT_EQ(dialog.GetItemText(kCount), "42");
    EXPECT_EQ(dialog.GetItemText(kOffset), "-2147483648");
    EXPECT_TRUE(dlg::MessageBoxLog().empty());
}

TEST_F(DataExchangeTest, FailedExchangeStopsTheCommandHandler) {
    dialog.ShowWindow(dlg::ShowCommand::Show);
    ASSERT_TRUE(dlg::automation::SetEditText(dialog, kCount, "9"));
    // PressButton reports that the click was delivered. It is true although the handler gave up
    // after the failed exchange, so applied is what shows whether the command did its work.
    EXPECT_TRUE(dlg::automation::PressButton(dialog, kApply));
    EXPECT_EQ(dialog.applied, 0);
    ExpectOneValidationBox(kOneToFive);

    // Removes the box from the refused attempt, so that the last check can demand an empty log.
    dlg::ClearMessageBoxLog();
    ASSERT_TRUE(dlg::automation::SetEditText(dialog, kCount, "5"));
    EXPECT_TRUE(dlg::automation::PressButton(dialog, kApply));
    EXPECT_EQ(dialog.applied, 1);
    EXPECT_EQ(dialog.nCount, 5);
    EXPECT_TRUE(dlg::MessageBoxLog().empty());
}

TEST_F(DataExchangeTest, ValidationBoxIsAnsweredEvenWithAnAnswererThatSaysNo) {
    // The answerer gets an OK box; an answer it does not offer falls back to OK.
    dlg::ScopedMessageBoxAnswerer answerer(
        [](const dlg::MessageBoxRequest&) { return dlg::kIdAnswerNo; });
    dialog.SetItemText(kCount, "x");
    // The box merely informs: whatever it is answered, the exchange has failed.
    EXPECT_FALSE(dialog.UpdateData(true));
    ExpectOneValidationBox(kNotAnInteger);
}

} // namespace
} // namespace probe
