/*
 * Writes a glTF model by one of two paths. The binary and embedded kinds are a single file and go
 * through WriteFileAtomically as one stream. The kind with a separate buffer needs two files to
 * appear together, so it is staged in a folder, loaded back as a check, and moved out by renames.
 * The staging folder shares the target's parent, which lets a rename do the move without copying.
 */
#include "tools/export/GltfWrite.h"

#include "tools/render/AtomicWrite.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, std::string text) {
    if (error != nullptr) {
        *error = std::move(text);
    }
}

bool IsUriSafe(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// Removes a staging folder on every way out unless it has been emptied and released.
class StagingFolder {
public:
    explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
    ~StagingFolder() {
        std::error_code ignored;
        // The error code overload keeps the destructor from throwing. After a successful write the
        // staged files have been moved out, so only the folder is left to delete.
        fs::remove_all(path_, ignored);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The .gltf and its .bin are made in a staging folder beside the target, read back, and then
// moved into place: the buffer first, so the JSON never names a buffer that is not there yet.
bool WriteWithBufferBeside(tinygltf::Model& model, const fs::path& out, std::string* error) {
    StagingFolder staging(fs::path(out) += ".partial");
    std::error_code fault;
    // Clears what an interrupted run may have left under this name; create_directory below would
    // otherwise report that the folder exists.
    fs::remove_all(staging.Path(), fault);
    if (!fs::create_directory(staging.Path(), fault) || fault) {
        SetError(error, "cannot create a temporary folder beside the file: " +
                            (fault ? fault.message() : std::string("it exists")));
        return false;
    }
    const fs::path bin = GltfBufferFileFor(out).filename();
    // Set before writing, since the URI decides both the name of the staged buffer file and the
    // reference stored in the JSON.
    for (tinygltf::Buffer& buffer : model.buffers) {
        buffer.uri = bin.string();
    }
    const fs::path stagedJson = staging.Path() / out.filename();
    tinygltf::TinyGLTF gltf;
    if (!gltf.WriteGltfSceneToFile(&model, stagedJson.string(), false, false, true, false)) {
        SetError(error, "cannot open the file for writing");
        return false;
    }
    tinygltf::Model check;
    std::string readError;
    std::string readWarning;
    // Loading the result back also loads the buffer it names, so a truncated or missing buffer is
    // caught while the old files are still in place.
    if (!gltf.LoadASCIIFromFile(&check, &readError, &readWarning, stagedJson.string())) {
        SetError(error, "writing the file failed: " + readError);
        return false;
    }
    const fs::path placedBin = out.parent_path() / bin;
    // Both targets are tested before either is replaced, so a folder in the JSON's place is found
    // before the buffer has moved.
    for (const fs::path& target : {out, placedBin}) {
        if (fs::is_directory(target, fault)) {
            SetError(error, "cannot replace " + target.filename().string() + ": it is a folder");
            return false;
        }
    }
    if (!model.buffers.empty()) {
        fs::rename(staging.Path() / bin, placedBin, fault);
        if (fault) {
            SetError(error,
                     "cannot place the buffer file " + bin.string() + ": " + fault.message());
            return false;
        }
    }
    fs::rename(stagedJson, out, fault);
    if (fault) {
        std::error_code ignored;
        fs::remove(placedBin, ignored);
        SetError(error, "cannot replace the file: " + fault.message());
        return false;
    }
    return true;
}

} // namespace

// Works on the stem, byte by byte: "my level.gltf" gives "my_level.bin", and a character stored as
// two bytes in UTF-8 becomes two underscores.
fs::path GltfBufferFileFor(const fs::path& out) {
    std::string name = out.stem().string();
    for (char& c : name) {
        if (!IsUriSafe(c)) {
            c = '_';
        }
    }
    return out.parent_path() / (name + ".bin");
}

bool WriteGltf(tinygltf::Model& model, const fs::path& out, GltfFileKind kind, std::string* error) {
    if (kind == GltfFileKind::Json) {
        return WriteWithBufferBeside(model, out, error);
    }
    const bool binary = kind == GltfFileKind::Binary;
    return WriteFileAtomically(
        out,
        [&model, binary](std::ostream& file) {
            tinygltf::TinyGLTF gltf;
            // The stream form has no second file to put a buffer in, so text output carries it as
            // a data URI. Text is indented; binary is not.
            return gltf.WriteGltfSceneToStream(&model, file, !binary, binary);
        },
        error);
}
