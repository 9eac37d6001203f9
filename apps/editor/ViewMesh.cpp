/*
 * Flattens a level's render scene into the arrays the view draws and picks from, and recolours
 * them in place when new corner light arrives. BuildViewMesh gives each polygon it keeps a run in
 * `corners` and notes which corner each triangle vertex came from. ApplyVertexLight goes from
 * sector, surface and corner number to the polygon, then to its corner, then to the triangle
 * vertices made from it. This needs the arrays per polygon to share one index and the polygons to
 * be sorted by sector, then surface. Markers are built apart, from the level's lights.
 */
#include "apps/editor/ViewMesh.h"

#include "host/HostRecords.h"

#include <algorithm>
#include <cstring>

namespace editor {
namespace {

void Copy3(float out[3], const float3& v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The first point replaces the zeros that lo and hi start from; otherwise the bounds of a level
// far from the origin would reach back to it. hasBounds is set after the loop, since set inside it
// y and z would be compared with those zeros.
void Grow(ViewMesh& mesh, const float3& p) {
    const float v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        mesh.lo[k] = mesh.hasBounds ? std::min(mesh.lo[k], v[k]) : v[k];
        mesh.hi[k] = mesh.hasBounds ? std::max(mesh.hi[k], v[k]) : v[k];
    }
    mesh.hasBounds = true;
}

SurfaceVertex Corner(const RenderPolygon& polygon, const RenderCorner& corner) {
    SurfaceVertex v{};
    Copy3(v.position, corner.position);
    // Sky gets one colour in all three shades, so it looks the same in Lit, Unlit and Light Only.
    if (polygon.look == SurfaceLook::Sky) {
        std::copy(std::begin(kSkyColor), std::end(kSkyColor), v.lit);
        std::copy(std::begin(kSkyColor), std::end(kSkyColor), v.flat);
        std::copy(std::begin(kSkyColor), std::end(kSkyColor), v.light);
    } else {
        Copy3(v.lit, corner.color);
        Copy3(v.flat, polygon.albedo);
        Copy3(v.light, corner.light);
    }
    v.sector = polygon.sector;
    return v;
}

} // namespace

ViewMesh BuildViewMesh(const RenderScene& scene) {
    ViewMesh mesh;
    for (const RenderPolygon& polygon : scene.polygons) {
        const std::size_t n = polygon.corners.size();
        // Fewer than three corners make no triangle. The polygon is left out before anything is
        // pushed, so the arrays per polygon stay in step.
        if (n < 3) {
            continue;
        }
        // A fan keeps the corner order, so front faces stay the inner faces.
        const bool translucent = polygon.look == SurfaceLook::Translucent;
        auto& triangles = translucent ? mesh.translucent : mesh.opaque;
        auto& cornerOf =
            translucent ? mesh.lighting.translucentCorners : mesh.lighting.opaqueCorners;
        // The number of the polygon's first corner, read before its own corners are appended
        // below: 24 floats in `corners` mean that 8 corners come before it.
        const auto first = static_cast<std::uint32_t>(mesh.corners.size() / 3);
        // Four corners give the triangles 0, 1, 2 and 0, 2, 3; n corners give n - 2 triangles.
        for (std::size_t k = 1; k + 1 < n; ++k) {
            for (const std::size_t c : {std::size_t{0}, k, k + 1}) {
                triangles.push_back(Corner(polygon, polygon.corners[c]));
                cornerOf.push_back(first + static_cast<std::uint32_t>(c));
            }
        }
        mesh.lighting.albedo.push_back(polygon.albedo);
        mesh.lighting.selfLit.push_back(polygon.selfLit);
        mesh.lighting.sky.push_back(polygon.look == SurfaceLook::Sky ? 1 : 0);
        PickPolygon pick{};
        pick.sector = polygon.sector;
        pick.surface = polygon.surface;
        Copy3(pick.normal, polygon.normal);
        pick.first = static_cast<std::uint32_t>(mesh.corners.size() / 3);
        pick.count = static_cast<std::uint32_t>(n);
        mesh.polygons.push_back(pick);
        // The % n closes the outline with an edge from the last corner to corner 0. The corners
        // are appended in the polygon's order, which is what lets ApplyVertexLight add a corner
        // number to `first`.
        for (std::size_t k = 0; k < n; ++k) {
            const float3& a = polygon.corners[k].position;
            const float3& b = polygon.corners[(k + 1) % n].position;
            EdgeVertex ea{};
            Copy3(ea.position, a);
            Copy3(ea.normal, polygon.normal);
            ea.sector = polygon.sector;
            EdgeVertex eb = ea;
            Copy3(eb.position, b);
            mesh.edges.push_back(ea);
            mesh.edges.push_back(eb);
            mesh.corners.insert(mesh.corners.end(), {a.x, a.y, a.z});
            Grow(mesh, a);
        }
    }
    return mesh;
}

bool ApplyVertexLight(ViewMesh& mesh, const std::vector<HostVertexLight>& lights) {
    const std::size_t cornerCount = mesh.corners.size() / 3;
    // Light is gathered per corner first, because one corner can feed several triangle vertices:
    // corner 0 of a four-cornered polygon feeds two. If a corner is given twice, the later light
    // stays.
    std::vector<float3> lit(cornerCount);
    std::vector<float3> alone(cornerCount);
    std::vector<std::uint8_t> changed(cornerCount, 0);
    bool any = false;
    const auto byPlace = [](const PickPolygon& p, std::pair<std::int32_t, std::int32_t> place) {
        return std::make_pair(p.sector, p.surface) < place;
    };
    auto found = mesh.polygons.end();
    for (const HostVertexLight& light : lights) {
        // Polygons are in sector order, then surface order; a surface's corners come one after
        // the other, so the last polygon found is usually the one.
        if (found == mesh.polygons.end() || found->sector != light.sector ||
            found->surface != light.surface) {
            found = std::lower_bound(mesh.polygons.begin(), mesh.polygons.end(),
                                     std::make_pair(light.sector, light.surface), byPlace);
        }
        // lower_bound gives the first polygon not before the wanted place, which may be another
        // surface or the end, so the match is tested again before it is used.
        if (found == mesh.polygons.end() || found->sector != light.sector ||
            found->surface != light.surface || light.corner < 0 ||
            static_cast<std::uint32_t>(light.corner) >= found->count) {
            continue;
        }
        const auto p = static_cast<std::size_t>(found - mesh.polygons.begin());
        // Sky keeps its fixed colour whatever light is given for it.
        if (mesh.lighting.sky[p]) {
            continue;
        }
        const float stored[4] = {light.intensity, light.red, light.green, light.blue};
        const float3 color = CornerLightColor(stored);
        const float3& albedo = mesh.lighting.albedo[p];
        const float3& selfLit = mesh.lighting.selfLit[p];
        const std::size_t c = found->first + static_cast<std::uint32_t>(light.corner);
        // Per channel, light 0.5 on albedo 0.4 with self-light 0.1 gives 0.5 * 0.4 + 0.1 = 0.3.
        lit[c] = {color.x * albedo.x + selfLit.x, color.y * albedo.y + selfLit.y,
                  color.z * albedo.z + selfLit.z};
        alone[c] = color;
        changed[c] = 1;
        any = true;
    }
    if (!any) {
        return false;
    }
    // Light equal to what is shown (a finished bake's, after its last pass's) changes nothing.
    bool differs = false;
    const auto recolor = [&](std::vector<SurfaceVertex>& vertices,
                             const std::vector<std::uint32_t>& cornerOf) {
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const std::uint32_t c = cornerOf[i];
            if (!changed[c]) {
                continue;
            }
            // Compared apart: on a black surface the light changes and the lit colour does not.
            if (std::memcmp(vertices[i].lit, &lit[c], sizeof vertices[i].lit) != 0 ||
                std::memcmp(vertices[i].light, &alone[c], sizeof vertices[i].light) != 0) {
                Copy3(vertices[i].lit, lit[c]);
                Copy3(vertices[i].light, alone[c]);
                differs = true;
            }
        }
    };
    // Both calls set the same `differs`, so a change in either list is reported.
    recolor(mesh.opaque, mesh.lighting.opaqueCorners);
    recolor(mesh.translucent, mesh.lighting.translucentCorners);
    return differs;
}

