#pragma once
// Runs the groups of one dispatch on the worker threads. Each group is run exactly once; which
// thread runs it does not matter because a group writes only its own outputs.

#include "platform/compute/KernelProgram.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace vc {

class GroupRunner {
public:
    // Who watches a dispatch, and how often it hears while the groups run.
    struct Watch {
        const DispatchObserver* observer; // null: nobody
        std::chrono::milliseconds interval;
    };

    GroupRunner();
    ~GroupRunner();
    GroupRunner(const GroupRunner&) = delete;
    GroupRunner& operator=(const GroupRunner&) = delete;

    // False when the observer cancelled the dispatch before every group ran.
    bool Run(std::string_view program, KernelGroupFn run, const KernelBindings& bindings,
             std::uint32_t groupsX, std::uint32_t groupsY, std::uint32_t groupsZ,
             const Watch& watch);

private:
    // The thread pool, kept between dispatches and rebuilt when the worker count changes.
    struct Arena;
    std::unique_ptr<Arena> arena_;
};

} // namespace vc
