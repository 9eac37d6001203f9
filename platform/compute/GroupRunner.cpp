#include "platform/compute/GroupRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace vc {
namespace {

std::atomic<int> g_workerThreads{0};

// The worker threads belong with this library. A host that unloads the plug-in may unload this
// library and the thread library with it; the workers are joined first, so that none is left
// running in code that is about to go.
struct WorkerPoolLifetime {
    tbb::task_scheduler_handle handle{tbb::attach{}};
    ~WorkerPoolLifetime() { tbb::finalize(handle, std::nothrow); }
};

void KeepWorkerPool() {
    static WorkerPoolLifetime pool;
}

int EffectiveWorkers() {
    const int requested = g_workerThreads.load(std::memory_order_relaxed);
    return requested > 0 ? requested : std::max(1, tbb::info::default_concurrency());
}

} // namespace

void SetWorkerThreads(int count) {
    g_workerThreads.store(std::max(0, count), std::memory_order_relaxed);
}

int MaxWorkerThreads() {
    return std::max(1, tbb::info::default_concurrency());
}

int GetWorkerThreads() {
    return g_workerThreads.load(std::memory_order_relaxed);
}

struct GroupRunner::Arena {
    explicit Arena(int count) : threads(count), arena(count) { KeepWorkerPool(); }
    int threads;
    tbb::task_arena arena;
};

GroupRunner::GroupRunner() = default;
GroupRunner::~GroupRunner() = default;

namespace {

// The reports of a watched dispatch while its groups run: counts the groups that finished, lets
// one worker at a time report once the interval has passed, and keeps the observer's Stop.
class RunningReport {
public:
    RunningReport(std::string_view program, const GroupRunner::Watch& watch, std::uint64_t total)
        : program_(program), watch_(watch), total_(total),
          nextReport_(Now() + watch.interval.count()) {}

    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    void GroupDone() {
        done_.fetch_add(1, std::memory_order_relaxed);
        if (Now() < nextReport_.load(std::memory_order_relaxed) ||
            reporting_.exchange(true, std::memory_order_acquire)) {
            return;
        }
        // Read under the flag, so that reports only go forward; the end report says "all".
        const std::uint64_t done = done_.load(std::memory_order_relaxed);
        if (done > lastReported_ && done < total_ && !Cancelled()) {
            lastReported_ = done;
            if (!(*watch_.observer)(program_, done, total_)) {
                cancelled_.store(true, std::memory_order_relaxed);
            }
        }
        nextReport_.store(Now() + watch_.interval.count(), std::memory_order_relaxed);
        reporting_.store(false, std::memory_order_release);
    }

private:
    static std::int64_t Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::string_view program_;
    GroupRunner::Watch watch_;
    std::uint64_t total_;
    std::atomic<std::uint64_t> done_{0};
    std::uint64_t lastReported_ = 0; // written only by the worker that holds `reporting_`
    std::atomic<std::int64_t> nextReport_;
    std::atomic<bool> reporting_{false};
    std::atomic<bool> cancelled_{false};
};

} // namespace

bool GroupRunner::Run(std::string_view program, KernelGroupFn run, const KernelBindings& bindings,
                      std::uint32_t groupsX, std::uint32_t groupsY, std::uint32_t groupsZ,
                      const Watch& watch) {
    const std::uint64_t plane = std::uint64_t(groupsX) * groupsY;
    const std::uint64_t total = plane * groupsZ;
    if (total == 0) {
        return true;
    }
    const bool watched = watch.observer != nullptr && *watch.observer;
    if (watched && !(*watch.observer)(program, 0, total)) {
        return false;
    }
    RunningReport report(program, watch, total);
    // x varies fastest, then y, then z.
    auto runRange = [&](std::uint64_t first, std::uint64_t last) {
        for (std::uint64_t i = first; i < last; ++i) {
            if (watched && report.Cancelled()) {
                return;
            }
            const std::uint64_t inPlane = i % plane;
            run(bindings, std::uint32_t(inPlane % groupsX), std::uint32_t(inPlane / groupsX),
                std::uint32_t(i / plane));
            if (watched) {
                report.GroupDone();
            }
        }
    };
    const int workers = EffectiveWorkers();
    if (workers == 1 || total == 1) {
        runRange(0, total);
    } else {
        if (!arena_ || arena_->threads != workers) {
            arena_ = std::make_unique<Arena>(workers);
        }
        arena_->arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<std::uint64_t>(0, total),
                              [&](const tbb::blocked_range<std::uint64_t>& range) {
                                  runRange(range.begin(), range.end());
                              });
        });
    }
    if (!watched) {
        return true;
    }
    if (report.Cancelled()) {
        return false;
    }
    (*watch.observer)(program, total, total);
    return true;
}

} // namespace vc
