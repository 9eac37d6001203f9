#pragma once
// Builds the one binary buffer of a glTF model: attribute and index data appended per
// primitive, one buffer view per kind of data, one accessor per array. Non-empty arrays only.

#include "scene/GpuTypes.h"

#include <array>
#include <cstdint>
#include <tiny_gltf.h>
#include <vector>

enum class GltfAttribute { Position, Normal, Color };

class GltfBufferBuilder {
public:
    // Adds an accessor over three floats per element and returns its index. Positions carry
    // their bounds, which glTF requires of them.
    int AddVec3(GltfAttribute kind, const std::vector<float3>& values);
    // Adds an accessor over four floats per element (the stored light) and returns its index.
    int AddVec4(const std::vector<float4>& values);
    // Adds an accessor over triangle indices into `vertexCount` vertices: 16-bit while every
    // index fits below the 16-bit restart value, 32-bit otherwise.
    int AddIndices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount);

    // Moves the accessors, the buffer views and the buffer into a model that has none yet (no
    // buffer when nothing was added), so the indices returned above hold in the model. The
    // builder is empty afterwards.
    void MoveInto(tinygltf::Model& model);

private:
    enum Stream {
        kPositions,
        kNormals,
        kColors,
        kStoredLight,
        kIndices32,
        kIndices16,
        kStreamCount
    };

    int AddAccessor(Stream stream, std::size_t byteOffset, int componentType, int type,
                    std::size_t count);
    void Append(Stream stream, const void* data, std::size_t bytes);

    std::array<std::vector<unsigned char>, kStreamCount> streams_;
    std::vector<tinygltf::Accessor> accessors_;
    std::vector<Stream> accessorStreams_;
};