MarkerKind MarkerKindOf(std::uint32_t lightFlags) {
    if (lightFlags & kHostLight_Sun) {
        return MarkerKind::Sun;
    }
    if (lightFlags & kHostLight_Sky) {
        return MarkerKind::Sky;
    }
    if (lightFlags & kHostLight_Anchor) {
        return MarkerKind::Anchor;
    }
    if (lightFlags & kHostLight_Ambient) {
        return MarkerKind::Ambient;
    }
    return MarkerKind::Point;
}

std::vector<MarkerVertex> BuildLightMarkers(const RefLevel& level, int selectedLight,
                                            const std::vector<bool>& outside) {
    std::vector<MarkerVertex> markers;
    markers.reserve(level.lights.size());
    for (std::size_t i = 0; i < level.lights.size(); ++i) {
        const RefLight& light = level.lights[i];
        MarkerVertex m{};
        m.position[0] = static_cast<float>(light.position.x);
        m.position[1] = static_cast<float>(light.position.y);
        m.position[2] = static_cast<float>(light.position.z);
        for (int k = 0; k < 3; ++k) {
            // Channels are held to 0 to 1 for display, so 2.5 becomes 1.
            m.color[k] = std::clamp(light.color[static_cast<std::size_t>(k)], 0.0f, 1.0f);
        }
        m.kind = static_cast<std::int32_t>(MarkerKindOf(light.flags));
        // The bits are joined: a selected light that cleaves gets 1 | 2 = 3, and 7 if it also lies
        // in no sector. The marker shaders test these same numbers.
        m.flags = ((light.flags & kHostLight_Cleave) ? MarkerFlag::Cleaves : 0) |
                  (static_cast<int>(i) == selectedLight ? MarkerFlag::Selected : 0) |
                  (i < outside.size() && outside[i] ? MarkerFlag::Outside : 0);
        m.layer = light.layer;
        // The index in the level's list, not in this array: it still names the light after
        // ShownMarkers has dropped others.
        m.light = static_cast<std::int32_t>(i);
        markers.push_back(m);
    }
    return markers;
}

} // namespace editor
