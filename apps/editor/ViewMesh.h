#pragma once
// What the 3D view draws, as plain vertex arrays built once each time the level changes: the
// drawn surfaces as triangles (their lit colour, their flat colour and their light alone all
// kept, so that switching between Lit, Unlit and Light Only needs no rebuild), every polygon's
// edges for the wireframe, and the lights as markers. Which sectors are hidden or selected is not
// baked in: the view looks that up per sector when it draws.

#include "applib/render/RenderScene.h"
#include "host/HostBakeMonitor.h"
#include "refhost/level/LevelModel.h"

#include <cstdint>
#include <vector>

namespace editor {

enum class SurfaceKind : std::uint32_t { Lit = 0, Translucent = 1, Sky = 2 };

struct SurfaceVertex {
    float position[3];
    float lit[3];   // stored light times the surface colour (the renderer's rule)
    float flat[3];  // the surface colour alone
    float light[3]; // the stored light alone, as the level stores it (tone mapped, encoded)
    std::int32_t sector;
};

// Both ends of one polygon edge carry the polygon's normal, so that the view can leave out the
// edges of polygons it does not show from where the eye is.
struct EdgeVertex {
    float position[3];
    float normal[3];
    std::int32_t sector;
};

enum class MarkerKind : std::int32_t { Point = 0, Sun = 1, Sky = 2, Anchor = 3, Ambient = 4 };

namespace MarkerFlag {
inline constexpr std::int32_t Cleaves = 1;  // the light is set to cleave shadows
inline constexpr std::int32_t Selected = 2; // the host's selected light
inline constexpr std::int32_t Outside = 4;  // the light lies in no sector
} // namespace MarkerFlag

struct MarkerVertex {
    float position[3];
    float color[3];
    std::int32_t kind;  // MarkerKind
    std::int32_t flags; // MarkerFlag bits
    std::int32_t layer;
    std::int32_t light; // its index in the level's light list
};

// One drawn polygon, for picking: its corners are corners[first .. first + count).
struct PickPolygon {
    std::int32_t sector;
    std::int32_t surface;
    float normal[3];
    std::uint32_t first;
    std::uint32_t count;
};

// What the mesh needs to show light that the level does not hold yet (ApplyVertexLight): each
// triangle vertex's corner, numbered as `corners` numbers them, and each polygon's colours.
struct CornerLighting {
    std::vector<std::uint32_t> opaqueCorners;      // per vertex of `opaque`
    std::vector<std::uint32_t> translucentCorners; // per vertex of `translucent`
    std::vector<float3> albedo;                    // per polygon
    std::vector<float3> selfLit;                   // per polygon
    std::vector<std::uint8_t> sky;                 // per polygon: shown in the sky colour
};

struct ViewMesh {
    std::vector<SurfaceVertex> opaque;      // triangles: lit and sky surfaces
    std::vector<SurfaceVertex> translucent; // triangles
    std::vector<EdgeVertex> edges;          // line segments, two vertices each
    std::vector<PickPolygon> polygons;
    std::vector<float> corners; // x, y, z of every corner of `polygons`
    CornerLighting lighting;
    bool hasBounds = false;
    float lo[3] = {0, 0, 0};
    float hi[3] = {0, 0, 0};
};

// Flat colour of sky surfaces, lit or not.
inline constexpr float kSkyColor[3] = {135.0f / 255.0f, 194.0f / 255.0f, 242.0f / 255.0f};

// Triangles, edges and picking polygons of the drawn surfaces, in the scene's order.
ViewMesh BuildViewMesh(const RenderScene& scene);

// Shows the given vertex light on the mesh's lit colours (the renderer's rule, as the view
// would show it once stored) and as its light alone, leaving every other corner as it is. Lights of
// surfaces the mesh does not draw are ignored. True when any colour changed.
bool ApplyVertexLight(ViewMesh& mesh, const std::vector<HostVertexLight>& lights);

// The level's lights as markers, their kind and rim from the light flags; the selected light is
// `selectedLight` (-1 for none); `outside` tells, per light, whether it lies in no sector (a
// light without an entry lies in one).
std::vector<MarkerVertex> BuildLightMarkers(const RefLevel& level, int selectedLight,
                                            const std::vector<bool>& outside = {});

// Kind of a light from its flags; a light with several kind flags shows the first of sun, sky,
// anchor, ambient.
MarkerKind MarkerKindOf(std::uint32_t lightFlags);

} // namespace editor
