/*
 * Turns the host's open level into a flat list of coloured polygons plus the bounds of its
 * geometry. GatherRenderScene walks sectors, then surfaces: it reads each surface's corners with
 * their stored light, grows the bounds, drops what is not drawn, and bakes light, material colour
 * and self-light into one colour per corner. Records the host cannot supply are skipped or
 * replaced with a neutral value, so a damaged surface does not stop the rest.
 */
#include "tools/render/RenderScene.h"

#include "host/HostRecords.h"

#include <algorithm>

namespace {

// The palette is three bytes per entry, red, green and blue, so index 10 starts at byte 30; 255
// becomes 1.0. The index must be 0 to 255, which the caller ensures.
float3 PaletteColor(const std::uint8_t* colormap, int index) {
    const std::uint8_t* entry = colormap + static_cast<std::size_t>(index) * 3;
    return {entry[0] / 255.0f, entry[1] / 255.0f, entry[2] / 255.0f};
}

// A surface with no geometry mode is hidden whatever its other flags say. A negative adjoin sector
// marks a plain wall, which is drawn; an adjoin is an opening and is drawn only when its flag asks
// for it.
bool IsDrawn(const HostSurfaceRecord& record) {
    if (record.geometryMode == 0) {
        return false;
    }
    const bool isAdjoin = record.adjoinSector >= 0;
    return !isAdjoin || (record.adjoinFlags & kHostAdjoin_Drawn) != 0;
}

// Sky is tested first, so a surface flagged both sky and translucent counts as sky.
SurfaceLook LookOf(const HostSurfaceRecord& record) {
    if ((record.surfaceFlags & (kHostSurface_HorizonSky | kHostSurface_CeilingSky)) != 0) {
        return SurfaceLook::Sky;
    }
    if ((record.faceFlags & kHostFace_Translucent) != 0) {
        return SurfaceLook::Translucent;
    }
    return SurfaceLook::Lit;
}

// The first point sets both corners of the box, so an unset box at the origin never stretches the
// bounds.
void Grow(RenderScene& scene, const float3& p) {
    if (!scene.hasBounds) {
        scene.lo = scene.hi = p;
        scene.hasBounds = true;
        return;
    }
    scene.lo = {std::min(scene.lo.x, p.x), std::min(scene.lo.y, p.y), std::min(scene.lo.z, p.z)};
    scene.hi = {std::max(scene.hi.x, p.x), std::max(scene.hi.y, p.y), std::max(scene.hi.z, p.z)};
}

// The corners of one surface whose positions the host gives, with their stored light.
struct CornerRead {
    float3 position;
    float3 light;
};

// May return fewer corners than the surface has, since one without a readable position is left
// out. Positions are looked up by the sector's vertex number, light by the corner's place k in the
// surface, so the two indices must not be swapped.
std::vector<CornerRead> ReadCorners(IHostLevel& level, int sector, int surface) {
    std::vector<CornerRead> corners;
    const int count = level.GetSurfaceVertexCount(sector, surface);
    for (int k = 0; k < count; ++k) {
        const int vertex = level.GetSurfaceVertex(sector, surface, k);
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        if (vertex < 0 || level.GetVertexPosition(sector, vertex, &x, &y, &z) < 0) {
            continue;
        }
        float light[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (level.GetVertexLight(sector, surface, k, light) < 0) {
            // A failed call may have filled part of the array, so it is cleared again and the
            // corner counts as unlit.
            std::fill(std::begin(light), std::end(light), 0.0f);
        }
        corners.push_back({{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)},
                           CornerLightColor(light)});
    }
    return corners;
}

} // namespace

// Element 0 is a single intensity and elements 1 to 3 are a colour, which wins when any part is
// nonzero: {0.5, 0, 0, 0} gives grey 0.5, while {0.5, 1, 0, 0} gives pure red.
float3 CornerLightColor(const float light[4]) {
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
    // The light rows follow the palette and hold palette indices, not colours. The first row says
    // what this index turns into at the lowest light, and that entry's colour is taken as the
    // surface's own glow.
    const std::uint8_t* lowestRow = colormap + kColormapPaletteBytes;
    return {PaletteColor(colormap, index), PaletteColor(colormap, lowestRow[index])};
}

std::optional<RenderScene> GatherRenderScene(IHostEditor& host, CResourceCaches& caches) {
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return std::nullopt;
    }
    RenderScene scene;
    const int sectorCount = level->GetSectorCount();
    for (int s = 0; s < sectorCount; ++s) {
        HostSectorRecord sector{};
        const std::uint8_t* colormap = nullptr;
        if (level->GetSector(s, &sector, HostMask::kSectorAll) >= 0) {
            colormap = caches.LoadColormap(host, sector.colormap);
        }
        const int surfaceCount = level->GetSurfaceCount(s);
        for (int j = 0; j < surfaceCount; ++j) {
            HostSurfaceRecord record{};
            if (level->GetSurface(s, j, &record, HostMask::kSurfaceAll) < 0) {
                continue;
            }
            const std::vector<CornerRead> corners = ReadCorners(*level, s, j);
            // Done before the drawing test, so hidden surfaces and undrawn adjoins still count
            // towards the bounds.
            for (const CornerRead& corner : corners) {
                Grow(scene, corner.position);
            }
            double normal[3] = {0.0, 0.0, 0.0};
            // The corner count is tested after unreadable ones were dropped, because fewer than
            // three cannot form a polygon.
            if (!IsDrawn(record) || corners.size() < 3 ||
                level->GetSurfaceNormal(s, j, normal) < 0) {
                continue;
            }
            const bool hasMaterial = record.material != nullptr && record.material[0] != u'\0';
            // Without a colormap the index would go unused, so the material is not looked up.
            const std::int32_t index = hasMaterial && colormap != nullptr
                                           ? caches.GetMaterialColorIndex(host, record.material)
                                           : 0;
            const SurfaceTint tint = SurfaceTintFromColormap(colormap, hasMaterial, index);

            RenderPolygon polygon;
            polygon.look = LookOf(record);
            polygon.sector = s;
            polygon.surface = j;
            polygon.albedo = tint.albedo;
            polygon.normal = {static_cast<float>(normal[0]), static_cast<float>(normal[1]),
                              static_cast<float>(normal[2])};
            polygon.corners.reserve(corners.size());
            for (const CornerRead& corner : corners) {
                // Stored light scales the material colour and the glow is added on top: light 0.5,
                // albedo 0.8 and glow 0.1 give 0.5. The sum is not clamped here and may exceed 1.
                const float3 lit = {corner.light.x * tint.albedo.x + tint.selfLit.x,
                                    corner.light.y * tint.albedo.y + tint.selfLit.y,
                                    corner.light.z * tint.albedo.z + tint.selfLit.z};
                polygon.corners.push_back({corner.position, lit});
            }
            scene.polygons.push_back(std::move(polygon));
        }
    }
    return scene;
}
