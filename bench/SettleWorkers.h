#pragma once

#include <chrono>
#include <thread>

// The worker threads of a parallel loop keep spinning for a while once it ends. Where two cores
// share execution units, they would slow a single-thread timing that starts right after it, so
// such a timing waits for them to go to sleep first.
inline void SettleWorkers() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
