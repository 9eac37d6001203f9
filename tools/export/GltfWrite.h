#pragma once
// Writes a glTF model to disk, whole or not at all.

#include <filesystem>
#include <string>
#include <tiny_gltf.h>

enum class GltfFileKind {
    Binary,       // .glb: the JSON and the buffer in one file
    Json,         // .gltf with the buffer in a .bin file beside it
    JsonEmbedded, // .gltf with the buffer inside as a data URI
};

// The buffer file of a .gltf written with its buffer beside it: the same name with ".bin", any
// character other than letters, digits, '.', '-' and '_' replaced by '_' so that the name is
// also a plain URI.
std::filesystem::path GltfBufferFileFor(const std::filesystem::path& out);

// Everything is written to temporary files beside the target first and renamed into place once
// complete (a .gltf and its buffer are read back before that); a failure leaves no partial
// file. The model's buffer URI is set for GltfFileKind::Json. False, with `error` set when
// given, when the output cannot be written.
bool WriteGltf(tinygltf::Model& model, const std::filesystem::path& out, GltfFileKind kind,
               std::string* error);
