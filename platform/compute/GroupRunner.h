#pragma once
// Runs the groups of one dispatch on the worker threads. Each group is run exactly once; which
// thread runs it does not matter because a group writes only its own outputs.

#include "platform/compute/KernelProgram.h"

#include <cstdint>
#include <memory>

namespace vc {

class GroupRunner {
public:
    GroupRunner();
    ~GroupRunner();
    GroupRunner(const GroupRunner&) = delete;
    GroupRunner& operator=(const GroupRunner&) = delete;

    // False when the dispatch observer cancelled it before every group ran.
    bool Run(std::string_view program, KernelGroupFn run, const KernelBindings& bindings,
             std::uint32_t groupsX, std::uint32_t groupsY, std::uint32_t groupsZ);

private:
    void RunGroups(KernelGroupFn run, const KernelBindings& bindings, std::uint32_t groupsX,
                   std::uint64_t plane, std::uint64_t begin, std::uint64_t end);

    // The thread pool, kept between dispatches and rebuilt when the worker count changes.
    struct Arena;
    std::unique_ptr<Arena> arena_;
};

} // namespace vc
