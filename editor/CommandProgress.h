#pragma once
// Keeps the editor alive while a command of the plug-in runs on the user-interface thread:
// while it lives, the compute device's progress reports and the host's activity let the event
// loop run a few times a second (so the view repaints and the progress bar moves), show the pass
// and its share done, and carry the user's Cancel to the device, which stops the bake's passes.
// The plug-in's own windows and the editor's commands take no input meanwhile (the owner
// disables them).

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <functional>
#include <string_view>

class RefHost;

namespace editor {

class CommandProgress {
public:
    struct Display {
        // Shows the pass and its share done (0..100), or -1 when the share is unknown.
        std::function<void(const QString& pass, int percent)> show;
        // Asks the view for a frame (the event loop then paints it).
        std::function<void()> repaintView;
    };

    CommandProgress(RefHost& host, QString command, Display display);
    ~CommandProgress();
    CommandProgress(const CommandProgress&) = delete;
    CommandProgress& operator=(const CommandProgress&) = delete;

    // The user's Cancel: the device is told to stop at its next progress report.
    void RequestCancel() { cancel_ = true; }
    bool CancelRequested() const { return cancel_; }
    // How many times the event loop ran, for tests and benchmarks, and the longest time
    // between two runs, in milliseconds.
    int Pumps() const { return pumps_; }
    std::int64_t LongestGapMs() const { return longestGap_; }

    // What a pass is called on the status bar ("veltrane.sky_emissive" -> "sky emissive").
    static QString PassName(std::string_view program);

private:
    bool OnDispatch(std::string_view program, std::uint64_t done, std::uint64_t total);
    void Pump(bool force);

    RefHost& host_;
    QString command_;
    Display display_;
    QString pass_;
    int percent_ = -1;
    bool cancel_ = false;
    int pumps_ = 0;
    std::int64_t longestGap_ = 0;
    QElapsedTimer sincePump_;
    QElapsedTimer sinceFrame_;
};

} // namespace editor
