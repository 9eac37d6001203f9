#pragma once
// One command while it runs (the command runner's, CommandRunner.h): the command works on a thread
// of its own, so that the compute device keeps every worker busy for the whole bake, while the GUI
// thread keeps the window alive. It is the host's monitor of the command's passes: their progress
// and the light so far are handed to the GUI thread to show, and the user's Cancel is the answer
// to the next report.

#include "host/HostBakeMonitor.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace editor {

class RunningCommand : public QObject, public IHostBakeMonitor {
    Q_OBJECT

public:
    // What the window does with the reports, on the GUI thread.
    struct Display {
        // The command reported its first pass: it hears a Cancel.
        std::function<void()> reporting;
        // The pass and its share done (0..100), or -1 when the share is unknown.
        std::function<void(const QString& pass, int percent)> showProgress;
        // The light of the vertices being baked after the pass `key`.
        std::function<void(const QString& key, const std::vector<HostVertexLight>& lights)>
            showLight;
    };

    // `paced`: each pass's light is on screen before the next pass starts (for pictures and
    // tests that must see one pass exactly); otherwise the bake never waits for the screen.
    RunningCommand(QString command, Display display, bool paced = false);
    ~RunningCommand() override;
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    // Runs `work` on a thread of its own while this thread's event loop goes on; returns when
    // the work has ended and every report it made has been shown.
    void Run(const std::function<void()>& work);

    // Something the dialog layer did not catch ended the work.
    bool Faulted() const { return faulted_; }
    // The user's Cancel: the plug-in hears it as the answer to its next report.
    void RequestCancel() { cancel_ = true; }
    bool CancelRequested() const { return cancel_; }
    // The longest time the event loop was kept from running during the command, in
    // milliseconds (measured by a timer that asks to run every few milliseconds).
    std::int64_t LongestWaitMs() const { return longestWait_; }
    // The view has drawn light of this command; the first time is kept.
    void NoteLightOnScreen();
    // Seconds from the start of the command to the first light on screen, or -1.
    double FirstLightSeconds() const { return firstLight_; }

    bool OnPassProgress(const HostPassProgress& progress) override;
    bool OnProvisionalLight(const char* key, const HostVertexLight* lights,
                            std::int32_t count) override;

private:
    QString command_;
    Display display_;
    bool paced_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> faulted_{false};
    std::atomic<bool> reported_{false};
    std::int64_t longestWait_ = 0;
    double firstLight_ = -1.0;
    QElapsedTimer clock_;                    // since the command began; read by any thread
    std::atomic<std::int64_t> lastShown_{0}; // when the progress was last shown
    QString endedPass_; // the status of the pass that just ended, shown with its light
};

} // namespace editor
