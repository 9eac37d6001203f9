#include "applib/export/GltfWrite.h"

#include "refhost/files/AtomicFile.h"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kHashDigits = 16;

// FNV-1a, 64 bits: names a buffer by its content, not for security.
std::uint64_t HashBytes(std::span<const unsigned char> bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string PercentDecode(const std::string& uri) {
    std::string out;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '%' && i + 2 < uri.size() && HexValue(uri[i + 1]) >= 0 &&
            HexValue(uri[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(uri[i + 1]) * 16 + HexValue(uri[i + 2]));
            i += 2;
        } else {
            out += uri[i];
        }
    }
    return out;
}

// A buffer name this export would have made for `out`: stem, '.', 16 hex digits, ".bin".
bool IsOurBufferName(const fs::path& out, const std::string& name) {
    const std::string stem = out.stem().string() + ".";
    const std::string suffix = ".bin";
    if (name.size() != stem.size() + kHashDigits + suffix.size() || name.rfind(stem, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    for (std::size_t i = stem.size(); i < stem.size() + kHashDigits; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

// The buffer file the .gltf now at `out` names, when it is one this export made; else empty.
fs::path OldBufferOf(const fs::path& out) {
    std::error_code fault;
    if (!fs::is_regular_file(out, fault)) {
        return {};
    }
    std::ifstream file(out, std::ios::binary);
    const nlohmann::json json = nlohmann::json::parse(file, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("buffers") ||
        !json["buffers"].is_array()) {
        return {};
    }
    for (const nlohmann::json& buffer : json["buffers"]) {
        if (buffer.is_object() && buffer.contains("uri") && buffer["uri"].is_string()) {
            const std::string name = PercentDecode(buffer["uri"].get<std::string>());
            if (IsOurBufferName(out, name)) {
                return out.parent_path() / name;
            }
        }
    }
    return {};
}

std::string ToText(tinygltf::Model& model, bool binary) {
    std::ostringstream text;
    tinygltf::TinyGLTF gltf;
    if (!gltf.WriteGltfSceneToStream(&model, text, !binary, binary)) {
        return {};
    }
    return text.str();
}

// The .gltf names its buffer by a URI beside it; the buffer's bytes go to their own file.
bool WriteWithBufferBeside(tinygltf::Model& model, const fs::path& out, std::string* error,
                           std::span<const fs::path> inputs) {
    // The text is made without the buffers (the library would embed them) and names the buffer
    // file afterwards.
    std::vector<tinygltf::Buffer> buffers;
    buffers.swap(model.buffers);
    std::string text = ToText(model, false);
    model.buffers.swap(buffers);
    if (text.empty()) {
        if (error != nullptr) {
            *error = "the glTF text could not be made";
        }
        return false;
    }
    if (model.buffers.empty()) {
        return WriteFileAtomically(out, text, error, inputs);
    }
    const std::vector<unsigned char>& bytes = model.buffers.front().data;
    // Written through a link, the .gltf lands where the link leads, and its buffer beside it
    // there. A reader resolves the buffer's relative URI from the folder of the name it was
    // given, so a link from another folder would part the pair for one of the two names.
    const fs::path placed = WriteTarget(out);
    std::error_code fault;
    const fs::path outFolder = out.parent_path().empty() ? fs::path(".") : out.parent_path();
    const fs::path placedFolder =
        placed.parent_path().empty() ? fs::path(".") : placed.parent_path();
    if (placed != out && !fs::equivalent(outFolder, placedFolder, fault)) {
        if (error != nullptr) {
            *error = "cannot write '" + out.string() +
                     "': it is a link to another folder, where the buffer beside the .gltf "
                     "would not be found through the link; name the file it leads to, or "
                     "write a .glb or use --embed";
        }
        return false;
    }
    const fs::path bin = GltfBufferFileFor(placed, bytes);
    nlohmann::json json = nlohmann::json::parse(text);
    json["buffers"] = nlohmann::json::array(
        {{{"byteLength", bytes.size()}, {"uri", PercentEncodeUri(bin.filename().string())}}});
    text = json.dump(2);
    const fs::path oldBin = OldBufferOf(placed);
    const OutputFile files[] = {
        {bin, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())},
        {out, text},
    };
    if (!WriteFilesAtomically(files, error, inputs)) {
        return false;
    }
    std::error_code ignored;
    if (!oldBin.empty() && oldBin.filename() != bin.filename()) {
        fs::remove(oldBin, ignored);
    }
    return true;
}

} // namespace

std::string PercentEncodeUri(const std::string& name) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri;
}

fs::path GltfBufferFileFor(const fs::path& out, std::span<const unsigned char> buffer) {
    static const char* const kHex = "0123456789abcdef";
    std::uint64_t hash = HashBytes(buffer);
    std::string digits(kHashDigits, '0');
    for (std::size_t i = kHashDigits; i-- > 0; hash >>= 4) {
        digits[i] = kHex[hash & 15];
    }
    return out.parent_path() / (out.stem().string() + "." + digits + ".bin");
}

bool WriteGltf(tinygltf::Model& model, const fs::path& out, GltfFileKind kind, std::string* error,
               std::span<const fs::path> inputs) {
    if (kind == GltfFileKind::Json) {
        return WriteWithBufferBeside(model, out, error, inputs);
    }
    const std::string text = ToText(model, kind == GltfFileKind::Binary);
    if (text.empty()) {
        if (error != nullptr) {
            *error = "the glTF data could not be made";
        }
        return false;
    }
    return WriteFileAtomically(out, text, error, inputs);
}
