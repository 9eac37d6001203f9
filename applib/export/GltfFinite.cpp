/*
 * Searches a built model for numbers that a single-precision float cannot hold, going through mesh
 * attributes, then lights, then nodes, and stops at the first one. Values kept as doubles are
 * tested for range as well as finiteness, while buffer data, already floats, is tested for
 * finiteness alone. The answer is a label made from the item's name, or an empty string.
 */
#include "applib/export/GltfFinite.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// The range test is needed beside isfinite: 1e39 is a finite double but has no finite float.
bool Fits(double value) {
    return std::isfinite(value) && std::fabs(value) <= static_cast<double>(FLT_MAX);
}

bool AllFit(const std::vector<double>& values) {
    for (const double value : values) {
        if (!Fits(value)) {
            return false;
        }
    }
    return true;
}

// The float data of one accessor, read through its view's stride.
bool AccessorFits(const tinygltf::Model& model, const tinygltf::Accessor& accessor) {
    if (!AllFit(accessor.minValues) || !AllFit(accessor.maxValues)) {
        return false;
    }
    // Only float data can hold an infinity or a NaN, so integer accessors pass, as do those with
    // no view to read from.
    if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || accessor.bufferView < 0 ||
        accessor.bufferView >= static_cast<int>(model.bufferViews.size())) {
        return true;
    }
    const tinygltf::BufferView& view =
        model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size())) {
        return true;
    }
    const std::vector<unsigned char>& data =
        model.buffers[static_cast<std::size_t>(view.buffer)].data;
    const int components =
        tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor.type));
    if (components <= 0) {
        return true;
    }
    const std::size_t element = static_cast<std::size_t>(components) * sizeof(float);
    // In glTF a stride of 0 means tightly packed elements, so the element size stands in for it.
    const std::size_t stride = view.byteStride != 0 ? view.byteStride : element;
    const std::size_t start = view.byteOffset + accessor.byteOffset;
    for (std::size_t i = 0; i < accessor.count; ++i) {
        for (int c = 0; c < components; ++c) {
            // With a view at 120, an accessor offset of 24 and a stride of 12, component 1 of
            // element 2 lies at 120 + 24 + 24 + 4 = 172.
            const std::size_t at = start + i * stride + static_cast<std::size_t>(c) * sizeof(float);
            if (at + sizeof(float) > data.size()) {
                return true;
            }
            float value = 0.0f;
            // Copied rather than read through a cast pointer, since the bytes need not be aligned
            // for a float.
            std::memcpy(&value, data.data() + at, sizeof value);
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::string FindNumberBeyondSinglePrecision(const tinygltf::Model& model) {
    for (const tinygltf::Mesh& mesh : model.meshes) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            // The attribute map is ordered by name, so a primitive with both a bad NORMAL and a
            // bad POSITION is reported for NORMAL.
            for (const auto& [name, index] : primitive.attributes) {
                if (index >= 0 && index < static_cast<int>(model.accessors.size()) &&
                    !AccessorFits(model, model.accessors[static_cast<std::size_t>(index)])) {
                    return mesh.name + ": " + name;
                }
            }
        }
    }
    for (const tinygltf::Light& light : model.lights) {
        if (!AllFit(light.color)) {
            return light.name + ": colour";
        }
        if (!Fits(light.intensity)) {
            return light.name + ": intensity";
        }
        if (!Fits(light.range)) {
            return light.name + ": range";
        }
    }
    for (const tinygltf::Node& node : model.nodes) {
        // A bad rotation or scale is reported under the same "position" label.
        if (!AllFit(node.translation) || !AllFit(node.rotation) || !AllFit(node.scale)) {
            return node.name + ": position";
        }
    }
    return {};
}
