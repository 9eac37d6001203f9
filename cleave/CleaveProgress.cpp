/*
 * Keeps the count of finished sectors and passes it to the monitor until the monitor asks to stop;
 * that answer then sticks, and no further report is sent.
 */
#include "cleave/CleaveProgress.h"

#include <algorithm>

bool CleaveProgress::Begin(std::uint64_t total) {
    total_ = total;
    done_ = 0;
    return Report();
}

bool CleaveProgress::Step(std::uint64_t sectors) {
    if (sectors == 0) {
        return !stopped_;
    }
    done_ = std::min(total_, done_ + sectors);
    return Report();
}

bool CleaveProgress::Report() {
    if (stopped_ || monitor_ == nullptr) {
        return !stopped_;
    }
    const HostPassProgress progress{HostPassKey::kCleave, kCleavePassName, kCleavePassUnit, done_,
                                    total_};
    stopped_ = !monitor_->OnPassProgress(progress);
    return !stopped_;
}
