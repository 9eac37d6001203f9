// What the editor's view is made of: triangles, edges and markers built from the level, the
// camera's rays and the picking of surfaces.
#include "apps/editor/OrbitCamera.h"
#include "apps/editor/Picking.h"
#include "apps/editor/ViewMesh.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using editor::BuildViewMesh;

RenderPolygon Polygon(int sector, int surface, SurfaceLook look, float3 normal,
                      std::vector<float3> corners) {
    RenderPolygon polygon;
    polygon.sector = sector;
    polygon.surface = surface;
    polygon.look = look;
    polygon.normal = normal;
    polygon.albedo = {0.25f, 0.5f, 0.75f};
    for (const float3& c : corners) {
        // Lit colour = light x albedo.
        polygon.corners.push_back({c, {c.x * 0.1f, 0.2f, 0.3f}, {c.x * 0.4f, 0.4f, 0.4f}});
    }
    return polygon;
}

// A floor (facing up) of sector 0 at z = 0, and a ceiling (facing down) of sector 1 at z = 2,
// both over the square 0..4 x 0..4.
RenderScene FloorAndCeiling() {
    RenderScene scene;
    scene.polygons.push_back(
        Polygon(0, 3, SurfaceLook::Lit, {0, 0, 1}, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}));
    scene.polygons.push_back(
        Polygon(1, 5, SurfaceLook::Lit, {0, 0, -1}, {{0, 0, 2}, {0, 4, 2}, {4, 4, 2}, {4, 0, 2}}));
    return scene;
}

