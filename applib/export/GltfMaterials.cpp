/*
 * Collects glTF materials for export surfaces without duplicates. For looks a surface up by look,
 * material name and undecoded tint, and only on a miss names and builds a new entry; the index it
 * returns is the entry's place in the pending list. MoveInto appends that list to a model, so
 * indices already handed out are right only when the model held no materials before. It belongs
 * after the last call to For.
 */
#include "applib/export/GltfMaterials.h"

#include "applib/render/LevelRender.h"
#include "scene/SurfaceColors.h"

#include <algorithm>

namespace {

float3 Decoded(const float3& c) {
    return {SrgbToLinear(c.x), SrgbToLinear(c.y), SrgbToLinear(c.z)};
}

std::vector<double> Rgba(const float3& c, float alpha) {
    return {c.x, c.y, c.z, alpha};
}

bool IsBlack(const float3& c) {
    return c.x == 0.0f && c.y == 0.0f && c.z == 0.0f;
}

// The renderer's sky is a display colour: decoded, an unlit viewer shows the same.
float3 SkyColor() {
    return Decoded(
        {kRenderSkyRgb[0] / 255.0f, kRenderSkyRgb[1] / 255.0f, kRenderSkyRgb[2] / 255.0f});
}

std::string BaseName(const ExportSurface& surface) {
    if (surface.look == SurfaceLook::Sky) {
        return "sky";
    }
    // Surfaces without a material still get a readable label, so the glTF material is never
    // nameless.
    std::string name = surface.material.empty() ? std::string("no material") : surface.material;
    if (surface.look == SurfaceLook::Translucent) {
        name += " (translucent)";
    }
    return name;
}

} // namespace

int GltfMaterials::For(const ExportSurface& surface) {
    const bool sky = surface.look == SurfaceLook::Sky;
    // The key holds the tint as given, compared exactly, so two surfaces share a material only
    // when look, name and all six channels agree.
    const SurfaceTint& t = surface.tint;
    // Every sky surface looks the same, whatever its material.
    const Key key = sky ? Key{static_cast<int>(SurfaceLook::Sky), {}, 0, 0, 0, 0, 0, 0}
                        : Key{static_cast<int>(surface.look),
                              surface.material,
                              t.albedo.x,
                              t.albedo.y,
                              t.albedo.z,
                              t.selfLit.x,
                              t.selfLit.y,
                              t.selfLit.z};
    const auto found = indices_.find(key);
    if (found != indices_.end()) {
        return found->second;
    }
    // The size before the push is the new entry's index, so it must be read first.
    const int index = static_cast<int>(materials_.size());
    materials_.push_back(Make(surface, UniqueName(BaseName(surface))));
    indices_.emplace(key, index);
    return index;
}

tinygltf::Material GltfMaterials::Make(const ExportSurface& surface,
                                       const std::string& name) const {
    tinygltf::Material material;
    material.name = name;
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = 1.0;
    // An empty object is enough: the extension has no properties, and its presence alone marks the
    // material as unlit.
    material.extensions[kUnlitExtension] = tinygltf::Value(tinygltf::Value::Object());
    if (surface.look == SurfaceLook::Sky) {
        material.pbrMetallicRoughness.baseColorFactor = Rgba(SkyColor(), 1.0f);
        // Sky leaves before the tint is read, so neither the surface's colours nor decode_ affect
        // it.
        return material;
    }
    const float3 albedo = decode_ ? Decoded(surface.tint.albedo) : surface.tint.albedo;
    const float3 selfLit = decode_ ? Decoded(surface.tint.selfLit) : surface.tint.selfLit;
    const bool translucent = surface.look == SurfaceLook::Translucent;
    material.pbrMetallicRoughness.baseColorFactor =
        Rgba(albedo, translucent ? kRenderTranslucentAlpha : 1.0f);
    // glTF's default alpha mode is OPAQUE, which ignores alpha; without BLEND the alpha set above
    // would have no effect.
    if (translucent) {
        material.alphaMode = "BLEND";
    }
    // Unlit viewers ignore it; lit ones show what the renderer adds as the self-lit colour.
    if (!IsBlack(selfLit)) {
        material.emissiveFactor = {selfLit.x, selfLit.y, selfLit.z};
    }
    return material;
}

// Surfaces with one base name but different tints need telling apart: the first keeps "stone.mat",
// the second becomes "stone.mat #2", the third "stone.mat #3".
std::string GltfMaterials::UniqueName(std::string name) {
    const int uses = ++nameUses_[name];
    return uses == 1 ? name : name + " #" + std::to_string(uses);
}

void GltfMaterials::MoveInto(tinygltf::Model& model) {
    // glTF wants an extension listed once, and only when something uses it, so an empty list adds
    // nothing.
    if (!materials_.empty() && std::find(model.extensionsUsed.begin(), model.extensionsUsed.end(),
                                         kUnlitExtension) == model.extensionsUsed.end()) {
        model.extensionsUsed.push_back(kUnlitExtension);
    }
    for (tinygltf::Material& material : materials_) {
        model.materials.push_back(std::move(material));
    }
    materials_.clear();
    indices_.clear();
}
