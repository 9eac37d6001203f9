/*
 * Turns the gathered lights into KHR_lights_punctual lights, each with a node of its own that
 * places it and refers to it by index. Colours are brought into the 0 to 1 range with the excess
 * moved into the intensity, and positions and ranges are converted to metres. The new node indices
 * are returned so that the caller can attach them.
 */
#include "applib/export/GltfLights.h"

#include "applib/export/GltfAxes.h"
#include "scene/SurfaceColors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// The rotation, as glTF's (x, y, z, w), that turns a light's -z, the way a directional light
// shines, onto the unit direction `shine`.
std::vector<double> RotationOntoShine(const float3& shine) {
    const float3 from = {0.0f, 0.0f, -1.0f};
    const float d = dot(from, shine);
    // Near the opposite direction both the axis and 1 + d approach zero, and normalising them
    // would divide by almost nothing.
    if (d < -0.999999f) {
        return {1.0, 0.0, 0.0, 0.0}; // half a turn about x
    }
    const float3 axis = cross(from, shine);
    // The cross product with 1 + dot as w, once normalised, is the rotation by the angle between
    // the two. For shine (0, -1, 0), q is (-1, 0, 0, 1), which becomes about (-0.707, 0, 0,
    // 0.707).
    std::array<double, 4> q = {axis.x, axis.y, axis.z, 1.0 + static_cast<double>(d)};
    double norm = 0.0;
    for (const double c : q) {
        norm += c * c;
    }
    norm = std::sqrt(norm);
    return {q[0] / norm, q[1] / norm, q[2] / norm, q[3] / norm};
}

tinygltf::Value LightExtras(const ExportLight& light) {
    tinygltf::Value::Object extras;
    extras["light"] = tinygltf::Value(light.index);
    // glTF numbers are doubles; flags that fit an int are written as one.
    extras["flags"] = light.flags <= static_cast<std::uint32_t>(INT32_MAX)
                          ? tinygltf::Value(static_cast<int>(light.flags))
                          : tinygltf::Value(static_cast<double>(light.flags));
    extras["layer"] = tinygltf::Value(light.layer);
    return tinygltf::Value(std::move(extras));
}

} // namespace

GltfLightColor GltfColorOf(const ExportLight& light, bool decode) {
    float3 c = decode ? float3{SrgbToLinear(light.color.x), SrgbToLinear(light.color.y),
                               SrgbToLinear(light.color.z)}
                      : light.color;
    // The scale is applied after decoding because the sRGB curve is not linear; scaling first
    // would give another colour.
    c = c * light.colorScale;
    c = {std::max(c.x, 0.0f), std::max(c.y, 0.0f), std::max(c.z, 0.0f)};
    double intensity = std::max(light.intensity, 0.0);
    const float peak = std::max({c.x, c.y, c.z});
    // Keeps colour times intensity unchanged: (2, 1, 0.5) at intensity 3 becomes (1, 0.5, 0.25) at
    // intensity 6.
    if (peak > 1.0f) {
        c = c / peak;
        intensity *= static_cast<double>(peak);
    }
    return {c, intensity};
}

std::vector<int> AddGltfLights(const std::vector<ExportLight>& lights,
                               const GltfBuildOptions& options, tinygltf::Model& model) {
    std::vector<int> nodes;
    for (const ExportLight& light : lights) {
        const bool sun = light.kind == ExportLightKind::Sun;
        const GltfLightColor color = GltfColorOf(light, options.decodeColors);
        tinygltf::Light out;
        out.name = (sun ? "sun " : "light ") + std::to_string(light.index);
        out.type = sun ? "directional" : "point";
        out.color = {color.color.x, color.color.y, color.color.z};
        out.intensity = color.intensity;
        if (!sun) {
            // A range is a length, so it shrinks with the positions: 512 units at 64 units per
            // metre are 8 metres.
            out.range = light.range / options.unitsPerMetre;
        }
        out.extras = LightExtras(light);

        tinygltf::Node node;
        node.name = out.name;
        const float3 at = ToGltfPoint(light.position, options.unitsPerMetre);
        node.translation = {at.x, at.y, at.z};
        if (sun) {
            // towardLight points at the sun, while the light shines away from it, hence the minus
            // sign.
            node.rotation = RotationOntoShine(ToGltfAxes(-light.towardLight));
        }
        tinygltf::Value::Object reference;
        // Read before the light is pushed, so the size is the index it will get; the node index
        // below works the same way.
        reference["light"] = tinygltf::Value(static_cast<int>(model.lights.size()));
        node.extensions["KHR_lights_punctual"] = tinygltf::Value(std::move(reference));
        node.extras = LightExtras(light);

        model.lights.push_back(std::move(out));
        nodes.push_back(static_cast<int>(model.nodes.size()));
        model.nodes.push_back(std::move(node));
    }
    return nodes;
}