float3 Cross(const float a[3], const float b[3], const float c[3]) {
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

TEST(ViewMesh, FansKeepTheWindingAndEveryKindGoesWhereItIsDrawn) {
    RenderScene scene = FloorAndCeiling();
    scene.polygons.push_back(Polygon(2, 0, SurfaceLook::Translucent, {1, 0, 0},
                                     {{5, 0, 0}, {5, 1, 0}, {5, 1, 1}, {5, 0, 1}, {5, -1, 0.5f}}));
    scene.polygons.push_back(
        Polygon(2, 1, SurfaceLook::Sky, {0, 0, -1}, {{5, 0, 3}, {5, 1, 3}, {6, 1, 3}}));
    const editor::ViewMesh mesh = BuildViewMesh(scene);

    ASSERT_EQ(mesh.opaque.size(), (2 + 2 + 1) * 3u);    // two quads and a triangle
    ASSERT_EQ(mesh.translucent.size(), 3 * 3u);         // a pentagon
    EXPECT_EQ(mesh.edges.size(), 2u * (4 + 4 + 5 + 3)); // every edge once, two ends each
    ASSERT_EQ(mesh.polygons.size(), 4u);
    EXPECT_EQ(mesh.corners.size(), 3u * (4 + 4 + 5 + 3));

    // Every triangle turns counter-clockwise about its polygon's normal, like the polygon.
    const auto checkWinding = [](const std::vector<editor::SurfaceVertex>& triangles,
                                 const std::vector<float3>& normals) {
        for (std::size_t t = 0; t < triangles.size() / 3; ++t) {
            const float3 n = Cross(triangles[3 * t].position, triangles[3 * t + 1].position,
                                   triangles[3 * t + 2].position);
            const float3 want = normals[t];
            EXPECT_GT(n.x * want.x + n.y * want.y + n.z * want.z, 0.0f) << "triangle " << t;
        }
    };
    checkWinding(mesh.opaque, {{0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    checkWinding(mesh.translucent, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}});

    // Lit colour, flat colour, light alone and the sector travel with each corner; the sky is
    // one colour.
    EXPECT_FLOAT_EQ(mesh.opaque[1].lit[0], 0.4f);
    EXPECT_FLOAT_EQ(mesh.opaque[1].flat[2], 0.75f);
    EXPECT_FLOAT_EQ(mesh.opaque[1].light[0], 1.6f);
    EXPECT_EQ(mesh.opaque[6].sector, 1);
    EXPECT_FLOAT_EQ(mesh.opaque[12].lit[0], editor::kSkyColor[0]);
    EXPECT_FLOAT_EQ(mesh.opaque[12].flat[2], editor::kSkyColor[2]);
    EXPECT_FLOAT_EQ(mesh.opaque[12].light[1], editor::kSkyColor[1]);
    EXPECT_EQ(mesh.polygons[1].surface, 5);

    ASSERT_TRUE(mesh.hasBounds);
    EXPECT_FLOAT_EQ(mesh.lo[1], -1.0f);
    EXPECT_FLOAT_EQ(mesh.hi[2], 3.0f);
}

TEST(ViewMesh, LightNotYetStoredRecoloursOnlyTheCornersItNames) {
    RenderScene scene = FloorAndCeiling();
    scene.polygons[1].selfLit = {0.5f, 0.0f, 0.0f};
    scene.polygons.push_back(
        Polygon(2, 1, SurfaceLook::Sky, {0, 0, -1}, {{5, 0, 3}, {5, 1, 3}, {6, 1, 3}}));
    editor::ViewMesh mesh = BuildViewMesh(scene);
    const editor::ViewMesh before = mesh;

    // Corner 2 of the ceiling (sector 1, surface 5), coloured; corner 0 of the floor, grey
    // (intensity only); the sky and a surface that is not drawn are left alone.
    const std::vector<HostVertexLight> lights = {
        {0, 3, 0, 2.0f, 0.0f, 0.0f, 0.0f}, {1, 5, 2, 9.0f, 1.0f, 0.5f, 0.25f},
        {2, 1, 0, 1.0f, 1.0f, 1.0f, 1.0f}, {7, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f},
        {1, 5, 9, 1.0f, 1.0f, 1.0f, 1.0f}, // no such corner
    };
    ASSERT_TRUE(editor::ApplyVertexLight(mesh, lights));

    // The floor's fan: triangles (0,1,2) and (0,2,3); corner 0 is vertices 0 and 3.
    for (const std::size_t v : {std::size_t{0}, std::size_t{3}}) {
        EXPECT_FLOAT_EQ(mesh.opaque[v].lit[0], 2.0f * 0.25f);
        EXPECT_FLOAT_EQ(mesh.opaque[v].lit[1], 2.0f * 0.5f);
        EXPECT_FLOAT_EQ(mesh.opaque[v].lit[2], 2.0f * 0.75f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(mesh.opaque[v].light[k], 2.0f); // grey: the intensity
        }
    }
    // The ceiling's corner 2 is vertices 6 + 2 and 6 + 4: light times colour plus self-lit, and
    // the light alone without either.
    for (const std::size_t v : {std::size_t{8}, std::size_t{10}}) {
        EXPECT_FLOAT_EQ(mesh.opaque[v].lit[0], 1.0f * 0.25f + 0.5f);
        EXPECT_FLOAT_EQ(mesh.opaque[v].lit[1], 0.5f * 0.5f);
        EXPECT_FLOAT_EQ(mesh.opaque[v].lit[2], 0.25f * 0.75f);
        EXPECT_FLOAT_EQ(mesh.opaque[v].light[0], 1.0f);
        EXPECT_FLOAT_EQ(mesh.opaque[v].light[1], 0.5f);
        EXPECT_FLOAT_EQ(mesh.opaque[v].light[2], 0.25f);
    }
    // Everything else is as it was: the other corners, the sky, the flat colours.
    for (std::size_t v = 0; v < mesh.opaque.size(); ++v) {
        if (v == 0 || v == 3 || v == 8 || v == 10) {
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(mesh.opaque[v].lit[k], before.opaque[v].lit[k]) << v;
            EXPECT_EQ(mesh.opaque[v].light[k], before.opaque[v].light[k]) << v;
        }
    }
    EXPECT_FALSE(editor::ApplyVertexLight(mesh, {{7, 0, 0, 1.0f, 1.0f, 1.0f, 1.0f}}));
    // The same light again (a finished bake after its last pass's light) changes no colour.
    const editor::ViewMesh shown = mesh;
    EXPECT_FALSE(editor::ApplyVertexLight(mesh, lights));
    for (std::size_t v = 0; v < mesh.opaque.size(); ++v) {
        EXPECT_EQ(std::memcmp(mesh.opaque[v].lit, shown.opaque[v].lit, sizeof shown.opaque[v].lit),
                  0);
    }
}

TEST(ViewMesh, LightOnABlackSurfaceStillShowsAsLightAlone) {
    RenderScene scene = FloorAndCeiling();
    scene.polygons[0].albedo = {0.0f, 0.0f, 0.0f};
    editor::ViewMesh mesh = BuildViewMesh(scene);
    // Its lit colour stays black whatever the light: only the light alone tells the change.
    ASSERT_TRUE(editor::ApplyVertexLight(mesh, {{0, 3, 1, 0.0f, 0.5f, 0.5f, 0.5f}}));
    EXPECT_FLOAT_EQ(mesh.opaque[1].lit[0], 0.0f);
    EXPECT_FLOAT_EQ(mesh.opaque[1].light[0], 0.5f);
}

TEST(ViewMesh, LightMarkersShowTheirKindCleavingAndSelection) {
    RefLevel level;
    const struct {
        std::uint32_t flags;
        editor::MarkerKind kind;
    } cases[] = {
        {0x0, editor::MarkerKind::Point},    {0x1, editor::MarkerKind::Point},
        {0x2, editor::MarkerKind::Sun},      {0x6, editor::MarkerKind::Sun},
        {0x4, editor::MarkerKind::Sky},      {0x8, editor::MarkerKind::Anchor},
        {0x20, editor::MarkerKind::Ambient}, {0x40, editor::MarkerKind::Point},
    };
    for (const auto& c : cases) {
        RefLight light;
        light.flags = c.flags;
        light.layer = 3;
        light.color = {2.0f, 0.5f, -1.0f};
        level.lights.push_back(light);
    }
    const auto markers = editor::BuildLightMarkers(level, 2, {false, true});
    ASSERT_EQ(markers.size(), std::size(cases));
    for (std::size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(markers[i].kind, static_cast<std::int32_t>(cases[i].kind));
        EXPECT_EQ((markers[i].flags & editor::MarkerFlag::Cleaves) != 0,
                  (cases[i].flags & 0x40u) != 0);
        EXPECT_EQ((markers[i].flags & editor::MarkerFlag::Selected) != 0, i == 2);
        EXPECT_EQ((markers[i].flags & editor::MarkerFlag::Outside) != 0, i == 1);
        EXPECT_EQ(markers[i].light, static_cast<std::int32_t>(i));
        EXPECT_EQ(markers[i].layer, 3);
        EXPECT_FLOAT_EQ(markers[i].color[0], 1.0f); // clamped for display
        EXPECT_FLOAT_EQ(markers[i].color[2], 0.0f);
    }
}

TEST(Picking, TheNearestShownInnerFaceIsHit) {
    const editor::ViewMesh mesh = BuildViewMesh(FloorAndCeiling());
    const auto all = [](int) { return true; };
    // From above, the ceiling turns its back to the eye: the floor below is hit.
    const editor::Ray3 down{{1, 1, 5}, {0, 0, -1}};
    const auto fromAbove = editor::PickSurface(mesh, down, all);
    ASSERT_TRUE(fromAbove);
    EXPECT_EQ(fromAbove->sector, 0);
    EXPECT_EQ(fromAbove->surface, 3);
    EXPECT_FLOAT_EQ(fromAbove->distance, 5.0f);
    // From inside, looking up, the ceiling is in front.
    const auto fromInside = editor::PickSurface(mesh, {{1, 1, 1}, {0, 0, 1}}, all);
    ASSERT_TRUE(fromInside);
    EXPECT_EQ(fromInside->sector, 1);
    // A hidden sector is passed through; outside every polygon nothing is hit.
    EXPECT_FALSE(editor::PickSurface(mesh, down, [](int sector) { return sector != 0; }));
    EXPECT_FALSE(editor::PickSurface(mesh, {{5, 5, 5}, {0, 0, -1}}, all));
    // Exactly on an edge still counts.
    EXPECT_TRUE(editor::PickSurface(mesh, {{4, 2, 5}, {0, 0, -1}}, all));
}

TEST(OrbitCamera, FramesTheBoxAndItsCentreRayHitsTheTarget) {
    editor::OrbitCamera camera;
    camera.Frame({{0, 0, 0}, {10, 20, 4}});
    EXPECT_EQ(camera.Target(), QVector3D(5, 10, 2));
    const editor::Ray3 centre = camera.RayThrough(400, 300, 800, 600);
    const QVector3D toTarget = (camera.Target() - centre.origin).normalized();
    EXPECT_NEAR(QVector3D::dotProduct(toTarget, centre.direction), 1.0f, 1e-5f);
    // The whole box is in front of the eye and inside the view.
    const QMatrix4x4 clip = camera.Projection(800.0f / 600.0f) * camera.View();
    for (float x : {0.0f, 10.0f}) {
        for (float y : {0.0f, 20.0f}) {
            for (float z : {0.0f, 4.0f}) {
                const QVector3D ndc = clip.map(QVector3D(x, y, z));
                EXPECT_LE(std::abs(ndc.x()), 1.0f);
                EXPECT_LE(std::abs(ndc.y()), 1.0f);
                EXPECT_LT(ndc.z(), 1.0f);
            }
        }
    }
    // Orbiting keeps the distance; panning moves the target across the view, not along it;
    // flying forward moves towards the target.
    const float distance = camera.Distance();
    camera.Orbit(120, -40);
    EXPECT_FLOAT_EQ(camera.Distance(), distance);
    const QVector3D before = camera.Target();
    camera.Pan(30, 10, 600);
    EXPECT_NEAR(QVector3D::dotProduct(camera.Target() - before, camera.Forward()), 0.0f, 1e-4f);
    EXPECT_GT((camera.Target() - before).length(), 0.0f);
    const QVector3D eye = camera.Eye();
    camera.Fly(1.0f, 0.0f, 0.0f);
    EXPECT_NEAR((camera.Eye() - eye).length(), 1.0f, 1e-5f);
    EXPECT_NEAR(QVector3D::dotProduct(camera.Eye() - eye, camera.Forward()), 1.0f, 1e-5f);
}

} // namespace
