#pragma once
// Level axes to glTF axes. Levels are right-handed with +z up; glTF is right-handed with +y up
// and +z towards the viewer. A quarter turn about x maps one onto the other, so corner order
// and the facing of every surface survive the change.

#include "scene/GpuTypes.h"

// A direction (normals, light directions).
inline float3 ToGltfAxes(const float3& v) {
    return {v.x, v.z, -v.y};
}

// A point: level units become metres.
inline float3 ToGltfPoint(const float3& p, double unitsPerMetre) {
    const float3 turned = ToGltfAxes(p);
    const auto scale = [unitsPerMetre](float c) {
        return static_cast<float>(static_cast<double>(c) / unitsPerMetre);
    };
    return {scale(turned.x), scale(turned.y), scale(turned.z)};
}
