/*
 * Shows the progress of the plug-in's passes on one terminal line that is rewritten in place. The
 * constructor attaches the printer as monitor and the destructor detaches it, so the session must
 * outlive it.
 */
#include "apps/veltrane/Progress.h"

#include <cstdio>
#include <string_view>
#include <unistd.h>

ProgressPrinter::ProgressPrinter(PluginSession& plugin) : plugin_(plugin) {
    if (!isatty(STDERR_FILENO)) {
        return;
    }
    active_ = true;
    plugin_.AttachMonitor(this);
}

ProgressPrinter::~ProgressPrinter() {
    if (active_) {
        plugin_.AttachMonitor(nullptr);
    }
}

bool ProgressPrinter::OnPassProgress(const HostPassProgress& progress) {
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // A report of zero or a new key restarts the clock, so each estimate covers its own pass.
    if (progress.done == 0 || pass_ != progress.key) {
        pass_ = progress.key;
        started_ = now;
    }
    const std::uint64_t done = progress.done;
    const std::uint64_t total = progress.total;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double share = total ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    std::fprintf(stderr, "\r%s: %3.0f%%", progress.name, share * 100.0);
    const std::string_view unit = progress.unit;
    if (unit == "rays") {
        std::fprintf(stderr, ", %llu rays", static_cast<unsigned long long>(done));
    } else if (unit == "sectors") {
        std::fprintf(stderr, ", %llu of %llu sectors", static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(total));
    }
    // Assumes a steady pace: 30 s at 25% gives 30 * 0.75 / 0.25 = 90 s left. Requiring `done`
    // above zero avoids dividing by zero. The trailing spaces cover remains of a longer line.
    if (done > 0 && done < total) {
        std::fprintf(stderr, ", about %.0f s left   ", seconds * (1.0 - share) / share);
    } else {
        std::fprintf(stderr, "                    ");
    }
    if (done == total) {
        std::fprintf(stderr, "\n");
    }
    std::fflush(stderr);
    return true;
}
