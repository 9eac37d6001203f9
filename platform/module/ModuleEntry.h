#pragma once
// The lifecycle hook a module exports so that the loader can start and stop it.
//
// A module defines, in exactly one of its source files,
//
//     MyApplication theApp;                  // constructed when the library is opened
//     VMOD_IMPLEMENT_MODULE(&theApp)         // or VMOD_IMPLEMENT_MODULE(nullptr)
//
// which exports the hook `vmod_ModuleEntry` and defines the module's own ModuleState. The
// loader (ModuleLoader.h) calls the hook with ModuleReason::Attach after the library has been
// opened and its static objects constructed, and with ModuleReason::Detach just before it
// closes the library (before static destruction). The hook runs the application object's
// OnModuleAttach / OnModuleDetach with the module's state current.
//
// An exported function that other code calls into puts VMOD_MANAGE_STATE() at its top.

#include "platform/module/ModuleState.h"

#define VMOD_EXPORT __attribute__((visibility("default")))
#define VMOD_HIDDEN __attribute__((visibility("hidden")))

namespace vmod {

enum class ModuleReason : int { Detach = 0, Attach = 1 };

// Name of the exported hook, and its type: returns non-zero on success. The result of a
// Detach call is ignored.
inline constexpr const char* kModuleEntrySymbol = "vmod_ModuleEntry";
using ModuleEntryFunction = int (*)(int reason);

// What a module's application object does when the module starts and stops.
class ModuleApplication {
public:
    virtual ~ModuleApplication() = default;
    // Returns false when the module cannot start; the load then fails.
    virtual bool OnModuleAttach() = 0;
    virtual void OnModuleDetach() = 0;
};

// The body of the exported hook. Never throws: an exception from the application object
// counts as a failed start (Attach) or is dropped (Detach), because the loader's caller is
// on the other side of a library boundary and cannot be expected to handle it.
int RunModuleEntry(ModuleState& state, int reason) noexcept;

} // namespace vmod

// The calling module's own state; defined by VMOD_IMPLEMENT_MODULE. Hidden, so that each
// module resolves it to its own definition.
extern "C" VMOD_HIDDEN vmod::ModuleState* vmod_StaticModuleState();

#define VMOD_IMPLEMENT_MODULE(applicationPointer)                                                  \
    extern "C" VMOD_HIDDEN vmod::ModuleState* vmod_StaticModuleState() {                           \
        static vmod::ModuleState state{(applicationPointer), {}};                                  \
        return &state;                                                                             \
    }                                                                                              \
    extern "C" VMOD_EXPORT int vmod_ModuleEntry(int reason) {                                      \
        return vmod::RunModuleEntry(*vmod_StaticModuleState(), reason);                            \
    }

// Switches to the calling module's state until the end of the enclosing scope.
#define VMOD_MANAGE_STATE() vmod::ModuleStateGuard vmodManageStateGuard_(vmod_StaticModuleState())
