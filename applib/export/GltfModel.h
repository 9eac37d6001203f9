#pragma once
// The glTF model of an export: one mesh per sector, the materials, optionally the lights, in
// glTF axes and metres.

#include "applib/export/ExportScene.h"

#include <tiny_gltf.h>

struct GltfBuildOptions {
    double unitsPerMetre = 1.0;
    bool decodeLight = true;  // COLOR_0 and light colours decoded from sRGB to linear
    bool decodeColors = true; // palette colours decoded from sRGB to linear
};

struct GltfStats {
    int meshes = 0;
    int triangles = 0;
    int materials = 0;
    int lights = 0;
    int clampedColors = 0; // vertex colours limited to 0..1 (the stored light keeps them whole)
};

// Node i of the scene is sector i, named "sector i", with the sector's index and layer in its
// extras; light nodes follow the sectors.
tinygltf::Model BuildGltfModel(const ExportScene& scene, const GltfBuildOptions& options,
                               GltfStats* stats);
