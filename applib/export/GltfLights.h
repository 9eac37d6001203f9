#pragma once
// The level's lights as KHR_lights_punctual lights: point lights with their colour, intensity
// and range, and the sun as a directional light.

#include "applib/export/ExportScene.h"
#include "applib/export/GltfModel.h"

#include <tiny_gltf.h>
#include <vector>

// The light's colour times its colour scale (decoded first when the level's colours are
// sRGB), each
// channel at least 0; where a channel passes 1 the colour is scaled down into 0..1 and the
// intensity up by the same factor, since glTF keeps light colours within 0..1.
struct GltfLightColor {
    float3 color;
    double intensity;
};
GltfLightColor GltfColorOf(const ExportLight& light, bool decode);

// Adds a light and a node carrying it for each light; returns the nodes' indices.
std::vector<int> AddGltfLights(const std::vector<ExportLight>& lights,
                               const GltfBuildOptions& options, tinygltf::Model& model);
