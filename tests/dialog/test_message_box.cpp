// Modal message boxes: the answerer, the safe answers, and the log.

#include "platform/dialog/MessageBox.h"
#include "tests/dialog/ProbeDialog.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

using dlg::MessageBoxButtons;
using dlg::MessageBoxIcon;

class MessageBoxTest : public DialogTest {};

// With nobody to ask, a box answers at once instead of waiting. The answer is Cancel where the box
// offers it, No for a yes/no box, and OK where that is the sole button.
TEST_F(MessageBoxTest, WithoutAnAnswererEveryBoxTakesItsSafeAnswer) {
    struct Case {
        unsigned type;
        MessageBoxButtons buttons;
        MessageBoxIcon icon;
        int answer;
    };
    // type combines a button set with an icon, and the two are read separately. 0xE matches no
    // button set and falls back to a plain OK box, yet its information icon is kept. Warning and
    // exclamation are two names for one icon.
    const Case cases[] = {
        {dlg::kMbYesNo | dlg::kMbIconWarning, MessageBoxButtons::YesNo, MessageBoxIcon::Warning,
         dlg::kIdAnswerNo},
        {dlg::kMbOk | dlg::kMbIconExclamation, MessageBoxButtons::Ok, MessageBoxIcon::Warning,
         dlg::kIdAnswerOk},
        {dlg::kMbOk | dlg::kMbIconError, MessageBoxButtons::Ok, MessageBoxIcon::Error,
         dlg::kIdAnswerOk},
        {dlg::kMbOkCancel, MessageBoxButtons::OkCancel, MessageBoxIcon::None, dlg::kIdAnswerCancel},
        {dlg::kMbYesNoCancel | dlg::kMbIconQuestion, MessageBoxButtons::YesNoCancel,
         MessageBoxIcon::Question, dlg::kIdAnswerCancel},
        {0xE | dlg::kMbIconInformation, MessageBoxButtons::Ok, MessageBoxIcon::Information,
         dlg::kIdAnswerOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Keeps log[0] the entry of the current row.
        dlg::ClearMessageBoxLog();
        EXPECT_EQ(dlg::MessageBox(nullptr, "text", "caption", c.type), c.answer);
        ASSERT_EQ(dlg::MessageBoxLog().size(), 1u);
        EXPECT_EQ(dlg::MessageBoxLog()[0].request.buttons, c.buttons);
        EXPECT_EQ(dlg::MessageBoxLog()[0].request.icon, c.icon);
        EXPECT_EQ(dlg::MessageBoxLog()[0].answer, c.answer);
    }
}

TEST_F(MessageBoxTest, AnswererReceivesTheWholeRequest) {
    ProbeDialog owner;
    ASSERT_TRUE(owner.Create());
    // Holds copies, because the request is passed by reference and is looked at after the call has
    // returned. Declared before the answerer, the vector also outlives the lambda that refers to
    // it.
    std::vector<dlg::MessageBoxRequest> asked;
    dlg::ScopedMessageBoxAnswerer answerer([&asked](const dlg::MessageBoxRequest& request) {
        asked.push_back(request);
        return dlg::kIdAnswerYes;
    });

    // Yes is not what an unanswered yes/no box returns, so this result proves that the answerer
    // was asked.
    EXPECT_EQ(dlg::MessageBox(&owner, "Proceed?", "Warning", dlg::kMbYesNo | dlg::kMbIconWarning),
              dlg::kIdAnswerYes);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].owner, &owner);
    EXPECT_EQ(asked[0].caption, "Warning");
    EXPECT_EQ(asked[0].text, "Proceed?");
    EXPECT_EQ(asked[0].buttons, MessageBoxButtons::YesNo);
    EXPECT_EQ(asked[0].icon, MessageBoxIcon::Warning);
    ASSERT_EQ(dlg::MessageBoxLog().size(), 1u);
    // The log is kept with an answerer too, and stores the answer next to the request.
    EXPECT_EQ(dlg::MessageBoxLog()[0].request.text, "Proceed?");
    EXPECT_EQ(dlg::MessageBoxLog()[0].answer, dlg::kIdAnswerYes);
}

