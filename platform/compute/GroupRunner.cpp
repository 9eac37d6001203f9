#include "platform/compute/GroupRunner.h"

#include <algorithm>
#include <atomic>
#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace vc {
namespace {

std::atomic<int> g_workerThreads{0};

int EffectiveWorkers() {
    const int requested = g_workerThreads.load(std::memory_order_relaxed);
    return requested > 0 ? requested : std::max(1, tbb::info::default_concurrency());
}

} // namespace

void SetWorkerThreads(int count) {
    g_workerThreads.store(std::max(0, count), std::memory_order_relaxed);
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

void GroupRunner::Run(KernelGroupFn run, const KernelBindings& bindings, std::uint32_t groupsX,
                      std::uint32_t groupsY, std::uint32_t groupsZ) {
    const std::uint64_t plane = std::uint64_t(groupsX) * groupsY;
    const std::uint64_t total = plane * groupsZ;
    if (total == 0) {
        return;
    }
    // x varies fastest, then y, then z.
    auto runRange = [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i) {
            const std::uint64_t inPlane = i % plane;
            run(bindings, std::uint32_t(inPlane % groupsX), std::uint32_t(inPlane / groupsX),
                std::uint32_t(i / plane));
        }
    };
    const int workers = EffectiveWorkers();
    if (workers == 1 || total == 1) {
        runRange(0, total);
        return;
    }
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

} // namespace vc
