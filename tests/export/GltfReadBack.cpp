/*
 * Loads a .glb or text glTF file and flattens the primitives of its meshes into single triangles,
 * each traced back to the level surface it came from. ReadGltfFile picks the loader and passes
 * each primitive to ReadPrimitive, which fetches attributes and indices through the accessor
 * helpers and takes sector, surface and fan corners from the extras. A failed load or unusable
 * extras come back as text in the error field, while a missing required attribute or an index out
 * of range throws from at().
 */
#include "tests/export/GltfReadBack.h"

#include <cstring>

namespace {

// Goes from accessor to buffer view to buffer and adds both byte offsets: a view at 96 and an
// accessor at 12 give byte 108. The pointer is into the model's own storage, so it holds only
// while the model lives unchanged.
const unsigned char* AccessorData(const tinygltf::Model& model, const tinygltf::Accessor& a) {
    const tinygltf::BufferView& view = model.bufferViews.at(static_cast<std::size_t>(a.bufferView));
    const tinygltf::Buffer& buffer = model.buffers.at(static_cast<std::size_t>(view.buffer));
    return buffer.data.data() + view.byteOffset + a.byteOffset;
}

// Copies the whole accessor in one block, so T must match the element byte for byte and the
// elements must lie back to back; the view's stride is not consulted.
template <class T>
std::vector<T> ReadElements(const tinygltf::Model& model, int index) {
    const tinygltf::Accessor& a = model.accessors.at(static_cast<std::size_t>(index));
    std::vector<T> out(a.count);
    // An empty accessor may have no buffer view, and its index of -1 would then make at() throw.
    if (a.count > 0) {
        std::memcpy(out.data(), AccessorData(model, a), a.count * sizeof(T));
    }
    return out;
}

std::vector<float4> ReadVec4(const tinygltf::Model& model, int index) {
    return ReadElements<float4>(model, index);
}

std::vector<std::uint32_t> ReadIndices(const tinygltf::Model& model, int index) {
    const tinygltf::Accessor& a = model.accessors.at(static_cast<std::size_t>(index));
    const unsigned char* data = AccessorData(model, a);
    std::vector<std::uint32_t> out(a.count);
    for (std::size_t i = 0; i < a.count; ++i) {
        // Short indices are widened to 32 bits; every other component type is read as four bytes.
        // Copying with memcpy avoids any demand on the data's alignment.
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            std::uint16_t v = 0;
            std::memcpy(&v, data + i * 2, 2);
            out[i] = v;
        } else {
            std::memcpy(&out[i], data + i * 4, 4);
        }
    }
    return out;
}

int IntAt(const tinygltf::Value& array, std::size_t i) {
    return array.Get(static_cast<int>(i)).GetNumberAsInt();
}

// Appends the triangles of one primitive; false when its extras do not cover them.
bool ReadPrimitive(const tinygltf::Model& model, const tinygltf::Primitive& primitive,
                   std::vector<ReadTriangle>& out) {
    const std::vector<float3> positions = ReadVec3(model, primitive.attributes.at("POSITION"));
    const std::vector<float3> normals = ReadVec3(model, primitive.attributes.at("NORMAL"));
    std::vector<float3> colors;
    const auto color = primitive.attributes.find("COLOR_0");
    if (color != primitive.attributes.end()) {
        colors = ReadVec3(model, color->second);
    }
    const std::vector<float4> stored = ReadVec4(model, primitive.attributes.at("_BAKED_LIGHT"));
    const std::vector<std::uint32_t> indices = ReadIndices(model, primitive.indices);
    const tinygltf::Value& extras = primitive.extras;
    const tinygltf::Value& surfaces = extras.Get("surfaces");
    const tinygltf::Value& first = extras.Get("firstTriangles");
    if (!extras.Has("sector") || !surfaces.IsArray() || !first.IsArray() ||
        surfaces.ArrayLen() != first.ArrayLen() || surfaces.ArrayLen() == 0) {
        return false;
    }
    const std::size_t triangleCount = indices.size() / 3;
    std::size_t slot = 0;
    for (std::size_t t = 0; t < triangleCount; ++t) {
        // Moves on to the last surface whose first triangle is not past t. With firstTriangles 0,
        // 2, 5, triangles 0 and 1 get slot 0, 2 to 4 get slot 1, and the rest slot 2. The slot
        // never steps back, so the list must ascend.
        while (slot + 1 < surfaces.ArrayLen() &&
               static_cast<std::size_t>(IntAt(first, slot + 1)) <= t) {
            ++slot;
        }
        ReadTriangle triangle;
        triangle.sector = extras.Get("sector").GetNumberAsInt();
        triangle.surface = IntAt(surfaces, slot);
        triangle.material = primitive.material;
        // Position within the surface's fan: triangle 3 of a surface that starts at triangle 2 is
        // fan 1, made from corners 0, 2 and 3.
        const int fan = static_cast<int>(t) - IntAt(first, slot);
        triangle.corners = {0, fan + 1, fan + 2};
        std::array<float3, 3> c{};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint32_t v = indices[t * 3 + k];
            triangle.positions[k] = positions.at(v);
            triangle.normals[k] = normals.at(v);
            triangle.stored[k] = stored.at(v);
            if (!colors.empty()) {
                c[k] = colors.at(v);
            }
        }
        // Left unset without COLOR_0, so that a missing colour cannot be mistaken for black.
        if (!colors.empty()) {
            triangle.colors = c;
        }
        out.push_back(triangle);
    }
    return true;
}

} // namespace

std::vector<float3> ReadVec3(const tinygltf::Model& model, int index) {
    return ReadElements<float3>(model, index);
}

ReadBack ReadGltfFile(const std::filesystem::path& file) {
    ReadBack back;
    tinygltf::TinyGLTF loader;
    std::string warning;
    const bool binary = file.extension() == ".glb";
    const bool loaded =
        binary ? loader.LoadBinaryFromFile(&back.model, &back.error, &warning, file.string())
               : loader.LoadASCIIFromFile(&back.model, &back.error, &warning, file.string());
    if (!loaded) {
        back.error = "cannot load: " + back.error;
        return back;
    }
    // Callers compare the error with an empty string, so nothing the loader put there may outlast
    // a successful load.
    back.error.clear();
    for (const tinygltf::Mesh& mesh : back.model.meshes) {
        for (const tinygltf::Primitive& primitive : mesh.primitives) {
            if (!ReadPrimitive(back.model, primitive, back.triangles)) {
                // Triangles gathered before this primitive stay in the result, so the error has to
                // be checked before they are used.
                back.error = "a primitive of " + mesh.name + " has no usable extras";
                return back;
            }
        }
    }
    return back;
}
