/*
 * Turns the level's solid polygons into triangles and builds two Embree scenes from the same mesh,
 * one plain and one that allows context filters. The constructor also records each triangle's
 * normal, surface and sector in the order the triangles are indexed, so a hit's primitive ID leads
 * straight to them. The object owns the device and both scenes until it is destroyed.
 */
#include "EmbreeScene.h"

#include <algorithm>
#include <stdexcept>

EmbreeScene::EmbreeScene(const SceneArrays& scene) {
    device_ = rtcNewDevice(nullptr);
    if (device_ == nullptr) {
        throw std::runtime_error("no ray tracing device");
    }
    // Fan triangles of every solid polygon (adjoins are open portals).
    std::vector<std::int32_t> owner(scene.surfaces.size(), -1);
    for (std::size_t k = 0; k < scene.sectors.size(); ++k) {
        const SSector& sector = scene.sectors[k];
        for (std::uint32_t j = 0; j < sector.nNumSurfaces; ++j) {
            // at() throws if a sector names a surface beyond the array. Surfaces that no sector
            // claims keep -1.
            owner.at(sector.nFirstSurface + j) = std::int32_t(k);
        }
    }
    std::vector<unsigned> indices;
    for (std::size_t k = 0; k < scene.surfaces.size(); ++k) {
        const SSurface& s = scene.surfaces[k];
        if (s.nAdjoinSector >= 0 || s.nNumVertices < 3) {
            continue;
        }
        // A polygon of n corners gives n - 2 triangles around its first: four corners starting at
        // vertex 10 become 10, 11, 12 and 10, 12, 13. The three lists grow once per triangle to
        // stay in step with the indices.
        for (std::uint32_t i = 1; i + 1 < s.nNumVertices; ++i) {
            normals_.push_back({s.normal.x, s.normal.y, s.normal.z});
            surfaces_.push_back(std::int32_t(k));
            sectors_.push_back(owner[k]);
            indices.insert(indices.end(),
                           {s.nFirstVertex, s.nFirstVertex + i, s.nFirstVertex + i + 1});
        }
    }
    // Set before the scenes are built, because NewScene sizes its index buffer by it.
    triangles_ = indices.size() / 3;
    scene_ = NewScene(scene, indices, RTC_SCENE_FLAG_NONE);
    // Context filters cost the tracer time on every query of a scene that allows them, so the
    // timed queries use the plain scene and only the agreement check this one.
    filtered_ = NewScene(scene, indices, RTC_SCENE_FLAG_CONTEXT_FILTER_FUNCTION);
}

RTCScene EmbreeScene::NewScene(const SceneArrays& scene, const std::vector<unsigned>& indices,
                               RTCSceneFlags flags) const {
    RTCScene out = rtcNewScene(device_);
    rtcSetSceneFlags(out, flags);
    RTCGeometry mesh = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vb = static_cast<float*>(rtcSetNewGeometryBuffer(mesh, RTC_BUFFER_TYPE_VERTEX, 0,
                                                           RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                           scene.vertices.size()));
    for (std::size_t i = 0; i < scene.vertices.size(); ++i) {
        vb[3 * i + 0] = scene.vertices[i].position.x;
        vb[3 * i + 1] = scene.vertices[i].position.y;
        vb[3 * i + 2] = scene.vertices[i].position.z;
    }
    auto* ib = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        mesh, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), triangles_));
    std::copy(indices.begin(), indices.end(), ib);
    rtcCommitGeometry(mesh);
    rtcAttachGeometry(out, mesh);
    // The scene holds its own reference once the mesh is attached, so the local one is given up
    // here.
    rtcReleaseGeometry(mesh);
    rtcCommitScene(out);
    return out;
}

EmbreeScene::~EmbreeScene() {
    // The scenes go before the device they were made on.
    rtcReleaseScene(filtered_);
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
}
