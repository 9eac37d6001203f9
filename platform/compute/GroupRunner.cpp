#include "platform/compute/GroupRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace vc {
namespace {

std::atomic<int> g_workerThreads{0};

std::mutex g_observerMutex;
DispatchObserver g_observer;

DispatchObserver CurrentObserver() {
    const std::lock_guard lock(g_observerMutex);
    return g_observer;
}

int EffectiveWorkers() {
    const int requested = g_workerThreads.load(std::memory_order_relaxed);
    return requested > 0 ? requested : std::max(1, tbb::info::default_concurrency());
}

} // namespace

void SetWorkerThreads(int count) {
    g_workerThreads.store(std::max(0, count), std::memory_order_relaxed);
}

DispatchObserver SetDispatchObserver(DispatchObserver observer) {
    const std::lock_guard lock(g_observerMutex);
    std::swap(g_observer, observer);
    return observer;
}

int MaxWorkerThreads() {
    return std::max(1, tbb::info::default_concurrency());
}

int GetWorkerThreads() {
    return g_workerThreads.load(std::memory_order_relaxed);
}

struct GroupRunner::Arena {
    explicit Arena(int count) : threads(count), arena(count) {}
    int threads;
    tbb::task_arena arena;
};

GroupRunner::GroupRunner() = default;
GroupRunner::~GroupRunner() = default;

void GroupRunner::RunGroups(KernelGroupFn run, const KernelBindings& bindings,
                            std::uint32_t groupsX, std::uint64_t plane, std::uint64_t begin,
                            std::uint64_t end) {
    // x varies fastest, then y, then z.
    auto runRange = [&](std::uint64_t first, std::uint64_t last) {
        for (std::uint64_t i = first; i < last; ++i) {
            const std::uint64_t inPlane = i % plane;
            run(bindings, std::uint32_t(inPlane % groupsX), std::uint32_t(inPlane / groupsX),
                std::uint32_t(i / plane));
        }
    };
    const int workers = EffectiveWorkers();
    if (workers == 1 || end - begin == 1) {
        runRange(begin, end);
        return;
    }
    if (!arena_ || arena_->threads != workers) {
        arena_ = std::make_unique<Arena>(workers);
    }
    arena_->arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::uint64_t>(begin, end),
                          [&](const tbb::blocked_range<std::uint64_t>& range) {
                              runRange(range.begin(), range.end());
                          });
    });
}

bool GroupRunner::Run(std::string_view program, KernelGroupFn run, const KernelBindings& bindings,
                      std::uint32_t groupsX, std::uint32_t groupsY, std::uint32_t groupsZ) {
    const std::uint64_t plane = std::uint64_t(groupsX) * groupsY;
    const std::uint64_t total = plane * groupsZ;
    if (total == 0) {
        return true;
    }
    const DispatchObserver observer = CurrentObserver();
    if (!observer) {
        RunGroups(run, bindings, groupsX, plane, 0, total);
        return true;
    }
    // Slices of at most a hundredth of the groups, made smaller while a slice takes long, so
    // that the observer hears often enough for a window to stay alive, and larger again when
    // they are quick, so that the workers do not wait for each other at every slice's end.
    constexpr auto kSlowSlice = std::chrono::milliseconds(80);
    constexpr auto kQuickSlice = std::chrono::milliseconds(20);
    const std::uint64_t largest = std::max<std::uint64_t>(1, total / 100);
    std::uint64_t step = std::max<std::uint64_t>(1, largest / 32); // the first slice is short

    if (!observer(program, 0, total)) {
        return false;
    }
    for (std::uint64_t begin = 0; begin < total;) {
        const std::uint64_t end = std::min(total, begin + step);
        const auto started = std::chrono::steady_clock::now();
        RunGroups(run, bindings, groupsX, plane, begin, end);
        const auto took = std::chrono::steady_clock::now() - started;
        if (!observer(program, end, total) && end < total) {
            return false;
        }
        if (took > kSlowSlice) {
            step = std::max<std::uint64_t>(1, step / 2);
        } else if (took < kQuickSlice) {
            step = std::min(largest, step * 2);
        }
        begin = end;
    }
    return true;
}

} // namespace vc
