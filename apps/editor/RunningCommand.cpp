#include "apps/editor/RunningCommand.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <thread>
#include <utility>

namespace editor {
namespace {

constexpr int kProbeIntervalMs = 10; // how often the event loop is asked to run during a command
// How often the status bar moves between a pass's start and end. Every change shown recomposes
// the whole window, which with software OpenGL takes from the bake.
constexpr std::int64_t kProgressIntervalMs = 1000;

} // namespace

RunningCommand::RunningCommand(QString command, Display display, bool paced)
    : command_(std::move(command)), display_(std::move(display)), paced_(paced) {
    clock_.start();
}

RunningCommand::~RunningCommand() = default;

void RunningCommand::Run(const std::function<void()>& work) {
    QEventLoop loop;
    // A timer that wants to run every few milliseconds: the gaps between its runs are how long
    // the event loop was kept waiting.
    QTimer probe;
    QElapsedTimer sinceProbe;
    probe.setInterval(kProbeIntervalMs);
    connect(&probe, &QTimer::timeout, this,
            [&] { longestWait_ = std::max<std::int64_t>(longestWait_, sinceProbe.restart()); });
    sinceProbe.start();
    probe.start();

    std::thread worker([&] {
        // The dialog layer catches what a command's handlers throw; anything else must not end
        // the editor with the user's unsaved level in it.
        try {
            work();
        } catch (...) {
            faulted_ = true;
        }
        // Queued after every report the work made, so those are shown before the loop ends.
        QMetaObject::invokeMethod(
            this, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    probe.stop();
}

void RunningCommand::NoteLightOnScreen() {
    if (firstLight_ < 0) {
        firstLight_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
    }
}

bool RunningCommand::OnPassProgress(const HostPassProgress& progress) {
    if (cancel_) {
        return false;
    }
    if (!reported_.exchange(true)) {
        QMetaObject::invokeMethod(
            this, [this] { display_.reporting(); }, Qt::QueuedConnection);
    }
    // The status bar moves when a pass starts and once a second within it: every change shown
    // recomposes the window and costs the bake a little of the machine. A pass's end is shown
    // with its light, in the same change, or not at all when the next pass follows at once.
    const std::int64_t now = clock_.elapsed();
    const bool ends = progress.done == progress.total;
    if (!ends && progress.done != 0 && now - lastShown_ < kProgressIntervalMs) {
        return true;
    }
    const QString text = command_ + ": " + QString::fromUtf8(progress.name);
    if (ends) {
        endedPass_ = text;
        return true;
    }
    lastShown_ = now;
    const int percent =
        progress.total ? static_cast<int>(progress.done * 100 / progress.total) : 100;
    QMetaObject::invokeMethod(
        this,
        [this, text, percent] {
            if (!cancel_) {
                display_.showProgress(text, percent);
            }
        },
        Qt::QueuedConnection);
    return !cancel_;
}

bool RunningCommand::OnProvisionalLight(const char* key, const HostVertexLight* lights,
                                        std::int32_t count) {
    if (cancel_) {
        return false;
    }
    // Copied here: the plug-in's array is valid only during the call, and the bake goes on
    // while the window shows this one.
    auto copy = std::make_shared<const std::vector<HostVertexLight>>(lights, lights + count);
    QMetaObject::invokeMethod(
        this,
        [this, name = QString::fromUtf8(key), pass = std::exchange(endedPass_, {}), copy] {
            if (cancel_) {
                return;
            }
            if (!pass.isEmpty()) {
                display_.showProgress(pass, 100);
            }
            display_.showLight(name, *copy);
        },
        paced_ ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
    return !cancel_;
}

} // namespace editor
