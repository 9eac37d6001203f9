#pragma once
// The cleave's reports to the host's monitor: sectors done of the sectors the cleave starts its
// beams from, under the pass key "cleave", and the host's answer. Once the host has asked to stop,
// every later step answers false too, so each loop of the cleave can ask it between sectors.

#include "host/HostBakeMonitor.h"

#include <cstdint>

inline constexpr char kCleavePassName[] = "cleaving shadows";
inline constexpr char kCleavePassUnit[] = "sectors";

class CleaveProgress {
public:
    // Without a monitor nothing is reported and the cleave always goes on.
    explicit CleaveProgress(IHostBakeMonitor* monitor = nullptr) : monitor_(monitor) {}

    bool Reports() const { return monitor_ != nullptr; }
    // Reports the start (done = 0) of `total` sectors; false when the host asks to stop.
    bool Begin(std::uint64_t total);
    // `sectors` more are done (never beyond the total); false when the host asks to stop.
    bool Step(std::uint64_t sectors = 1);
    bool Stopped() const { return stopped_; }
    std::uint64_t Done() const { return done_; }

private:
    bool Report();

    IHostBakeMonitor* monitor_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    bool stopped_ = false;
};
