#pragma once
// Level files (`NAME.level.json`): reading with full validation, writing with exact numbers,
// and atomic saving. Unknown keys of every object are kept and written back.
//
// Reading never ends the process and never throws: any bytes give either a level or an error
// naming the place of the fault (`sectors[3].surfaces[2].adjoin: ...`). Nothing of a refused
// file is kept. Saving writes a temporary file beside the target and renames it over the
// target, so a failed save leaves the old file as it was.

#include "refhost/level/LevelModel.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kLevelFormatName = "veltrane-level";
inline constexpr int kLevelFormatVersion = 1;

// Limits on what a level file may hold; larger files are refused.
inline constexpr std::size_t kMaxLevelFileBytes = std::size_t{1} << 28;
inline constexpr int kMaxJsonDepth = 64;
inline constexpr std::size_t kMaxSectors = std::size_t{1} << 20;
inline constexpr std::size_t kMaxSectorVertices = std::size_t{1} << 16;
inline constexpr std::size_t kMaxSectorSurfaces = std::size_t{1} << 16;
inline constexpr std::size_t kMaxSurfaceCorners = std::size_t{1} << 12;
inline constexpr std::size_t kMaxLights = std::size_t{1} << 20;
inline constexpr std::size_t kMaxLayers = std::size_t{1} << 16;
inline constexpr std::size_t kMaxCogs = std::size_t{1} << 16;
inline constexpr std::size_t kMaxCogSymbolsPerCog = std::size_t{1} << 12;

struct LevelLoadResult {
    bool ok = false;
    std::string error;                 // the first error, "place: message"; empty when ok
    std::vector<std::string> errors;   // every error found
    std::vector<std::string> warnings; // shapes the engine assumes but the file breaks
    RefLevel level;                    // an empty level unless ok
};

LevelLoadResult ParseLevel(std::string_view text);
LevelLoadResult LoadLevelFile(const std::filesystem::path& path);

std::string WriteLevel(const RefLevel& level);
// False (with `error` set when given) when the file could not be written; the old file, if
// any, is then untouched.
// The target may be none of `inputs` (same device and inode) and, when it exists, must be a
// regular file.
bool SaveLevelFile(const RefLevel& level, const std::filesystem::path& path,
                   std::string* error = nullptr,
                   std::span<const std::filesystem::path> inputs = {});
