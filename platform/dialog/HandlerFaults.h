#pragma once
// The log of exceptions that window handlers threw.
//
// Every notification the framework sends to a window's code (show and hide, close, commands,
// initialisation, data exchange, destruction) runs inside a dispatcher that catches whatever
// the handler throws, logs it here and carries on as if the handler had returned. The caller
// that caused the notification (a host pressing a button through the automation API, an owner
// window being minimised, a module being unloaded) lives in another module and knows nothing
// of the window's code: it can neither expect nor handle its exceptions, and unwinding its
// frames would leave its own state half-changed. The platform this stands in for cannot let
// an exception through its message dispatch either.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace dlg {

struct HandlerFault {
    std::string window;  // caption of the window whose handler threw
    std::string event;   // what was being handled, e.g. "OnShowWindow" or "command 1001 clicked"
    std::string message; // the exception's what(), or "unknown exception"
};

// How many faults were ever logged; ClearHandlerFaults does not reset it, so a caller can tell
// whether anything it caused threw.
std::size_t HandlerFaultCount();

// Faults since the last ClearHandlerFaults, oldest first.
const std::vector<HandlerFault>& HandlerFaults();
void ClearHandlerFaults();

// Also hands every new fault to sink (for example to print it). Returns the previous sink.
using HandlerFaultSink = std::function<void(const HandlerFault&)>;
HandlerFaultSink SetHandlerFaultSink(HandlerFaultSink sink);

namespace detail {
void RecordHandlerFault(HandlerFault fault);
}

} // namespace dlg
