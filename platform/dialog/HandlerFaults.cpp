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

std::size_t& Count() {
    static std::size_t count = 0;
    return count;
}

} // namespace

std::size_t HandlerFaultCount() {
    return Count();
}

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
    ++Count();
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
