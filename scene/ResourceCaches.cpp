/*
 * Loads colormaps and material colour indices through the host's file calls and caches them by
 * name. Both lookups run alike: an empty name gives null or 0, a cached name is answered at once,
 * and otherwise a HostFile reads the headers in order. A file that cannot be opened is cached as
 * missing, without a message. One that opens but fails a check posts an error and is not cached,
 * so the next request reads it again.
 */
#include "scene/ResourceCaches.h"

#include "host/HostMessage.h"

#include <cstring>

namespace {

// One file opened through the host, closed when it goes out of scope. Reads are strictly
// sequential: the host offers no seeking.
class HostFile {
public:
    HostFile(IHostEditor& host, const char16_t* name)
        : host_(host), nHandle_(host.OpenFile(name)) {}
    ~HostFile() {
        // A negative handle means the open failed and there is nothing to close.
        if (nHandle_ >= 0) {
            host_.CloseFile(nHandle_);
        }
    }
    // A copy would close the same handle a second time.
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    bool IsOpen() const { return nHandle_ >= 0; }

    // Anything but the full count is a failure.
    bool Read(void* buffer, std::size_t count) {
        const int nWanted = static_cast<int>(count);
        return host_.ReadFile(nHandle_, buffer, nWanted) == nWanted;
    }

private:
    IHostEditor& host_;
    int nHandle_;
};

std::int32_t ReadInt32(const std::uint8_t* bytes) {
    // Builds a little-endian value byte by byte, so neither alignment nor the machine's byte order
    // matters: 1E 00 00 00 gives 30. Widening first keeps the shift by 24 out of signed overflow.
    const std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    return static_cast<std::int32_t>(value);
}

std::uint32_t ReadUint32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(ReadInt32(bytes));
}

bool IsEmptyName(const char16_t* name) {
    return name == nullptr || name[0] == u'\0';
}

constexpr std::size_t kColormapHeaderBytes = 64;
constexpr std::int32_t kColormapMinVersion = 30;

constexpr std::size_t kMaterialHeaderBytes = 76;
constexpr std::size_t kMaterialRecordHeaderBytes = 24;
constexpr std::size_t kMaterialTextureHeaderBytes = 16;
constexpr std::int32_t kMaterialVersion = 50;
constexpr std::int32_t kMaterialTextureRecord = 0x8;

} // namespace

// The returned block belongs to the cache, so the pointer must not be used after Clear.
const std::uint8_t* CResourceCaches::LoadColormap(IHostEditor& host, const char16_t* name) {
    if (IsEmptyName(name)) {
        return nullptr;
    }
    std::u16string key(name);
    if (const auto found = aColormaps.find(key); found != aColormaps.end()) {
        // A null entry records an earlier failed open.
        return found->second ? found->second->data() : nullptr;
    }

    HostFile file(host, name);
    if (!file.IsOpen()) {
        aColormaps.emplace(std::move(key), nullptr);
        return nullptr;
    }

    // Only the first 8 bytes are examined, but all 64 must be read to bring the file to the
    // palette.
    std::uint8_t header[kColormapHeaderBytes];
    if (!file.Read(header, sizeof header)) {
        PostHostMessage(host, kHostMessage_Error, "Failed to read file '%ls'.", name);
        return nullptr;
    }
    if (std::memcmp(header, "CMP ", 4) != 0) {
        PostHostMessage(host, kHostMessage_Error, "Bad colormap header in file '%ls'.", name);
        return nullptr;
    }
    if (ReadInt32(header + 4) < kColormapMinVersion) {
        PostHostMessage(host, kHostMessage_Error, "Unsupported colormap version for '%ls'.", name);
        return nullptr;
    }

    auto data = std::make_unique<ColormapData>();
    if (!file.Read(data->data(), kColormapPaletteBytes)) {
        PostHostMessage(host, kHostMessage_Error, "Failed to read colors from '%ls'.", name);
        return nullptr;
    }
    // The light levels go directly behind the palette, so one pointer reaches both.
    if (!file.Read(data->data() + kColormapPaletteBytes, kColormapLightLevelBytes)) {
        PostHostMessage(host, kHostMessage_Error, "Failed to read light levels from '%ls'.", name);
        return nullptr;
    }
    // The block lives on the heap, so the pointer survives any rehash of the map.
    const std::uint8_t* block = data->data();
    // The move leaves data null, which is why block is taken first.
    aColormaps.emplace(std::move(key), std::move(data));
    return block;
}

// A result of 0 is ambiguous: it stands for an empty name, a file that failed, a material without
// records or a stored index of 0.
std::int32_t CResourceCaches::GetMaterialColorIndex(IHostEditor& host, const char16_t* name) {
    if (IsEmptyName(name)) {
        return 0;
    }
    std::u16string key(name);
    if (const auto found = aMaterials.find(key); found != aMaterials.end()) {
        return found->second;
    }

    HostFile file(host, name);
    if (!file.IsOpen()) {
        aMaterials.emplace(std::move(key), 0);
        return 0;
    }

    std::uint8_t header[kMaterialHeaderBytes];
    if (!file.Read(header, sizeof header)) {
        PostHostMessage(host, kHostMessage_Error, "Failed to read file '%ls'.", name);
        return 0;
    }
    if (std::memcmp(header, "MAT ", 4) != 0) {
        PostHostMessage(host, kHostMessage_Error, "Bad material header in file '%ls'.", name);
        return 0;
    }
    // The version must match exactly here, whereas colormaps accept any version from their minimum
    // up.
    if (ReadInt32(header + 4) != kMaterialVersion) {
        PostHostMessage(host, kHostMessage_Error, "Unsupported material version for '%ls'.", name);
        return 0;
    }

    // The count comes from the file. If it promises more records than there are, the loop ends at
    // the first short read with an error.
    const std::uint32_t nRecords = ReadUint32(header + 12);
    std::int32_t nColorIndex = 0;
    for (std::uint32_t i = 0; i < nRecords; ++i) {
        std::uint8_t record[kMaterialRecordHeaderBytes];
        if (!file.Read(record, sizeof record)) {
            PostHostMessage(host, kHostMessage_Error,
                            "Failed to read material record header from '%ls'.", name);
            return 0;
        }
        // With this bit set, another 16 bytes follow the record header. They are not used but must
        // be consumed, or the next record would be read from the wrong place.
        if ((ReadInt32(record) & kMaterialTextureRecord) != 0) {
            std::uint8_t texture[kMaterialTextureHeaderBytes];
            if (!file.Read(texture, sizeof texture)) {
                PostHostMessage(host, kHostMessage_Error,
                                "Failed to read material texture header from '%ls'.", name);
                return 0;
            }
        }
        // Overwritten on each pass, so the last record decides: records holding 5 and then 9 give
        // 9.
        nColorIndex = ReadInt32(record + 4);
    }
    aMaterials.emplace(std::move(key), nColorIndex);
    return nColorIndex;
}

// Also forgets the names recorded as missing, so a file added since then can be found.
void CResourceCaches::Clear() {
    aMaterials.clear();
    aColormaps.clear();
}

void ClearResourceCaches(IHostEditor& host, CResourceCaches& caches) {
    caches.Clear();
    PostHostMessage(host, kHostMessage_Info, "Cleared material and colormap caches.");
}
