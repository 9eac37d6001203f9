/*
 * Keeps the current module state in a thread-local pointer that each guard saves, overwrites and
 * puts back on destruction.
 */
#include "platform/module/ModuleState.h"

namespace vmod {
namespace {
thread_local ModuleState* g_currentState = nullptr;
} // namespace

ModuleState* CurrentModuleState() {
    return g_currentState;
}

ModuleStateGuard::ModuleStateGuard(ModuleState* state) : previous_(g_currentState) {
    g_currentState = state;
}

ModuleStateGuard::~ModuleStateGuard() {
    g_currentState = previous_;
}

} // namespace vmod
