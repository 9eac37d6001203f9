#pragma once
// Vertex normals smoothed the way the bake smooths them before it lights a vertex: the vertex's
// surface normal plus the surface normals of the coincident vertices of its own sector and of
// the sectors it adjoins, where those lie within the smoothing angle of its own, each counted in
// steps of 1/1024 truncated toward zero, the sum scaled to unit length.

#include "scene/GpuTypes.h"
#include "scene/NormalAdjacency.h"

#include <optional>
#include <vector>

struct SmoothingInput {
    std::vector<AdjacencyVertex> vertices; // every corner the bake sees, links at -1
    std::vector<float3> surfaceNormals;    // per vertex: its surface's normal
    std::vector<AdjoinPair> adjoins;       // one per adjoin leading into another sector
};

// One unit normal per vertex; nullopt when the neighbour lists cannot be built.
std::optional<std::vector<float3>> SmoothVertexNormals(SmoothingInput& input, float smoothCos);
