#pragma once
// A host level's surfaces as the tools read them: the record, the normal, the corners with
// their stored light, and the surface's colour from its sector's colormap and its material. The
// renderer and the glTF export both read the level through these, so they agree on what a
// surface looks like.

#include "host/HostEditor.h"
#include "scene/GpuTypes.h"
#include "scene/ResourceCaches.h"

#include <cstdint>
#include <optional>
#include <vector>

enum class SurfaceLook {
    Lit,         // opaque, shaded by its corners' light
    Translucent, // blended over what lies behind it
    Sky,         // shown in the sky colour, whatever its light
};

// Sky (horizon or ceiling) before translucency.
SurfaceLook LookOfSurface(const HostSurfaceRecord& record);

struct SurfaceCorner {
    float3 position;
    float light[4]; // as stored: intensity, red, green, blue
};

struct LevelSurface {
    HostSurfaceRecord record{};
    bool hasNormal = false;
    float3 normal{0.0f, 0.0f, 0.0f};    // unit, pointing into the sector; when hasNormal
    std::vector<SurfaceCorner> corners; // the corners whose positions the host gives, in order
};

// The record and normal of surface j of sector s with its corners; a corner whose light the
// host refuses reads as unlit. Nullopt when the host refuses the record.
std::optional<LevelSurface> ReadLevelSurface(IHostLevel& level, int s, int j);

// The colour of a corner's stored light (intensity, red, green, blue): red, green and blue
// unless all three are zero, then the intensity as grey.
float3 CornerLightColor(const float light[4]);

struct SurfaceTint {
    float3 albedo;  // lit by the corner light
    float3 selfLit; // shown whatever the light: the colour at the lowest light level
};

inline constexpr float kNoColormapGrey = 0.5f;

// Without a colormap or a material: grey and not self-lit. Otherwise the palette entry of the
// material's index (an index outside 0..255 counts as 0), and the entry that the lowest
// light-level row maps it to.
SurfaceTint SurfaceTintFromColormap(const std::uint8_t* colormap, bool hasMaterial,
                                    std::int32_t paletteIndex);

// The tint of a surface of a sector whose colormap is `colormap` (null: none). The material
// file is read only when there is a colormap to look its index up in.
SurfaceTint ReadSurfaceTint(IHostEditor& host, CResourceCaches& caches,
                            const std::uint8_t* colormap, const HostSurfaceRecord& record);

struct LevelSector {
    bool hasRecord = false;
    HostSectorRecord record{};
    const std::uint8_t* colormap = nullptr; // null: none, or the record could not be read
};

LevelSector ReadLevelSector(IHostEditor& host, IHostLevel& level, CResourceCaches& caches, int s);
