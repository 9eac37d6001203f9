// Registered kernel programs and the bytecode blobs that name them.

#include "platform/compute/KernelRegistry.h"

#include <cstring>
#include <map>
#include <mutex>

namespace vc {
namespace {

constexpr char kMagic[4] = {'V', 'C', 'K', 'P'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 12; // magic, version, name length
constexpr std::size_t kMaxNameLength = 256;

struct Registry {
    std::mutex mutex;
    // Guarded by `mutex`. The transparent `std::less<>` lets FindKernelProgram search with a
    // string_view without building a std::string.
    std::map<std::string, KernelProgram, std::less<>> programs;
};

// Built on first use, so registration from static initialisers is safe.
Registry& GetRegistry() {
    static Registry registry;
    return registry;
}

// Least significant byte first whatever the host's byte order, matching GetU32: 300 is written as
// 2C 01 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
}

std::uint32_t GetU32(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

} // namespace

void RegisterKernelProgram(const KernelProgram& program) {
    // An unusable entry is dropped silently, so a later lookup never returns a null `run`.
    if (program.name == nullptr || program.run == nullptr || program.name[0] == '\0') {
        return;
    }
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    std::string name(program.name);
    KernelProgram stored = program;
    stored.name = nullptr; // the key holds the name; the caller's text need not outlive this
    registry.programs.insert_or_assign(std::move(name), stored);
}

// Writes the layout ParseKernelBytecode reads back: "blur" gives 12 header bytes and 4 name bytes,
// 16 in all, with no terminator. The name is not checked here; the parser refuses one that is
// empty or longer than 256 bytes.
std::vector<std::uint8_t> MakeKernelBytecode(std::string_view programName) {
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    PutU32(out, kVersion);
    PutU32(out, std::uint32_t(programName.size()));
    out.insert(out.end(), programName.begin(), programName.end());
    return out;
}

namespace detail {

std::optional<std::string> ParseKernelBytecode(const void* bytecode, std::size_t length) {
    // Must come before the header reads below, which touch bytes 0 to 11.
    if (bytecode == nullptr || length < kHeaderSize) {
        return std::nullopt;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(bytecode);
    if (std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0 || GetU32(bytes + 4) != kVersion) {
        return std::nullopt;
    }
    const std::uint32_t nameLength = GetU32(bytes + 8);
    // The blob must end exactly where the name does: a name length of 4 needs a length of 16, and
    // 15 or 17 is refused.
    if (nameLength == 0 || nameLength > kMaxNameLength || length != kHeaderSize + nameLength) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(bytes + kHeaderSize), nameLength);
}

std::optional<KernelProgram> FindKernelProgram(std::string_view name) {
    Registry& registry = GetRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = registry.programs.find(name);
    if (it == registry.programs.end()) {
        return std::nullopt;
    }
    // Copied while the lock is held, so registering the name again cannot change what the caller
    // received.
    return it->second;
}

} // namespace detail
} // namespace vc
