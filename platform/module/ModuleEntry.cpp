#include "platform/module/ModuleEntry.h"

#include <dlfcn.h>

namespace vmod {
namespace {

// The file that holds the given address: the module's own path, whatever name it was
// opened by.
std::string PathOfModuleContaining(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

} // namespace

int RunModuleEntry(ModuleState& state, int reason) noexcept {
    ModuleStateGuard guard(&state);
    try {
        if (reason == static_cast<int>(ModuleReason::Attach)) {
            state.path = PathOfModuleContaining(&state);
            return state.application == nullptr || state.application->OnModuleAttach() ? 1 : 0;
        }
        if (reason == static_cast<int>(ModuleReason::Detach)) {
            if (state.application != nullptr) {
                state.application->OnModuleDetach();
            }
            return 1;
        }
    } catch (...) {
        // Reported to the loader as a failure; see the declaration.
    }
    return 0;
}

} // namespace vmod
