#pragma once
// One sector as a glTF mesh: a primitive per material, each surface a fan of triangles over its
// corners in the level's order, so front faces face into the sector.

#include "applib/export/ExportScene.h"
#include "applib/export/GltfBuffers.h"
#include "applib/export/GltfMaterials.h"
#include "applib/export/GltfModel.h"

#include <optional>
#include <tiny_gltf.h>

// The vertex attribute holding each corner's light as stored (intensity, red, green, blue),
// values above 1 included; COLOR_0 is the same light made linear and limited to 0..1.
inline constexpr char kStoredLightAttribute[] = "_BAKED_LIGHT";

// A primitive's extras name its sector and its surfaces in the order their triangles come:
// {"sector": s, "surfaces": [j...], "firstTriangles": [t...]}, the triangles of surfaces[i]
// starting at firstTriangles[i]. Nullopt for a sector that exports no surface.
std::optional<tinygltf::Mesh> BuildSectorMesh(const ExportSector& sector,
                                              const GltfBuildOptions& options,
                                              GltfMaterials& materials, GltfBufferBuilder& buffers,
                                              GltfStats& stats);
