#pragma once
// The limits the level loader puts on the numbers of a level, as plain checks, so that an
// editor can refuse in a field what the loader would refuse in the file, with the same reason.

#include <string>

// Empty when `value` is finite; otherwise the loader's reason.
std::string FiniteNumberFault(double value);
// Empty when `value` is finite and within single-precision range (what the bake keeps of
// a light's position, intensity, range and colours).
std::string SingleRangeFault(double value);
