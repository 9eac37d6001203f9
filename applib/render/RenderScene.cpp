/*
 * Collects the level's drawable surfaces into polygons with lit corners and measures the bounds
 * around them. GatherRenderScene walks sectors and their surfaces, lets Grow widen the bounds, and
 * uses IsDrawn to choose what becomes a polygon. The colormap read with each sector feeds the tint
 * of that sector's surfaces.
 */
#include "applib/render/RenderScene.h"

#include "host/HostRecords.h"

#include <algorithm>

namespace {

bool IsDrawn(const HostSurfaceRecord& record) {
    if (record.geometryMode == 0) {
        return false;
    }
    const bool isAdjoin = record.adjoinSector >= 0;
    return !isAdjoin || (record.adjoinFlags & kHostAdjoin_Drawn) != 0;
}

void Grow(RenderScene& scene, const float3& p) {
    // The first point sets both ends. Starting from the zero defaults would pull the origin in:
    // points at x = 10 and 12 would give 0 to 12.
    if (!scene.hasBounds) {
        scene.lo = scene.hi = p;
        scene.hasBounds = true;
        return;
    }
    scene.lo = {std::min(scene.lo.x, p.x), std::min(scene.lo.y, p.y), std::min(scene.lo.z, p.z)};
    scene.hi = {std::max(scene.hi.x, p.x), std::max(scene.hi.y, p.y), std::max(scene.hi.z, p.z)};
}

} // namespace

std::optional<RenderScene> GatherRenderScene(IHostEditor& host, CResourceCaches& caches) {
    IHostLevel* level = host.GetLevel();
    if (level == nullptr) {
        return std::nullopt;
    }
    RenderScene scene;
    const int sectorCount = level->GetSectorCount();
    for (int s = 0; s < sectorCount; ++s) {
        const LevelSector sector = ReadLevelSector(host, *level, caches, s);
        const int surfaceCount = level->GetSurfaceCount(s);
        for (int j = 0; j < surfaceCount; ++j) {
            const std::optional<LevelSurface> surface = ReadLevelSurface(*level, s, j);
            if (!surface) {
                continue;
            }
            // Bounds grow before the filter below, so surfaces that are not drawn still count in
            // the framing.
            for (const SurfaceCorner& corner : surface->corners) {
                Grow(scene, corner.position);
            }
            // Fewer than three corners enclose no area, and without a normal the facing of the
            // surface cannot be told.
            if (!IsDrawn(surface->record) || surface->corners.size() < 3 || !surface->hasNormal) {
                continue;
            }
            const SurfaceTint tint =
                ReadSurfaceTint(host, caches, sector.colormap, surface->record);

            RenderPolygon polygon;
            polygon.look = LookOfSurface(surface->record);
            // These are the host's own indices, not positions in the polygon list, which skipped
            // surfaces make shorter.
            polygon.sector = s;
            polygon.surface = j;
            polygon.albedo = tint.albedo;
            polygon.selfLit = tint.selfLit;
            polygon.normal = surface->normal;
            polygon.corners.reserve(surface->corners.size());
            for (const SurfaceCorner& corner : surface->corners) {
                const float3 light = CornerLightColor(corner.light);
                // Per channel: light 0.5 on albedo 0.8 with self-lit 0.1 gives 0.5. With no light,
                // the self-lit part remains.
                const float3 lit = {light.x * tint.albedo.x + tint.selfLit.x,
                                    light.y * tint.albedo.y + tint.selfLit.y,
                                    light.z * tint.albedo.z + tint.selfLit.z};
                polygon.corners.push_back({corner.position, lit, light});
            }
            scene.polygons.push_back(std::move(polygon));
        }
    }
    return scene;
}
