/*
 * Reads sectors and surfaces from a host level and reduces them to plain values for drawing:
 * corners with light, a look and a tint. ReadLevelSector supplies the colormap that
 * ReadSurfaceTint needs, so a sector is read before the tints of its surfaces. A negative result
 * from a host call counts as refusal and is answered with a fallback or an empty result.
 */
#include "applib/render/LevelSurfaces.h"

#include "host/HostRecords.h"

#include <algorithm>
#include <iterator>

namespace {

// Entries are three bytes each, so index 10 starts at byte 30. The index is not checked here;
// callers keep it in 0..255.
float3 PaletteColor(const std::uint8_t* colormap, int index) {
    const std::uint8_t* entry = colormap + static_cast<std::size_t>(index) * 3;
    return {entry[0] / 255.0f, entry[1] / 255.0f, entry[2] / 255.0f};
}

std::vector<SurfaceCorner> ReadCorners(IHostLevel& level, int sector, int surface) {
    std::vector<SurfaceCorner> corners;
    const int count = level.GetSurfaceVertexCount(sector, surface);
    corners.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        const int vertex = level.GetSurfaceVertex(sector, surface, k);
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        // A vertex that cannot be read is dropped, so later corners move down and a position in
        // the result may differ from k.
        if (vertex < 0 || level.GetVertexPosition(sector, vertex, &x, &y, &z) < 0) {
            continue;
        }
        SurfaceCorner corner{{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
                             {0.0f, 0.0f, 0.0f, 0.0f}};
        // Light is asked for by the corner's place k in this surface, not by vertex number. On
        // refusal all four values are cleared again, in case the call wrote some of them.
        if (level.GetVertexLight(sector, surface, k, corner.light) < 0) {
            std::fill(std::begin(corner.light), std::end(corner.light), 0.0f);
        }
        corners.push_back(corner);
    }
    return corners;
}

} // namespace

std::optional<LevelSurface> ReadLevelSurface(IHostLevel& level, int s, int j) {
    LevelSurface surface;
    if (level.GetSurface(s, j, &surface.record, HostMask::kSurfaceAll) < 0) {
        return std::nullopt;
    }
    double normal[3] = {0.0, 0.0, 0.0};
    surface.hasNormal = level.GetSurfaceNormal(s, j, normal) >= 0;
    surface.normal = {static_cast<float>(normal[0]), static_cast<float>(normal[1]),
                      static_cast<float>(normal[2])};
    surface.corners = ReadCorners(level, s, j);
    return surface;
}

SurfaceLook LookOfSurface(const HostSurfaceRecord& record) {
    if ((record.surfaceFlags & (kHostSurface_HorizonSky | kHostSurface_CeilingSky)) != 0) {
        return SurfaceLook::Sky;
    }
    if ((record.faceFlags & kHostFace_Translucent) != 0) {
        return SurfaceLook::Translucent;
    }
    return SurfaceLook::Lit;
}

float3 CornerLightColor(const float light[4]) {
    // Any non-zero channel makes the intensity irrelevant: {0.8, 0.2, 0, 0} gives (0.2, 0, 0),
    // while {0.8, 0, 0, 0} gives grey 0.8.
    if (light[1] != 0.0f || light[2] != 0.0f || light[3] != 0.0f) {
        return {light[1], light[2], light[3]};
    }
    return {light[0], light[0], light[0]};
}

SurfaceTint SurfaceTintFromColormap(const std::uint8_t* colormap, bool hasMaterial,
                                    std::int32_t paletteIndex) {
    if (colormap == nullptr || !hasMaterial) {
        return {{kNoColormapGrey, kNoColormapGrey, kNoColormapGrey}, {0.0f, 0.0f, 0.0f}};
    }
    const int index = paletteIndex >= 0 && paletteIndex <= 255 ? paletteIndex : 0;
    // The light rows follow the palette, one byte per palette index. That byte is itself a palette
    // index and cannot exceed 255, so the second lookup needs no range check.
    const std::uint8_t* lowestRow = colormap + kColormapPaletteBytes;
    return {PaletteColor(colormap, index), PaletteColor(colormap, lowestRow[index])};
}

SurfaceTint ReadSurfaceTint(IHostEditor& host, CResourceCaches& caches,
                            const std::uint8_t* colormap, const HostSurfaceRecord& record) {
    const bool hasMaterial = record.material != nullptr && record.material[0] != u'\0';
    // The 0 used without a material or colormap has no effect, as the tint is then plain grey.
    const std::int32_t index = hasMaterial && colormap != nullptr
                                   ? caches.GetMaterialColorIndex(host, record.material)
                                   : 0;
    return SurfaceTintFromColormap(colormap, hasMaterial, index);
}

LevelSector ReadLevelSector(IHostEditor& host, IHostLevel& level, CResourceCaches& caches, int s) {
    LevelSector sector;
    sector.hasRecord = level.GetSector(s, &sector.record, HostMask::kSectorAll) >= 0;
    if (sector.hasRecord) {
        sector.colormap = caches.LoadColormap(host, sector.record.colormap);
    }
    return sector;
}
