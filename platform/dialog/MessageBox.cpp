/*
 * Decodes the type flags into a request, hands it to the installed answerer and checks that the
 * answer belongs to a button of the box. The safe answer is set first and replaced only by a valid
 * one, so a missing, throwing or mistaken answerer ends the same way. The answerer and the log are
 * shared, unlocked state that outlives each call.
 */
#include "platform/dialog/MessageBox.h"

#include <utility>

namespace dlg {
namespace {

constexpr unsigned kButtonMask = 0xF;
constexpr unsigned kIconMask = 0xF0;

// Built on first use, so an answerer can be installed even while globals of other source files are
// still being initialised.
MessageBoxAnswerer& Answerer() {
    static MessageBoxAnswerer answerer;
    return answerer;
}

std::vector<MessageBoxRecord>& Log() {
    static std::vector<MessageBoxRecord> log;
    return log;
}

MessageBoxButtons ButtonsOf(unsigned type) {
    // The low four bits hold one number, not separate flags: 0x34 is YesNo here and Warning in
    // IconOf, and 0x2 falls through to Ok.
    switch (type & kButtonMask) {
    case kMbOkCancel:
        return MessageBoxButtons::OkCancel;
    case kMbYesNoCancel:
        return MessageBoxButtons::YesNoCancel;
    case kMbYesNo:
        return MessageBoxButtons::YesNo;
    default:
        return MessageBoxButtons::Ok;
    }
}

MessageBoxIcon IconOf(unsigned type) {
    // Icons do not combine: 0x10 | 0x20 is 0x30, which reads as Warning.
    switch (type & kIconMask) {
    case kMbIconError:
        return MessageBoxIcon::Error;
    case kMbIconQuestion:
        return MessageBoxIcon::Question;
    case kMbIconWarning:
        return MessageBoxIcon::Warning;
    case kMbIconInformation:
        return MessageBoxIcon::Information;
    default:
        return MessageBoxIcon::None;
    }
}

bool HasButton(MessageBoxButtons buttons, int answer) {
    switch (buttons) {
    case MessageBoxButtons::Ok:
        return answer == kIdAnswerOk;
    case MessageBoxButtons::OkCancel:
        return answer == kIdAnswerOk || answer == kIdAnswerCancel;
    case MessageBoxButtons::YesNoCancel:
        return answer == kIdAnswerYes || answer == kIdAnswerNo || answer == kIdAnswerCancel;
    case MessageBoxButtons::YesNo:
        return answer == kIdAnswerYes || answer == kIdAnswerNo;
    }
    return false;
}

} // namespace

int SafeAnswer(MessageBoxButtons buttons) {
    switch (buttons) {
    case MessageBoxButtons::OkCancel:
    case MessageBoxButtons::YesNoCancel:
        return kIdAnswerCancel;
    case MessageBoxButtons::YesNo:
        return kIdAnswerNo;
    case MessageBoxButtons::Ok:
        break;
    }
    return kIdAnswerOk;
}

int MessageBox(const Window* owner, std::string_view text, std::string_view caption,
               unsigned type) {
    MessageBoxRequest request{owner, std::string(caption), std::string(text), ButtonsOf(type),
                              IconOf(type)};
    int answer = SafeAnswer(request.buttons);
    // Copied, so that an answerer may replace itself while it runs.
    if (const MessageBoxAnswerer answerer = Answerer()) {
        try {
            const int given = answerer(request);
            if (HasButton(request.buttons, given)) {
                answer = given;
            }
        } catch (...) {
            // The box is answered as if nobody had: the code that asked expects an answer.
        }
    }
    // Logged only after the answerer has returned, so a box opened from inside it is logged before
    // this one. The request is moved last because the answerer reads it.
    Log().push_back({std::move(request), answer});
    return answer;
}

MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    // ScopedMessageBoxAnswerer restores what this returns, so nested scopes must end in the
    // reverse order of their start.
    return std::exchange(Answerer(), std::move(answerer));
}

const std::vector<MessageBoxRecord>& MessageBoxLog() {
    // This is the live log, not a copy: a later box may move the records and invalidate iterators
    // into it.
    return Log();
}

void ClearMessageBoxLog() {
    Log().clear();
}

} // namespace dlg
