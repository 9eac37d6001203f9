/*
 * Runs the Qt event loop from inside a long command, at most once every 40 ms unless a pass has
 * just begun. Dispatch reports set the pass and its share before pumping; host activity only
 * pumps. Both callbacks hold this object, so the destructor must clear them.
 */
#include "editor/CommandProgress.h"

#include "platform/compute/Compute.h"
#include "refhost/RefHost.h"

#include <QCoreApplication>
#include <algorithm>

namespace editor {
namespace {

constexpr std::int64_t kPumpIntervalMs = 40;   // how often the event loop runs
constexpr std::int64_t kFrameIntervalMs = 250; // how often the view is asked for a frame

} // namespace

QString CommandProgress::PassName(std::string_view program) {
    if (const auto dot = program.find('.'); dot != std::string_view::npos) {
        program.remove_prefix(dot + 1);
    }
    QString name = QString::fromUtf8(program.data(), static_cast<qsizetype>(program.size()));
    name.replace('_', ' ');
    return name;
}

CommandProgress::CommandProgress(RefHost& host, QString command, Display display)
    : host_(host), command_(std::move(command)), display_(std::move(display)) {
    sincePump_.start();
    sinceFrame_.start();
    display_.show(command_, -1);
    vc::SetDispatchObserver(
        [this](std::string_view program, std::uint64_t done, std::uint64_t total) {
            return OnDispatch(program, done, total);
        });
    host_.SetActivityCallback([this] { Pump(false); });
}

CommandProgress::~CommandProgress() {
    vc::SetDispatchObserver({});
    host_.SetActivityCallback({});
}

bool CommandProgress::OnDispatch(std::string_view program, std::uint64_t done,
                                 std::uint64_t total) {
    if (cancel_) {
        return false;
    }
    pass_ = PassName(program);
    // A total of 0 counts as done instead of dividing by zero; 3 of 8 gives 37.
    percent_ = total ? static_cast<int>(done * 100 / total) : 100;
    Pump(done == 0);
    // Pump may have handled the user's Cancel, so the flag is read again.
    return !cancel_;
}

void CommandProgress::Pump(bool force) {
    const std::int64_t elapsed = sincePump_.elapsed();
    if (!force && elapsed < kPumpIntervalMs) {
        return;
    }
    longestGap_ = std::max(longestGap_, elapsed);
    // Restarted before the events run, so a Pump nested inside them returns early unless it is
    // forced or 40 ms have passed.
    sincePump_.restart();
    display_.show(pass_.isEmpty() ? command_ : command_ + ": " + pass_,
                  pass_.isEmpty() ? -1 : percent_);
    if (sinceFrame_.elapsed() >= kFrameIntervalMs) {
        sinceFrame_.restart();
        display_.repaintView();
    }
    ++pumps_;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace editor
