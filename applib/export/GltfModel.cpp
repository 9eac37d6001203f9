/*
 * Assembles the whole glTF model in memory. Each sector gives a node and, if it has surfaces, a
 * mesh, while materials and vertex data gather in two builders shared by all sectors. The lights
 * follow, and then both builders move their contents into the model. The single scene lists the
 * nodes in that order.
 */
#include "applib/export/GltfModel.h"

#include "applib/export/GltfBuffers.h"
#include "applib/export/GltfLights.h"
#include "applib/export/GltfMaterials.h"
#include "applib/export/GltfMesh.h"

namespace {

tinygltf::Node SectorNode(const ExportSector& sector) {
    tinygltf::Node node;
    node.name = "sector " + std::to_string(sector.index);
    tinygltf::Value::Object extras;
    extras["sector"] = tinygltf::Value(sector.index);
    extras["layer"] = tinygltf::Value(sector.layer);
    node.extras = tinygltf::Value(std::move(extras));
    return node;
}

tinygltf::Value AssetExtras(const GltfBuildOptions& options) {
    tinygltf::Value::Object extras;
    extras["unitsPerMetre"] = tinygltf::Value(options.unitsPerMetre);
    // Tells a reader of the file whether COLOR_0 was decoded, which the numbers alone don't show.
    extras["vertexLight"] =
        tinygltf::Value(std::string(options.decodeLight ? "linear" : "as stored"));
    return tinygltf::Value(std::move(extras));
}

} // namespace

tinygltf::Model BuildGltfModel(const ExportScene& scene, const GltfBuildOptions& options,
                               GltfStats* stats) {
    GltfStats counts;
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "veltrane export";
    model.asset.extras = AssetExtras(options);

    GltfMaterials materials(options.decodeColors);
    GltfBufferBuilder buffers;
    tinygltf::Scene level;
    level.name = "level";
    for (const ExportSector& sector : scene.sectors) {
        tinygltf::Node node = SectorNode(sector);
        // A sector without a mesh still gets its node; skipping it would shift later nodes away
        // from their sector numbers.
        if (std::optional<tinygltf::Mesh> mesh =
                BuildSectorMesh(sector, options, materials, buffers, counts)) {
            // The index is the list's size before the push.
            node.mesh = static_cast<int>(model.meshes.size());
            model.meshes.push_back(std::move(*mesh));
        }
        level.nodes.push_back(static_cast<int>(model.nodes.size()));
        model.nodes.push_back(std::move(node));
    }
    for (const int node : AddGltfLights(scene.lights, options, model)) {
        level.nodes.push_back(node);
    }
    counts.lights = static_cast<int>(model.lights.size());
    // The primitives already carry indices from For, so this must come after the last sector and
    // fill the model's list from 0.
    materials.MoveInto(model);
    counts.materials = static_cast<int>(model.materials.size());
    buffers.MoveInto(model);
    model.scenes.push_back(std::move(level));
    model.defaultScene = 0;
    // Counting went into a local, so callers who want no stats may pass null.
    if (stats != nullptr) {
        *stats = counts;
    }
    return model;
}
