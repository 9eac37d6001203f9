#pragma once
// Where the tool's faults go: "error: ..." lines on standard error, as its usage errors; what
// the command says and makes (info, warnings, counts, indices) stays on standard output.

#include <iostream>

// Standard error after "error: ". Standard output is flushed first, so that the lines keep
// their order when both streams go to one place.
inline std::ostream& ErrorLine() {
    std::cout.flush();
    return std::cerr << "error: ";
}
