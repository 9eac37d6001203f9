/*
 * Turns light edits into bakes through a small state machine: Queue marks a bake as due, Start
 * presses the button from the event loop, and the runner's signals move the state to Running and
 * back to Idle. The runner's started signal must arrive during the press, since only then is the
 * state Starting.
 */
#include "apps/editor/AutoBake.h"

#include "apps/editor/EditorDocument.h"

#include <QSettings>
#include <QTimer>
#include <utility>

namespace editor {
namespace {

constexpr const char* kAutoBakeSetting = "autoBake";

} // namespace

AutoBake::AutoBake(EditorDocument& document, CommandRunner& runner,
                   std::function<bool()> pressBakeAll, QObject* parent)
    : QObject(parent), document_(document), runner_(runner), pressBakeAll_(std::move(pressBakeAll)),
      on_(QSettings().value(kAutoBakeSetting, false).toBool()) {
    connect(&document_, &EditorDocument::lightEdited, this, &AutoBake::Queue);
    connect(&runner_, &CommandRunner::started, this, [this](const QString&, bool followsEdits) {
        if (state_ == State::Starting && followsEdits) {
            state_ = State::Running;
        }
    });
    connect(&runner_, &CommandRunner::ended, this,
            [this](CommandRunner::Outcome outcome, bool followedEdits) {
                if (state_ == State::Running && followedEdits) {
                    state_ = State::Idle;
                    emit ended(outcome == CommandRunner::Outcome::Completed);
                }
            });
}

void AutoBake::SetOn(bool on) {
    QSettings().setValue(kAutoBakeSetting, on);
    if (on != on_) {
        on_ = on;
        emit switched(on);
    }
}

void AutoBake::Queue() {
    // Edits made before the queued start share one bake, which reads the level after all of them.
    if (!on_ || state_ != State::Idle) {
        return;
    }
    state_ = State::Queued;
    // After the edit's own handlers, from the event loop: never inside the edit's input event.
    QTimer::singleShot(0, this, &AutoBake::Start);
}

void AutoBake::Start() {
    if (state_ != State::Queued) {
        return;
    }
    // Reset before the checks, so that a start given up here leaves the next edit free to queue.
    state_ = State::Idle;
    if (!on_ || runner_.IsRunning() || !document_.HasLevel()) {
        return;
    }
    state_ = State::Starting;
    const bool pressed = pressBakeAll_();
    // The press may return after the bake has ended and a waiting edit has queued another, so only
    // an untouched Starting is reset; clearing Queued would lose that bake.
    if (state_ == State::Starting) {
        state_ = State::Idle; // the press ran no command
    }
    if (!pressed) {
        // Said once, not at every edit.
        SetOn(false);
        emit message(kHostMessage_Warning,
                     tr("Auto Bake is off: the plug-in's \"Bake All\" could not be pressed."));
    }
}

} // namespace editor
