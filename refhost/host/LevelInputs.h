#pragma once
// The files a level is read from: no program may write its output over one of them.

#include "refhost/level/LevelModel.h"

#include <filesystem>
#include <vector>

// What LevelInputFiles gives (the level file, every file of the project's cmp/, mat/ and cog/
// folders), and each colormap, material and cog script the level names wherever the project's
// lookup finds it, as far as they exist. Outputs are compared with them by device and inode, so
// any name counts.
std::vector<std::filesystem::path> LevelInputs(const RefLevel& level,
                                               const std::filesystem::path& levelFile,
                                               const std::filesystem::path& project);
