#pragma once
// Auto Bake: each committed light edit starts "Bake All" with the tool window's settings, in the
// background, as a command that follows edits (CommandRunner.h): a further edit stops that bake,
// waits for it and starts the next one. Whether it is on is remembered between runs.

#include "apps/editor/CommandRunner.h"

#include <QObject>
#include <QString>
#include <functional>

namespace editor {

class EditorDocument;

class AutoBake : public QObject {
    Q_OBJECT

public:
    enum class State {
        Idle,     // no bake due
        Queued,   // an edit was committed: its bake starts from the event loop
        Starting, // "Bake All" is being pressed: the command it starts is this bake
        Running,  // its bake runs
    };

    // `pressBakeAll` presses the tool window's "Bake All", opening the window first; false when
    // it could not.
    AutoBake(EditorDocument& document, CommandRunner& runner, std::function<bool()> pressBakeAll,
             QObject* parent = nullptr);

    void SetOn(bool on);
    bool On() const { return on_; }
    State Now() const { return state_; }
    // The command being started now is this bake.
    bool Starting() const { return state_ == State::Starting; }
    bool Running() const { return state_ == State::Running; }

signals:
    void switched(bool on);
    // Its bake has ended: `completed` when its light is in the level (the view shows it from
    // the next frame on), otherwise it was stopped.
    void ended(bool completed);
    void message(int level, const QString& text);

private:
    void Queue();
    void Start();

    EditorDocument& document_;
    CommandRunner& runner_;
    std::function<bool()> pressBakeAll_;
    bool on_ = false;
    State state_ = State::Idle;
};

} // namespace editor
