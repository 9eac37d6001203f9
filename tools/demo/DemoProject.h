#pragma once
// Writes the example project: the demo level, its colormap, its materials and its cog script,
// in the layout the reference host expects (level file beside cmp/, mat/ and cog/).

#include <filesystem>
#include <string>
#include <string_view>

// The text of cog/door.cog: a symbols section with the surface symbol the demo's cog uses.
std::string_view DemoDoorCogScript();

// Creates `dir` (and its parents) when missing and writes demo.level.json, cmp/demo.cmp,
// mat/*.mat and cog/door.cog, replacing earlier versions of these files. False, with `error`
// naming the file and the fault when given, when something cannot be written.
bool WriteDemoProject(const std::filesystem::path& dir, std::string* error);
