#pragma once
// Exports a host's vertex-lit level as glTF 2.0: one mesh per sector, every exported surface
// triangulated with its stored light as the vertex colour and its colour as the material's
// base colour, in glTF axes and metres, optionally with the lights.

#include "applib/export/GltfModel.h"
#include "applib/export/GltfWrite.h"
#include "host/HostEditor.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct ExportOptions {
    double unitsPerMetre = 1.0; // level units per metre; finite and above 0
    bool smoothNormals = false; // the bake's smoothed vertex normals instead of surface normals
    bool lightAsStored = false; // COLOR_0 as the level holds it, not decoded to linear
    bool lights = false;        // KHR_lights_punctual lights
    bool embedBuffer = false;   // a .gltf carries its buffer inside instead of beside it
};

struct ExportResult {
    bool ok = false;
    std::string error;                 // when not ok
    std::vector<std::string> notes;    // how the light and colours were read
    std::vector<std::string> warnings; // things a user should know about the output
    int sectors = 0;
    GltfStats stats; // what the file holds
};

// The file kind a path asks for by its extension (.glb, .gltf, in any case), or nullopt.
std::optional<GltfFileKind> GltfFileKindFor(const std::filesystem::path& out, bool embedBuffer);

// A scale every level coordinate can be divided by in single precision: finite, at least the
// smallest normal float and at most the largest.
bool IsUsableScale(double unitsPerMetre);

// Empty when the options can be used; otherwise what is wrong with them.
std::string CheckExportOptions(const ExportOptions& options, const std::filesystem::path& out);

// `inputs` are the files the command read (the level): the output, and a .gltf's buffer, may be
// none of them. A level whose numbers leave single precision at the scale is refused.
ExportResult ExportLevel(IHostEditor& host, const ExportOptions& options,
                         const std::filesystem::path& out,
                         std::span<const std::filesystem::path> inputs = {});
