#pragma once
// Writes a glTF model to disk, whole or not at all, through the one atomic writer.

#include <filesystem>
#include <span>
#include <string>
#include <tiny_gltf.h>

enum class GltfFileKind {
    Binary,       // .glb: the JSON and the buffer in one file
    Json,         // .gltf with the buffer in a .bin file beside it
    JsonEmbedded, // .gltf with the buffer inside as a data URI
};

// The buffer file of a .gltf written with its buffer beside it: the .gltf's name without its
// extension, then the first 16 hex digits of a hash of the buffer's bytes, then ".bin". The
// name is never cleaned (two .gltf names never share a buffer name), and a new buffer never
// replaces the one an older .gltf beside it still names.
std::filesystem::path GltfBufferFileFor(const std::filesystem::path& out,
                                        std::span<const unsigned char> buffer);

// The name as a relative URI: every byte other than letters, digits, '-', '.', '_' and '~'
// percent-encoded.
std::string PercentEncodeUri(const std::string& name);

// Checked and written as the atomic writer does; `inputs` are the files the command read,
// which no output may be. For GltfFileKind::Json the buffer is written first and the .gltf
// renamed over the old one last, so a reader sees the old pair or the new pair; the buffer the
// old .gltf named is removed afterwards when it was one of ours. False, with `error` set when
// given, when the output cannot be written.
bool WriteGltf(tinygltf::Model& model, const std::filesystem::path& out, GltfFileKind kind,
               std::string* error, std::span<const std::filesystem::path> inputs = {});
