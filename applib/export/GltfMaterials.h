#pragma once
// The glTF materials of an export: one per level material, look and colour, unlit so that a
// viewer shows the vertex colour (the baked light) times the base colour and nothing else, with
// a lit fallback (rough, not metallic) for viewers without unlit materials. Sky surfaces share
// one material of their own in the renderer's sky colour.

#include "applib/export/ExportScene.h"

#include <map>
#include <string>
#include <tiny_gltf.h>
#include <tuple>
#include <vector>

inline constexpr char kUnlitExtension[] = "KHR_materials_unlit";

class GltfMaterials {
public:
    // With decodeColors the palette colours are decoded from sRGB to linear, as a bake with
    // gamma correction reads them; otherwise they are taken as linear already.
    explicit GltfMaterials(bool decodeColors) : decode_(decodeColors) {}

    // The index of the surface's material, added on first use.
    int For(const ExportSurface& surface);

    // Appends the materials to the model and names the unlit extension as used.
    void MoveInto(tinygltf::Model& model);

private:
    using Key = std::tuple<int, std::string, float, float, float, float, float, float>;

    tinygltf::Material Make(const ExportSurface& surface, const std::string& name) const;
    std::string UniqueName(std::string name);

    bool decode_;
    std::map<Key, int> indices_;
    std::map<std::string, int> nameUses_;
    std::vector<tinygltf::Material> materials_;
};
