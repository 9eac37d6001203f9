#pragma once
// Runs commands on the document, one at a time, and owns each one's life: its transaction
// (committed when it completes; rolled back when it is cancelled, when it fails and when it
// throws), the thread it works on and the monitor that hears its passes, the light edits made
// while it runs (they wait and run after it, in order), and the undo step that an edit shares
// with the bake it started. It knows no widget: the window follows it through its signals.

#include "apps/editor/EditorDocument.h"
#include "host/HostBakeMonitor.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace editor {

class PluginModule;
class RunningCommand;

class CommandRunner : public QObject {
    Q_OBJECT

public:
    struct Command {
        QString label; // what the status bar and the refused shortcuts name
        EditorDocument::CommandKind kind = EditorDocument::CommandKind::Plain;
        // Cancel is offered from the start (a bake); any other command is offered it once it
        // reports a pass.
        bool cancellable = false;
        // A bake that follows light edits (Auto Bake): the lights stay editable while it runs,
        // an edit stops it, and when it completes it joins the undo step of the edit before it.
        bool followsEdits = false;
        // Said when a Cancel took something back.
        QString cancelledNote;
        // The work, on a thread of its own. It may report to `monitor`, which the plug-in is
        // handed too while the command runs.
        std::function<void(IHostBakeMonitor& monitor)> work;
    };

    enum class Outcome { Completed, Cancelled, Failed };
    struct Record {
        Outcome outcome = Outcome::Completed;
        // The longest wait of the event loop, and the seconds to the first light on screen (-1
        // when none was shown).
        std::int64_t longestWaitMs = 0;
        double firstLightSeconds = -1.0;
    };

    CommandRunner(EditorDocument& document, PluginModule& plugin, QObject* parent = nullptr);
    ~CommandRunner() override;

    // Runs `command` and returns when it has ended, the event loop running meanwhile. Nothing
    // happens while another command runs.
    void Run(const Command& command);
    bool IsRunning() const { return running_ != nullptr; }
    // The running command's label, or empty.
    QString RunningLabel() const;
    // The user's Cancel: the command stops at its next report and its changes are taken back.
    void Cancel();
    // Runs a light edit now. While a command that follows edits runs, that command is stopped
    // and the edit runs after it; any other command keeps the level to itself, and the edit is
    // dropped.
    void Edit(std::function<void()> change);

    // With paced light, a command waits after each pass until the view shows its light
    // (pictures and tests of one exact pass); otherwise it never waits for the screen.
    void SetPacedLight(bool paced) { paced_ = paced; }
    bool PacedLight() const { return paced_; }
    const Record& LastCommand() const { return last_; }
    // The view drew light of the running command.
    void NoteLightOnScreen();

signals:
    // A command started. Until it ends nothing can be edited but, with `lightsEditable`, the
    // lights.
    void started(const QString& label, bool lightsEditable);
    // What it is doing: the pass and its share done (0..100), or -1 while that is not known.
    void progress(const QString& status, int percent);
    // It can be cancelled now.
    void cancellable();
    // It is stopping, for a Cancel or for an edit; `status` says which.
    void stopping(const QString& status);
    // The light so far after the pass `key`, to show; provisionalLightShown follows once every
    // receiver has it.
    void provisionalLight(const QString& key, const std::vector<HostVertexLight>& lights);
    void provisionalLightShown(const QString& key);
    // It ended and its transaction with it (`followedEdits` as its Command said); the edits
    // made meanwhile run after this.
    void ended(CommandRunner::Outcome outcome, bool followedEdits);
    // What the runner says of a command: its fault, its cancel.
    void message(int level, const QString& text);

private:
    void Release();

    EditorDocument& document_;
    PluginModule& plugin_;
    RunningCommand* running_ = nullptr;
    const Command* command_ = nullptr;
    std::vector<std::function<void()>> waiting_; // edits made while a command ran
    bool paced_ = false;
    Record last_;
};

} // namespace editor
