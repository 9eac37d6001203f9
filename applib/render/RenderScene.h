#pragma once
// The level as the renderer sees it: the drawn surfaces as polygons whose corners carry their
// position, lit colour and stored light, read once from the host through its level interface.

#include "applib/render/LevelSurfaces.h"
#include "host/HostEditor.h"
#include "scene/GpuTypes.h"
#include "scene/ResourceCaches.h"

#include <optional>
#include <vector>

struct RenderCorner {
    float3 position;
    float3 color; // stored light times surface colour, plus the self-lit colour; not clamped
    float3 light; // the stored light alone, as its colour (CornerLightColor)
};

struct RenderPolygon {
    SurfaceLook look = SurfaceLook::Lit;
    int sector = -1;
    int surface = -1;
    float3 normal;                     // unit, pointing into the surface's sector
    float3 albedo;                     // the surface's own colour, unlit
    float3 selfLit{0.0f, 0.0f, 0.0f};  // shown whatever the light
    std::vector<RenderCorner> corners; // at least 3, in the host's corner order
};

struct RenderScene {
    std::vector<RenderPolygon> polygons; // in sector order, then surface order
    bool hasBounds = false;              // false when no corner position could be read
    float3 lo{0.0f, 0.0f, 0.0f};         // bounds of every corner read, drawn or not
    float3 hi{0.0f, 0.0f, 0.0f};
};

// The drawn surfaces of the host's level: surfaces with geometry mode 0 and adjoins not marked
// as drawn are left out. Items the host fails to give are skipped. Nullopt when the host has
// no level.
std::optional<RenderScene> GatherRenderScene(IHostEditor& host, CResourceCaches& caches);
