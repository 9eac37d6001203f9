#pragma once
// Reads an exported glTF file back with the library's loader and lays its triangles out one by
// one, each with the sector and surface its primitive's extras name for it and the corners of
// that surface it was made from.

#include "scene/GpuTypes.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <tiny_gltf.h>
#include <vector>

struct ReadTriangle {
    int sector = -1;
    int surface = -1;
    int material = -1;
    std::array<int, 3> corners{}; // the surface's corners as a fan from its corner 0
    std::array<float3, 3> positions{};
    std::array<float3, 3> normals{};
    std::optional<std::array<float3, 3>> colors; // COLOR_0, when the primitive has it
    std::array<float4, 3> stored{};              // _BAKED_LIGHT
};

struct ReadBack {
    tinygltf::Model model;
    std::vector<ReadTriangle> triangles;
    std::string error; // empty when the file was read and understood
};

ReadBack ReadGltfFile(const std::filesystem::path& file);

// Three floats per element of a float VEC3 accessor.
std::vector<float3> ReadVec3(const tinygltf::Model& model, int accessor);
