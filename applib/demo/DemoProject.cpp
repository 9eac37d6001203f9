/*
 * Puts the demo project on disk: resources are first produced in memory as relative paths with
 * bytes, then compared with or written into a folder. Checking for conflicts and writing are
 * separate calls, and writing does not consult the check, so a caller that wants to keep existing
 * files has to ask first. Both share one byte-for-byte reading of what is on disk. The level file
 * is outside the resource list and is saved last.
 */
#include "applib/demo/DemoProject.h"

#include "applib/demo/DemoLevel.h"
#include "applib/demo/DemoMaterials.h"
#include "applib/demo/DemoPalette.h"
#include "refhost/files/AtomicFile.h"
#include "refhost/levelfile/LevelFile.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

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

// Strings serve here as plain byte containers, so zero bytes in the binary files are kept and
// count towards the length.
std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The file's bytes, or nullopt when it cannot be read as a regular file.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path) {
    std::error_code failure;
    if (!std::filesystem::is_regular_file(path, failure)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder that already exists is a success. The second test covers a path that reports no error
// yet is not a directory afterwards.
bool MakeFolder(const std::filesystem::path& path, std::string* error) {
    std::error_code failure;
    std::filesystem::create_directories(path, failure);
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

std::vector<ProjectFile> DemoResourceFiles() {
    std::vector<ProjectFile> files;
    files.push_back(
        {std::filesystem::path("cmp") / kDemoColormapName, Bytes(BuildDemoColormapFile())});
    for (const DemoMaterial& material : DemoMaterials()) {
        files.push_back({std::filesystem::path("mat") / material.name,
                         Bytes(EncodeMaterialFile(material.records))});
    }
    files.push_back({std::filesystem::path("cog") / kDemoCogScriptName, std::string(kDoorCog)});
    return files;
}

std::vector<std::filesystem::path> ConflictingProjectFiles(const std::filesystem::path& dir,
                                                           const std::vector<ProjectFile>& files) {
    std::vector<std::filesystem::path> conflicts;
    for (const ProjectFile& file : files) {
        std::error_code failure;
        // symlink_status looks at the link itself, so a dangling link counts as existing. The read
        // below follows it, finds no regular file and so reports a conflict.
        if (!std::filesystem::exists(std::filesystem::symlink_status(dir / file.path, failure))) {
            continue;
        }
        // An empty optional never equals the bytes, so a folder or an unreadable file in the way
        // is a conflict too.
        if (ReadRegularFile(dir / file.path) != file.bytes) {
            conflicts.push_back(file.path);
        }
    }
    return conflicts;
}

bool WriteProjectFiles(const std::filesystem::path& dir, const std::vector<ProjectFile>& files,
                       std::string* error) {
    // The empty name stands for dir itself. These folders are made even when no file in the list
    // goes into them.
    for (const char* folder : {"", "cmp", "mat", "cog"}) {
        if (!MakeFolder(dir / folder, error)) {
            return false;
        }
    }
    for (const ProjectFile& file : files) {
        const std::filesystem::path path = dir / file.path;
        if (ReadRegularFile(path) == file.bytes) {
            continue;
        }
        if (!MakeFolder(path.parent_path(), error) ||
            !WriteFileAtomically(path, file.bytes, error)) {
            return false;
        }
    }
    return true;
}

bool WriteDemoProject(const std::filesystem::path& dir, std::string* error) {
    std::string buildError;
    // The level is built before anything touches the disk, so a failed construction leaves the
    // folder as it was.
    const std::optional<RefLevel> level = BuildDemoLevel(&buildError);
    if (!level) {
        SetError(error, buildError);
        return false;
    }
    if (!WriteProjectFiles(dir, DemoResourceFiles(), error)) {
        return false;
    }
    const std::filesystem::path levelFile = dir / kDemoLevelFileName;
    std::string saveError;
    if (!SaveLevelFile(*level, levelFile, &saveError)) {
        SetError(error, saveError);
        return false;
    }
    return true;
}
