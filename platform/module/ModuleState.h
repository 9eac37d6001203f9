#pragma once
// Per-module state and the guard that makes one module's state current.
//
// Every module that defines VMOD_IMPLEMENT_MODULE (ModuleEntry.h) owns one ModuleState. Code
// that other modules or the host call into (exported functions, window handlers) switches to
// its module's state for the duration of the call, so that questions like "which application
// object is mine?" are answered for the right module even though the platform libraries are
// shared by every module in the process.
//
// The current state is per thread and starts out null (no module: the host program itself).

#include <string>

namespace vmod {

class ModuleApplication;

struct ModuleState {
    ModuleApplication* application = nullptr; // the module's application object, or null
    std::string path; // the file the module was loaded from; filled when the module starts
};

// The state made current by the innermost live ModuleStateGuard on this thread, or null.
ModuleState* CurrentModuleState();

// Makes a module's state current for its lifetime and restores the previous one afterwards.
// Guards nest; a null state stands for the host program.
class ModuleStateGuard {
public:
    explicit ModuleStateGuard(ModuleState* state);
    ~ModuleStateGuard();
    ModuleStateGuard(const ModuleStateGuard&) = delete;
    ModuleStateGuard& operator=(const ModuleStateGuard&) = delete;

private:
    ModuleState* previous_;
};

} // namespace vmod
