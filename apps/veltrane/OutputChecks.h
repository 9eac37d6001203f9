#pragma once
// The checks every command makes before it works: each file it will write may be none of the
// files it reads (the level and the project's resources), none of its other outputs, and, when
// it exists, must be a regular file. Done first, so that a long bake is not thrown away on a
// path that could never be written.

#include <filesystem>
#include <vector>

// Prints "error: PATH: reason" for each output that may not be written and returns false when
// there was one.
bool CheckCommandOutputs(const std::vector<std::filesystem::path>& outputs,
                         const std::vector<std::filesystem::path>& inputs);
