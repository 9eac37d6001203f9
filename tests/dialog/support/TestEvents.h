#pragma once
// A log of events shared by the test program and the test modules it loads (one copy, in a
// shared library both link), so that a module's start and stop can be seen from outside.

#include <string>
#include <vector>

void RecordTestEvent(std::string event);
// Returns the events recorded since the last call and forgets them.
std::vector<std::string> TakeTestEvents();
