#pragma once
// The level as the glTF export sees it, read once from the host: every sector with the surfaces
// it exports (corner positions, normals and stored light, the surface's colour and look), and
// the lights. Everything stays in level units and level axes; the glTF model is built from
// this.

#include "applib/render/LevelSurfaces.h"
#include "host/HostEditor.h"
#include "scene/GpuTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ExportSurface {
    int index = 0;                       // the surface's index in its sector
    SurfaceLook look = SurfaceLook::Lit; // a translucent surface blends; the sky is never lit
    std::string material;                // the level's material name (UTF-8), empty for none
    SurfaceTint tint;                    // as the renderer reads it
    float3 normal{0.0f, 0.0f, 0.0f};     // unit, pointing into the sector
    std::vector<float3> positions;       // at least 3, in the host's corner order
    std::vector<float3> normals;         // per corner: the surface normal or the smoothed one
    std::vector<float4> light;           // per corner, as stored: intensity, red, green, blue
};

struct ExportSector {
    int index = 0;
    int layer = 0;
    std::vector<ExportSurface> surfaces; // in surface order
};

enum class ExportLightKind { Point, Sun };

struct ExportLight {
    int index = 0; // the light's index in the level
    ExportLightKind kind = ExportLightKind::Point;
    float3 position{0.0f, 0.0f, 0.0f};
    float3 towardLight{0.0f, 0.0f, 1.0f}; // the sun only: unit, from the level towards the sun
    float3 color{1.0f, 1.0f, 1.0f};       // as the level holds it, before the colour scale
    float colorScale = 1.0f;
    double intensity = 1.0;
    double range = 0.0; // point lights only; above 0
    std::uint32_t flags = 0;
    int layer = 0;
};

struct GatherOptions {
    // Vertex normals smoothed as the bake smooths them, across surfaces whose normals lie
    // within the angle whose cosine this is; nullopt keeps the surface normals.
    std::optional<float> smoothCos;
    bool lights = false;
};

struct ExportScene {
    std::vector<ExportSector> sectors; // every sector, in index order
    std::vector<ExportLight> lights;   // in level order, when asked for
    bool anyLight = false;             // some lit corner holds light other than zero
    bool smoothed = false; // the normals are smoothed (asked for, and the neighbours were found)
    int skippedLights = 0; // point lights left out: a range of 0 or less lights nothing
};

// Which surfaces are exported: those drawn (geometry mode not 0), with adjoins only where they
// are drawn and translucent. Items the host fails to give are skipped. Nullopt when the host
// has no level.
std::optional<ExportScene> GatherExportScene(IHostEditor& host, const GatherOptions& options);
