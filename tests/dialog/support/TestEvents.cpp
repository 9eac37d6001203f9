/*
 * Keeps one list of recorded strings, built on first use, and empties it when the list is taken.
 */
#include "tests/dialog/support/TestEvents.h"

namespace {
std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}
} // namespace

void RecordTestEvent(std::string event) {
    Events().push_back(std::move(event));
}

std::vector<std::string> TakeTestEvents() {
    std::vector<std::string> taken;
    taken.swap(Events());
    return taken;
}
