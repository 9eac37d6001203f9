#pragma once
// Modal message boxes.
//
// There is no screen: the answer comes from an answerer that the host program or a test
// installs, which receives the whole request. Without an answerer (or when it fails or gives
// an answer the box has no button for) the box takes its safe answer: the one that changes
// nothing, No for Yes/No questions, Cancel where there is a Cancel button, OK for a plain OK
// box. Every box shown is logged with its answer.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dlg {

class Window;

// Type flags: one button set, optionally or-ed with one icon.
inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbOkCancel = 0x1;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconExclamation = kMbIconWarning; // the same icon
inline constexpr unsigned kMbIconInformation = 0x40;

// Answers.
inline constexpr int kIdAnswerOk = 1;
inline constexpr int kIdAnswerCancel = 2;
inline constexpr int kIdAnswerYes = 6;
inline constexpr int kIdAnswerNo = 7;

enum class MessageBoxButtons { Ok, OkCancel, YesNoCancel, YesNo };
enum class MessageBoxIcon { None, Error, Question, Warning, Information };

struct MessageBoxRequest {
    const Window* owner = nullptr; // the window the box is modal to; null for none
    std::string caption;
    std::string text;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    MessageBoxIcon icon = MessageBoxIcon::None;
};

struct MessageBoxRecord {
    MessageBoxRequest request; // the owner pointer is only for comparing, it may be gone
    int answer = 0;
};

// Shows a modal box and returns the answer (kIdAnswerOk, ...). Button-set bits the framework
// does not know are taken as kMbOk.
int MessageBox(const Window* owner, std::string_view text, std::string_view caption, unsigned type);

// The answer a box takes when nobody answers it.
int SafeAnswer(MessageBoxButtons buttons);

using MessageBoxAnswerer = std::function<int(const MessageBoxRequest&)>;
// Installs an answerer (an empty one removes it); returns the previous one.
MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// Installs an answerer for its lifetime and then puts the previous one back.
class ScopedMessageBoxAnswerer {
public:
    explicit ScopedMessageBoxAnswerer(MessageBoxAnswerer answerer)
        : previous_(SetMessageBoxAnswerer(std::move(answerer))) {}
    ~ScopedMessageBoxAnswerer() { SetMessageBoxAnswerer(std::move(previous_)); }
    ScopedMessageBoxAnswerer(const ScopedMessageBoxAnswerer&) = delete;
    ScopedMessageBoxAnswerer& operator=(const ScopedMessageBoxAnswerer&) = delete;

private:
    MessageBoxAnswerer previous_;
};

// The boxes shown since the last ClearMessageBoxLog, oldest first.
const std::vector<MessageBoxRecord>& MessageBoxLog();
void ClearMessageBoxLog();

} // namespace dlg
