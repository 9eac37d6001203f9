#pragma once
// The solid surfaces of a gathered level as one triangle mesh for the comparison tracer.

#include "SceneArrays.h"

#include <embree3/rtcore.h>
#include <vector>

class EmbreeScene {
public:
    explicit EmbreeScene(const SceneArrays& scene);
    ~EmbreeScene();
    EmbreeScene(const EmbreeScene&) = delete;
    EmbreeScene& operator=(const EmbreeScene&) = delete;

    // The plain scene, for timing; the same triangles allowing a context filter, for the
    // agreement check.
    RTCScene Scene() const { return scene_; }
    RTCScene FilteredScene() const { return filtered_; }
    // The unit normal of the surface of each triangle (pointing into its sector).
    const std::vector<float3>& TriangleNormals() const { return normals_; }
    // The surface each triangle is part of, and that surface's sector.
    const std::vector<std::int32_t>& TriangleSurfaces() const { return surfaces_; }
    const std::vector<std::int32_t>& TriangleSectors() const { return sectors_; }
    std::size_t Triangles() const { return triangles_; }

private:
    RTCScene NewScene(const SceneArrays& scene, const std::vector<unsigned>& indices,
                      RTCSceneFlags flags) const;

    RTCDevice device_ = nullptr;
    RTCScene scene_ = nullptr;
    RTCScene filtered_ = nullptr;
    std::size_t triangles_ = 0;
    std::vector<float3> normals_;
    std::vector<std::int32_t> surfaces_;
    std::vector<std::int32_t> sectors_;
};
