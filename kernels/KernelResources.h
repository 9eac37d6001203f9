#pragma once
// What a kernel sees: typed views of the bound arrays with their element counts, and the bake
// parameters. Empty slots are null with count 0.
//
// Indices that come from the dispatch or from g_levelInfo (vertex, light, sun and sky indices)
// are checked against the counts, as a GPU would: reads past the end see nothing, writes past the
// end are dropped. Indices read from the records themselves (sector, surface, vertex and
// neighbour links) are trusted, and checked only in debug builds.

#include "scene/GpuTypes.h"
#include "scene/SceneRecords.h"

#include <cstdint>

struct LightGrid;
struct WalkGeometry;

struct LightingResources {
    const std::uint32_t* aSectorMasks; // t0
    std::uint32_t nSectorMaskWords;
    const std::uint32_t* aLayerMasks; // t1
    std::uint32_t nLayerMaskWords;
    const SSector* aSectors; // t2
    std::uint32_t nSectors;
    const SSurface* aSurfaces; // t3
    std::uint32_t nSurfaces;
    const SVertex* aVertices; // t4
    std::uint32_t nVertices;
    const SLight* aLights; // t5
    std::uint32_t nLights;
    const int4* aVertexNormals; // t6
    std::uint32_t nVertexNormals;
    const float4* aVertexColors; // t7: light of the previous bounce
    std::uint32_t nVertexColors;
    float4* aVertexColorsWrite; // u0: light of this bounce
    std::uint32_t nVertexColorsWrite;
    float4* aVertexAccumulation; // u1
    std::uint32_t nVertexAccumulation;
    const SLevelInfo* g_levelInfo; // b0; never null
    // Optional: the walk's records derived from t2..t4 (see WalkGeometry.h); faster, same bits.
    const WalkGeometry* walk = nullptr;
    // Optional: which lights may reach each part of the level (see LightGrid.h); same bits.
    const LightGrid* lightGrid = nullptr;
    // Walk each ray alone and interpolate the light at each hit alone, even where the kernels
    // would take many rays together (to compare the two ways' speed); same bits.
    bool singleRayWalk = false;
};

// The vertex normals kernel has its own layout.
struct NormalsResources {
    const SSurface* aSurfaces; // t3
    std::uint32_t nSurfaces;
    const SVertex* aVertices; // t4; its count bounds the threads
    std::uint32_t nVertices;
    const std::uint32_t* aNormalNeighborOffsets; // t5
    std::uint32_t nNormalNeighborOffsets;
    const std::uint32_t* aNormalNeighborIndices; // t6
    std::uint32_t nNormalNeighborIndices;
    int4* aNormalsWrite; // u0
    std::uint32_t nNormalsWrite;
    const SLevelInfo* g_levelInfo; // b0; never null
};
