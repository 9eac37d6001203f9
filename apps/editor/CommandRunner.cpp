#include "apps/editor/CommandRunner.h"

#include "apps/editor/PluginModule.h"
#include "apps/editor/RunningCommand.h"
#include "platform/dialog/HandlerFaults.h"

#include <utility>

namespace editor {

CommandRunner::CommandRunner(EditorDocument& document, PluginModule& plugin, QObject* parent)
    : QObject(parent), document_(document), plugin_(plugin) {}

CommandRunner::~CommandRunner() = default;

QString CommandRunner::RunningLabel() const {
    return command_ != nullptr ? command_->label : QString();
}

void CommandRunner::Run(const Command& command) {
    if (running_ != nullptr) {
        return;
    }
    {
        // Declared first, ended last: whatever goes wrong below, the transaction ends, rolled
        // back unless it was committed.
        CommandTransaction transaction(document_, command.label, command.kind);
        RunningCommand running(
            command.label,
            {[this] { emit cancellable(); },
             [this](const QString& pass, int percent) { emit progress(pass, percent); },
             [this](const QString& key, const std::vector<HostVertexLight>& lights) {
                 emit provisionalLight(key, lights);
                 emit provisionalLightShown(key);
             }},
            paced_);
        running_ = &running;
        command_ = &command;
        struct Releaser {
            CommandRunner& runner;
            ~Releaser() { runner.Release(); }
        } releaser{*this};

        emit started(command.label, command.followsEdits);
        emit progress(command.label, -1);
        if (command.cancellable) {
            emit cancellable();
        }
        plugin_.AttachMonitor(&running);
        // The dialog layer catches what the plug-in's handlers throw and the plug-in says why;
        // the count tells that the command failed.
        const std::size_t faultsBefore = dlg::HandlerFaultCount();
        running.Run([&] { command.work(running); });
        const bool failed = running.Faulted() || dlg::HandlerFaultCount() != faultsBefore;
        Release();
        last_ = {Outcome::Completed, running.LongestWaitMs(), running.FirstLightSeconds()};

        if (failed) {
            if (running.Faulted()) {
                emit message(kHostMessage_Error,
                             tr("%1 stopped with an unexpected fault.").arg(command.label));
            }
            // What it did before the fault is taken back, and the view shows the stored light
            // again at once, not the light of the passes that ran: nothing of a failed command
            // stays, as nothing of it is saved by the command line.
            transaction.RollBack();
            last_.outcome = Outcome::Failed;
        } else if (running.CancelRequested()) {
            // A bake stopped for a further edit says nothing: the next one follows at once.
            if (transaction.RollBack() && !command.followsEdits &&
                !command.cancelledNote.isEmpty()) {
                emit message(kHostMessage_Info, command.cancelledNote);
            }
            last_.outcome = Outcome::Cancelled;
        } else {
            transaction.Commit(command.followsEdits);
        }
    }
    emit ended(last_.outcome, command.followsEdits);
    // The edits made while the command ran, in order; each may start the next bake.
    std::vector<std::function<void()>> waiting = std::exchange(waiting_, {});
    for (const auto& change : waiting) {
        change();
    }
}

void CommandRunner::Release() {
    if (running_ != nullptr) {
        plugin_.AttachMonitor(nullptr);
        running_ = nullptr;
        command_ = nullptr;
    }
}

void CommandRunner::Cancel() {
    if (running_ != nullptr && !running_->CancelRequested()) {
        running_->RequestCancel();
        emit stopping(tr("Cancelling..."));
    }
}

void CommandRunner::Edit(std::function<void()> change) {
    if (running_ == nullptr) {
        change();
        return;
    }
    if (!command_->followsEdits) {
        return; // other commands keep the level to themselves
    }
    waiting_.push_back(std::move(change));
    running_->RequestCancel();
    emit stopping(tr("Stopping the bake for the new edit..."));
}

void CommandRunner::NoteLightOnScreen() {
    if (running_ != nullptr) {
        running_->NoteLightOnScreen();
    }
}

} // namespace editor
