#pragma once
// Colormap and material files, read through the host and remembered by name until the caches
// are cleared. Names are compared whole and case-sensitively, as the level records give them.

#include "host/HostEditor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

// A colormap as kept in memory: the 256-entry RGB palette followed by 64 light-level rows of
// 256 palette indices, row 0 the darkest.
inline constexpr std::size_t kColormapPaletteBytes = 768;
inline constexpr int kColormapLightLevels = 64;
inline constexpr std::size_t kColormapLightLevelBytes = 64 * 256;
inline constexpr std::size_t kColormapDataBytes = kColormapPaletteBytes + kColormapLightLevelBytes;
static_assert(kColormapDataBytes == 17152);

class CResourceCaches {
public:
    // The 17152-byte colormap data of the named file, or null when there is none. A file that
    // cannot be opened is remembered as missing without a message; a malformed file is
    // reported at error level and tried again at the next lookup. The pointer stays valid
    // until Clear.
    const std::uint8_t* LoadColormap(IHostEditor& host, const char16_t* name);

    // The palette index of the material's last record, 0 when the name is empty, the file
    // cannot be opened (remembered silently) or is malformed (reported, not remembered).
    std::int32_t GetMaterialColorIndex(IHostEditor& host, const char16_t* name);

    // Forgets every material, then every colormap.
    void Clear();

    std::size_t ColormapEntryCount() const { return aColormaps.size(); }
    std::size_t MaterialEntryCount() const { return aMaterials.size(); }

private:
    using ColormapData = std::array<std::uint8_t, kColormapDataBytes>;
    // A null block marks a colormap file that could not be opened.
    std::unordered_map<std::u16string, std::unique_ptr<ColormapData>> aColormaps;
    std::unordered_map<std::u16string, std::int32_t> aMaterials;
};

// The "Clear Resource Caches" command: empties both caches and tells the user.
void ClearResourceCaches(IHostEditor& host, CResourceCaches& caches);
