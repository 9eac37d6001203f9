#include "platform/dialog/HandlerFaults.h"

#include <utility>

namespace dlg {
namespace {

std::vector<HandlerFault>& Faults() {
    static std::vector<HandlerFault> faults;
    return faults;
}

HandlerFaultSink& Sink() {
    static HandlerFaultSink sink;
    return sink;
}

} // namespace

const std::vector<HandlerFault>& HandlerFaults() {
    return Faults();
}

void ClearHandlerFaults() {
    Faults().clear();
}

HandlerFaultSink SetHandlerFaultSink(HandlerFaultSink sink) {
    return std::exchange(Sink(), std::move(sink));
}

namespace detail {
void RecordHandlerFault(HandlerFault fault) {
    Faults().push_back(fault);
    if (Sink()) {
        try {
            Sink()(fault);
        } catch (...) {
            // A failing sink must not turn a contained fault into an escaping one.
        }
    }
}
} // namespace detail

} // namespace dlg
