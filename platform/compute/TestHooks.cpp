/*
 * Holds one shared Hooks object; resetting assigns defaults in place.
 */
#include "platform/compute/TestHooks.h"

namespace vc::testing {

Hooks& GetHooks() {
    static Hooks hooks;
    return hooks;
}

void ResetHooks() {
    GetHooks() = Hooks{};
}

} // namespace vc::testing
