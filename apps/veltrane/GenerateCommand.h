#pragma once
// `veltrane generate`: a level from the benchmark's generator of box rooms, written with the
// demo's colormap, materials and cog script into its project folder, ready to bake.

#include "applib/levelgen/LevelGen.h"
#include "refhost/levelfile/LevelFile.h"

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <filesystem>

struct GenerateOptions {
    std::filesystem::path output; // the level file, *.level.json
    LevelProfile profile = LevelProfile::Rooms;
    int sectors = 300; // about; the grid rounds it
    std::uint64_t seed = 1;
    bool force = false; // replace an existing level file and resources that differ
};

// The most sectors a generated level may have: baked, its file (about 7 kB a sector) stays well
// below the level reader's size limit.
inline constexpr int kMaxGeneratedSectors = 25000;
static_assert(std::size_t{kMaxGeneratedSectors} * 8000 < kMaxLevelFileBytes);

// Adds the subcommand and its options, which fill `options` when parsed.
CLI::App* AddGenerateCommand(CLI::App& app, GenerateOptions& options);

int RunGenerate(const GenerateOptions& options);