// An answerer may return any int, but the caller gets only an answer that belongs to a button of
// the box.
TEST_F(MessageBoxTest, AnswersTheBoxCannotGiveFallBackToTheSafeOne) {
    struct Case {
        unsigned type;
        int given;
        int answer;
    };
    // In the first four rows the answer has no button, so a yes/no box turns OK, Cancel and 42
    // into No. The last two rows are the counter-check: OK and No are offered there and pass
    // unchanged, although Cancel would be the fallback.
    const Case cases[] = {
        {dlg::kMbYesNo, dlg::kIdAnswerOk, dlg::kIdAnswerNo},
        {dlg::kMbYesNo, dlg::kIdAnswerCancel, dlg::kIdAnswerNo},
        {dlg::kMbYesNo, 42, dlg::kIdAnswerNo},
        {dlg::kMbOk, dlg::kIdAnswerYes, dlg::kIdAnswerOk},
        {dlg::kMbOkCancel, dlg::kIdAnswerOk, dlg::kIdAnswerOk},
        {dlg::kMbYesNoCancel, dlg::kIdAnswerNo, dlg::kIdAnswerNo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // Lives for one round, so each row's answerer is removed before the next is installed.
        dlg::ScopedMessageBoxAnswerer answerer(
            [&c](const dlg::MessageBoxRequest&) { return c.given; });
        EXPECT_EQ(dlg::MessageBox(nullptr, "t", "c", c.type), c.answer);
    }
}

TEST_F(MessageBoxTest, ThrowingAnswererGivesTheSafeAnswer) {
    dlg::ScopedMessageBoxAnswerer answerer(
        [](const dlg::MessageBoxRequest&) -> int { throw std::runtime_error("no screen"); });
    EXPECT_EQ(dlg::MessageBox(nullptr, "t", "c", dlg::kMbYesNo), dlg::kIdAnswerNo);
    // The failed question is logged like any other, with the answer that was used in its place.
    ASSERT_EQ(dlg::MessageBoxLog().size(), 1u);
    EXPECT_EQ(dlg::MessageBoxLog()[0].answer, dlg::kIdAnswerNo);
}

// An answerer is in force from its construction to the end of its scope, after which the one
// before it returns. Scopes must therefore end in reverse order, as nested blocks do.
TEST_F(MessageBoxTest, ScopedAnswerersNestAndRestore) {
    const auto yes = [](const dlg::MessageBoxRequest&) { return dlg::kIdAnswerYes; };
    {
        dlg::ScopedMessageBoxAnswerer outer(yes);
        {
            // An empty answerer counts as none at all. It hides the outer one instead of passing
            // the question on, so the answer is No and not Yes.
            dlg::ScopedMessageBoxAnswerer inner({});
            EXPECT_EQ(dlg::MessageBox(nullptr, "1", "", dlg::kMbYesNo), dlg::kIdAnswerNo);
        }
        // The inner scope has ended and the outer answerer is in force again.
        EXPECT_EQ(dlg::MessageBox(nullptr, "2", "", dlg::kMbYesNo), dlg::kIdAnswerYes);
    }
    // Both scopes are over, so the box is back to its unanswered behaviour.
    EXPECT_EQ(dlg::MessageBox(nullptr, "3", "", dlg::kMbYesNo), dlg::kIdAnswerNo);

    const auto& log = dlg::MessageBoxLog();
    // One log serves all three boxes, whichever answerer was in force, and keeps them in the order
    // they were shown.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].request.text, "1");
    EXPECT_EQ(log[1].request.text, "2");
    EXPECT_EQ(log[2].request.text, "3");
}

} // namespace
} // namespace probe
