#pragma once
// Writes the example project: the demo level, its colormap, its materials and its cog script,
// in the layout the reference host expects (level file beside cmp/, mat/ and cog/). Generated
// levels get the same resources.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The text of cog/door.cog: a symbols section with the surface symbol the demo's cog uses.
std::string_view DemoDoorCogScript();

// One file of a project: its path relative to the project folder and its bytes.
struct ProjectFile {
    std::filesystem::path path;
    std::string bytes;
};

// The demo's resources: cmp/demo.cmp, every material of mat/ and cog/door.cog.
std::vector<ProjectFile> DemoResourceFiles();

// The files that already exist in `dir` with other bytes than `files` give them (or that exist
// and are not regular files), as paths relative to `dir`.
std::vector<std::filesystem::path> ConflictingProjectFiles(const std::filesystem::path& dir,
                                                           const std::vector<ProjectFile>& files);

// Creates `dir` (and its parents) with its cmp/, mat/ and cog/ folders when missing, and writes
// the files, each atomically, skipping those already on disk with the same bytes. False, with
// `error` naming the file and the fault when given, when something cannot be written.
bool WriteProjectFiles(const std::filesystem::path& dir, const std::vector<ProjectFile>& files,
                       std::string* error);

// WriteProjectFiles with DemoResourceFiles(), then demo.level.json, replacing earlier versions of
// these files.
bool WriteDemoProject(const std::filesystem::path& dir, std::string* error);
