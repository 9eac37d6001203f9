#pragma once
// Kernel programs: what a compute shader's bytecode names. A program runs ONE thread group per
// call (its lanes are loops inside the function); the device runs the groups of a dispatch in
// parallel. The bindings describe what is bound at the moment of the dispatch.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace vc {

inline constexpr std::uint32_t kShaderResourceSlots = 8;  // t0..t7
inline constexpr std::uint32_t kUnorderedAccessSlots = 2; // u0, u1
inline constexpr std::uint32_t kConstantBufferSlots = 1;  // b0

// A read-only view: the first element of the view's range, its element count and element size
// (4 for a plain 32-bit typed view). All zero when the slot is empty.
struct BoundResource {
    const void* data;
    std::uint32_t elementCount;
    std::uint32_t stride;
};

// A writable view, as above.
struct BoundWritable {
    void* data;
    std::uint32_t elementCount;
    std::uint32_t stride;
};

struct KernelBindings {
    BoundResource srv[kShaderResourceSlots];
    BoundWritable uav[kUnorderedAccessSlots];
    const void* constants; // null when b0 is empty
    std::uint32_t constantsSize;
    // What the program's prepare step derived from these bindings for this dispatch; null when
    // it has none.
    const void* prepared = nullptr;
};

using KernelGroupFn = void (*)(const KernelBindings& bindings, std::uint32_t groupX,
                               std::uint32_t groupY, std::uint32_t groupZ);

// Optional per-dispatch step: derives read-only data from the bindings once, before the first
// group runs, so that the groups need not derive it again. It must be a pure function of the bound
// data (results may not depend on whether it ran); null means nothing to derive.
using KernelPrepareFn = std::shared_ptr<const void> (*)(const KernelBindings& bindings);

struct KernelProgram {
    const char* name;
    KernelGroupFn run;
    KernelPrepareFn prepare = nullptr;
};

// Registers a program by name; registering the same name again replaces it for shaders created
// afterwards (shaders already created keep the function they were made with).
void RegisterKernelProgram(const KernelProgram& program);

// The bytecode blob that names a registered program: a magic word, a format version and the
// name. CreateComputeShader refuses a null, empty or garbled blob and an unknown name.
std::vector<std::uint8_t> MakeKernelBytecode(std::string_view programName);

// Worker threads that run the groups of a dispatch. 0 = all cores (the default), 1 = serial.
// Negative values count as 0. Results do not depend on it: every group writes only its own
// outputs.
void SetWorkerThreads(int count);
int GetWorkerThreads();
// The most worker threads that run at once here: the cores this process may use. More would
// only queue behind them.
int MaxWorkerThreads();

// Watches the dispatches of one context (DeviceContext::SetDispatchObserver), for a caller that
// shows progress or lets its user stop: called with the program's name, the groups done so far and
// the total. It is called once before the first group (done = 0), on the dispatching thread; then
// while the groups run, at most once per report interval, from whichever worker thread has just
// finished a group (never two calls at once); and once at the end (done = total) on the
// dispatching thread. The groups run on all workers for the whole dispatch whether or not it is
// watched, so results and speed do not change.
// Returning false cancels the dispatch: groups not yet started are not run, and the context counts
// it (DeviceContext::CancelledDispatches), so that the caller can tell its results are incomplete.
// The answer to the end report is ignored: every group has run by then.
using DispatchObserver =
    std::function<bool(std::string_view program, std::uint64_t done, std::uint64_t total)>;

} // namespace vc
