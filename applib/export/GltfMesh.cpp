/*
 * Turns a sector's surfaces into one glTF mesh. GroupByMaterial sorts them into groups by material
 * index, then BuildPrimitive joins each group's corners into shared vertex arrays, fans them into
 * triangles and hands the arrays to the buffer builder, whose returned values become the
 * primitive's attributes and indices. The material list, buffer builder and stats are shared
 * across sectors, so calls add to what earlier sectors left there.
 */
#include "applib/export/GltfMesh.h"

#include "applib/export/GltfAxes.h"
#include "scene/SurfaceColors.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The surfaces of one sector that share a material.
struct SurfaceGroup {
    // Index from GltfMaterials::For. The look is part of its key, so one sky flag holds for the
    // whole group.
    int material = -1;
    bool sky = false;
    // Points into the sector's own surface list, which must stay alive and unchanged while the
    // group is used.
    std::vector<const ExportSurface*> surfaces;
};

// Groups come in the order their material first appears in the sector, and surfaces keep their
// order within a group, so the output is repeatable.
std::vector<SurfaceGroup> GroupByMaterial(const ExportSector& sector, GltfMaterials& materials) {
    std::vector<SurfaceGroup> groups;
    for (const ExportSurface& surface : sector.surfaces) {
        const int material = materials.For(surface);
        // Looked up afresh for each surface, because a push_back may move the groups and leave an
        // older pointer dangling.
        SurfaceGroup* group = nullptr;
        for (SurfaceGroup& g : groups) {
            if (g.material == material) {
                group = &g;
            }
        }
        if (group == nullptr) {
            groups.push_back({material, surface.look == SurfaceLook::Sky, {}});
            group = &groups.back();
        }
        group->surfaces.push_back(&surface);
    }
    return groups;
}

// The vertex colour of a stored light: its colour, linear when asked, within 0..1 as glTF wants
// vertex colours; `clamped` counts the colours that lay outside.
float3 VertexColor(const float4& stored, bool decode, int& clamped) {
    const float light[4] = {stored.x, stored.y, stored.z, stored.w};
    float3 c = CornerLightColor(light);
    if (decode) {
        c = {SrgbToLinear(c.x), SrgbToLinear(c.y), SrgbToLinear(c.z)};
    }
    // Limited after decoding, so the count refers to the values actually exported.
    const float3 within = {std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f),
                           std::clamp(c.z, 0.0f, 1.0f)};
    // A corner counts once however many of its channels were limited.
    if (within.x != c.x || within.y != c.y || within.z != c.z) {
        ++clamped;
    }
    return within;
}

tinygltf::Value IntArray(const std::vector<int>& values) {
    tinygltf::Value::Array array;
    array.reserve(values.size());
    for (const int v : values) {
        array.emplace_back(v);
    }
    return tinygltf::Value(std::move(array));
}

tinygltf::Primitive BuildPrimitive(int sector, const SurfaceGroup& group,
                                   const GltfBuildOptions& options, GltfBufferBuilder& buffers,
                                   GltfStats& stats) {
    std::vector<float3> positions;
    std::vector<float3> normals;
    std::vector<float3> colors;
    std::vector<float4> stored;
    std::vector<std::uint32_t> indices;
    std::vector<int> surfaceIndices;
    std::vector<int> firstTriangles;
    for (const ExportSurface* surface : group.surfaces) {
        // Where this surface's corners start in the merged arrays; its fan indices are offset by
        // this. Corners are not shared between surfaces, since each has its own normal and light.
        const auto base = static_cast<std::uint32_t>(positions.size());
        surfaceIndices.push_back(surface->index);
        // Taken before this surface's triangles are added: a quad followed by a triangle gives
        // first triangles 0 and 2.
        firstTriangles.push_back(static_cast<int>(indices.size() / 3));
        // Normals and light are read with the same k, so both lists must be at least as long as
        // the positions.
        for (std::size_t k = 0; k < surface->positions.size(); ++k) {
            positions.push_back(ToGltfPoint(surface->positions[k], options.unitsPerMetre));
            normals.push_back(ToGltfAxes(surface->normals[k]));
            stored.push_back(surface->light[k]);
            if (!group.sky) {
                colors.push_back(
                    VertexColor(surface->light[k], options.decodeLight, stats.clampedColors));
            }
        }
        const auto count = static_cast<std::uint32_t>(surface->positions.size());
        // A fan around the first corner: a quad at base 4 gives 4, 5, 6 and 4, 6, 7. Writing k + 1
        // < count keeps the unsigned arithmetic from wrapping for an empty surface, and fewer than
        // three corners give no triangle.
        for (std::uint32_t k = 1; k + 1 < count; ++k) {
            indices.insert(indices.end(), {base, base + k, base + k + 1});
        }
    }
    stats.triangles += static_cast<int>(indices.size() / 3);

    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    primitive.material = group.material;
    primitive.attributes["POSITION"] = buffers.AddVec3(GltfAttribute::Position, positions);
    primitive.attributes["NORMAL"] = buffers.AddVec3(GltfAttribute::Normal, normals);
    // The sky is never lit: it shows its flat colour.
    if (!group.sky) {
        primitive.attributes["COLOR_0"] = buffers.AddVec3(GltfAttribute::Color, colors);
    }
    // The light exactly as the level holds it, for tools that want more than a display colour.
    primitive.attributes[kStoredLightAttribute] = buffers.AddVec4(stored);
    primitive.indices = buffers.AddIndices(indices, positions.size());
    // These lead from a triangle back to its level surface: with firstTriangles 0, 2, 5, triangle
    // 3 belongs to the second entry of surfaces.
    tinygltf::Value::Object extras;
    extras["sector"] = tinygltf::Value(sector);
    extras["surfaces"] = IntArray(surfaceIndices);
    extras["firstTriangles"] = IntArray(firstTriangles);
    primitive.extras = tinygltf::Value(std::move(extras));
    return primitive;
}

} // namespace

std::optional<tinygltf::Mesh> BuildSectorMesh(const ExportSector& sector,
                                              const GltfBuildOptions& options,
                                              GltfMaterials& materials, GltfBufferBuilder& buffers,
                                              GltfStats& stats) {
    // glTF requires a mesh to have at least one primitive, so an empty sector yields none instead
    // of an empty mesh.
    if (sector.surfaces.empty()) {
        return std::nullopt;
    }
    tinygltf::Mesh mesh;
    mesh.name = "sector " + std::to_string(sector.index);
    for (const SurfaceGroup& group : GroupByMaterial(sector, materials)) {
        mesh.primitives.push_back(BuildPrimitive(sector.index, group, options, buffers, stats));
    }
    ++stats.meshes;
    return mesh;
}
