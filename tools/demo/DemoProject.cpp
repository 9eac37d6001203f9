/*
 * Writes the example project to disk from data built in memory. WriteDemoProject builds the level
 * before it touches the disk, so a level that cannot be built leaves no folder behind. It then
 * makes the folders, writes the colormap, materials and script, and saves the level last, after
 * the files beside it. The first failure ends the run, and whatever was written up to then stays.
 */
#include "tools/demo/DemoProject.h"

#include "refhost/LevelFile.h"
#include "tools/demo/DemoLevel.h"
#include "tools/demo/DemoMaterials.h"
#include "tools/demo/DemoPalette.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Written to disk byte for byte, so the comments and column spacing in this text are part of the
// file the user gets.
constexpr std::string_view kDoorCog =
    R"(# door.cog: a barred door that opens when the player uses it.
# The level editor reads the symbols section; the code section is left to the game.

symbols
surface     door                desc="the barred door's surface"
float       open_delay=0.5      desc="seconds before the door opens"
int         locked=0            desc="1 keeps the door shut"
end

code
# used: wait open_delay, then open the door unless it is locked.
end
)";

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

// Replaces the file's whole content. The stream is closed before the second check because buffered
// bytes may only reach the disk then, and a full disk would otherwise go unnoticed.
bool WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size,
                std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        SetError(error, path.string() + ": cannot open for writing: " + std::strerror(errno));
        return false;
    }
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
        SetError(error, path.string() + ": writing failed");
        return false;
    }
    return true;
}

bool MakeFolder(const std::filesystem::path& path, std::string* error) {
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
    // An existing folder is no error for create_directories, so its return value says nothing
    // about success; the error code and the folder test decide instead.
    if (failure || !std::filesystem::is_directory(path)) {
        SetError(error, path.string() + ": cannot create the folder" +
                            (failure ? ": " + failure.message() : std::string()));
        return false;
    }
    return true;
}

} // namespace

std::string_view DemoDoorCogScript() {
    return kDoorCog;
}

bool WriteDemoProject(const std::filesystem::path& dir, std::string* error) {
    std::string buildError;
    const std::optional<RefLevel> level = BuildDemoLevel(&buildError);
    if (!level) {
        SetError(error, buildError);
        return false;
    }
    // The empty name stands for `dir` itself, so the root is made and reported on like its
    // subfolders.
    for (const char* folder : {"", "cmp", "mat", "cog"}) {
        if (!MakeFolder(dir / folder, error)) {
            return false;
        }
    }
    const std::vector<std::uint8_t> colormap = BuildDemoColormapFile();
    if (!WriteBytes(dir / "cmp" / kDemoColormapName, colormap.data(), colormap.size(), error)) {
        return false;
    }
    for (const DemoMaterial& material : DemoMaterials()) {
        // Each material is encoded just before it is written, so a failure names that material's
        // file.
        const std::vector<std::uint8_t> bytes = EncodeMaterialFile(material.records);
        if (!WriteBytes(dir / "mat" / material.name, bytes.data(), bytes.size(), error)) {
            return false;
        }
    }
    if (!WriteBytes(dir / "cog" / kDemoCogScriptName, kDoorCog.data(), kDoorCog.size(), error)) {
        return false;
    }
    const std::filesystem::path levelFile = dir / kDemoLevelFileName;
    std::string saveError;
    if (!SaveLevelFile(*level, levelFile, &saveError)) {
        SetError(error, levelFile.string() + ": " + saveError);
        return false;
    }
    return true;
}
