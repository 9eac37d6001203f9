/*
 * Gathers vertex and index data into one byte stream per kind, then joins the streams into a
 * single glTF buffer. Each Add call appends its array to a stream and records an accessor with its
 * offset inside that stream. MoveInto comes last: only then are the stream sizes final, so only
 * then can views be laid out and accessors tied to them.
 */
#include "applib/export/GltfBuffers.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kArrayBuffer = TINYGLTF_TARGET_ARRAY_BUFFER;
constexpr int kElementArrayBuffer = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;
// Index 65535 restarts a strip in some APIs, so glTF keeps it out of 16-bit index data.
constexpr std::size_t kMax16BitVertices = 65535;

} // namespace

int GltfBufferBuilder::AddVec3(GltfAttribute kind, const std::vector<float3>& values) {
    const Stream stream = kind == GltfAttribute::Position ? kPositions
                          : kind == GltfAttribute::Normal ? kNormals
                                                          : kColors;
    // The size before appending is where this array will start, so it must be read before Append.
    const std::size_t offset = streams_[stream].size();
    Append(stream, values.data(), values.size() * sizeof(float3));
    const int index = AddAccessor(stream, offset, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                  values.size());
    // front() needs an element, so an empty array gets no bounds. For (1, 5, 0) and (3, 2, -1) the
    // bounds are (1, 2, -1) and (3, 5, 0).
    if (kind == GltfAttribute::Position && !values.empty()) {
        float3 lo = values.front();
        float3 hi = values.front();
        for (const float3& v : values) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        accessors_.back().minValues = {lo.x, lo.y, lo.z};
        accessors_.back().maxValues = {hi.x, hi.y, hi.z};
    }
    return index;
}

int GltfBufferBuilder::AddVec4(const std::vector<float4>& values) {
    const std::size_t offset = streams_[kStoredLight].size();
    Append(kStoredLight, values.data(), values.size() * sizeof(float4));
    return AddAccessor(kStoredLight, offset, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4,
                       values.size());
}

int GltfBufferBuilder::AddIndices(const std::vector<std::uint32_t>& indices,
                                  std::size_t vertexCount) {
    // With 65535 vertices the highest index is 65534, which fits in 16 bits beside the reserved
    // value; 65536 vertices would need index 65535 and so take the 32-bit stream.
    if (vertexCount > kMax16BitVertices) {
        const std::size_t offset = streams_[kIndices32].size();
        Append(kIndices32, indices.data(), indices.size() * sizeof(std::uint32_t));
        return AddAccessor(kIndices32, offset, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                           TINYGLTF_TYPE_SCALAR, indices.size());
    }
    // Narrowing loses nothing as long as every index is below vertexCount, which the caller must
    // ensure.
    std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
    const std::size_t offset = streams_[kIndices16].size();
    Append(kIndices16, narrow.data(), narrow.size() * sizeof(std::uint16_t));
    return AddAccessor(kIndices16, offset, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                       TINYGLTF_TYPE_SCALAR, indices.size());
}

// The view index is not known yet, so the stream is remembered in accessorStreams_ at the same
// position as the accessor. The two vectors must grow together.
int GltfBufferBuilder::AddAccessor(Stream stream, std::size_t byteOffset, int componentType,
                                   int type, std::size_t count) {
    tinygltf::Accessor accessor;
    accessor.byteOffset = byteOffset;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    accessors_.push_back(std::move(accessor));
    accessorStreams_.push_back(stream);
    return static_cast<int>(accessors_.size() - 1);
}

void GltfBufferBuilder::Append(Stream stream, const void* data, std::size_t bytes) {
    std::vector<unsigned char>& out = streams_[stream];
    const std::size_t at = out.size();
    out.resize(at + bytes);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (bytes > 0) {
        std::memcpy(out.data() + at, data, bytes);
    }
}

// Accessor offsets count from the start of their view, so joining the streams leaves them
// unchanged; only the view index has to be filled in.
void GltfBufferBuilder::MoveInto(tinygltf::Model& model) {
    std::size_t total = 0;
    for (const auto& stream : streams_) {
        total += stream.size();
    }
    std::array<int, kStreamCount> views{};
    tinygltf::Buffer buffer;
    buffer.data.reserve(total);
    const int bufferIndex = static_cast<int>(model.buffers.size());
    // Four-byte data first, the 16-bit indices last, so every view starts aligned for its
    // components.
    for (int s = 0; s < kStreamCount; ++s) {
        std::vector<unsigned char>& stream = streams_[static_cast<std::size_t>(s)];
        // An empty stream gets no view. The -1 keeps its slot, and an accessor over an empty array
        // ends up with no view.
        views[static_cast<std::size_t>(s)] = -1;
        if (stream.empty()) {
            continue;
        }
        tinygltf::BufferView view;
        view.buffer = bufferIndex;
        // The bytes copied so far are where this view begins: after 10 positions of 12 bytes, the
        // normals start at 120.
        view.byteOffset = buffer.data.size();
        view.byteLength = stream.size();
        const bool indices = s == kIndices32 || s == kIndices16;
        view.target = indices ? kElementArrayBuffer : kArrayBuffer;
        // Many accessors share one view: vertex data must then say how far apart elements are.
        view.byteStride = indices ? 0 : s == kStoredLight ? sizeof(float4) : sizeof(float3);
        views[static_cast<std::size_t>(s)] = static_cast<int>(model.bufferViews.size());
        model.bufferViews.push_back(std::move(view));
        buffer.data.insert(buffer.data.end(), stream.begin(), stream.end());
        // Swapping with a temporary frees the stream's memory as soon as it is copied; clear()
        // would keep the capacity, and large levels would hold the data twice for longer.
        std::vector<unsigned char>().swap(stream);
    }
    // Views exist only for non-empty streams, so when the buffer is left out no view refers to
    // bufferIndex.
    if (!buffer.data.empty()) {
        model.buffers.push_back(std::move(buffer));
    }
    for (std::size_t a = 0; a < accessors_.size(); ++a) {
        accessors_[a].bufferView = views[accessorStreams_[a]];
        model.accessors.push_back(std::move(accessors_[a]));
    }
    accessors_.clear();
    accessorStreams_.clear();
}
