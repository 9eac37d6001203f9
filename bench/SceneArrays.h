#pragma once
// The kernel records of a reference-host level, gathered as a bake gathers them (whole level in
// scope, flat normals), held in plain arrays for direct kernel calls.

#include "kernels/KernelResources.h"
#include "refhost/host/RefHost.h"

#include <cstdint>
#include <vector>

struct SceneArrays {
    std::vector<std::uint32_t> sectorMasks;
    std::vector<std::uint32_t> layerMasks;
    std::vector<SSector> sectors;
    std::vector<SSurface> surfaces;
    std::vector<SVertex> vertices;
    std::vector<SLight> lights;
    std::vector<int4> normals;
    std::vector<float4> colorsRead;  // light of the previous bounce
    std::vector<float4> colorsWrite; // light of this bounce
    std::vector<float4> accumulation;
    SLevelInfo info{};

    // Views for the kernels; valid while this object is neither moved nor resized.
    LightingResources Resources();
};

// Gathers every sector; `rays` sky/emissive and indirect rays per vertex.
SceneArrays GatherScene(RefHost& host, std::int32_t rays);
