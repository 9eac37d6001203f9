#pragma once
// What a kernel sees: typed views of the bound arrays, each with its element count, and the bake
// parameters. Empty slots are empty arrays.
//
// Indices that come from the dispatch or from g_levelInfo (vertex, light, sun and sky indices)
// are checked against the counts, as a GPU would: reads past the end see nothing, writes past the
// end are dropped. Indices read from the records themselves (sector, surface, vertex and
// neighbour links) are trusted, and checked only in debug and sanitizer builds (KernelArray.h).

#include "kernels/KernelArray.h"
#include "scene/GpuTypes.h"
#include "scene/SceneRecords.h"

#include <cstdint>

struct LightGrid;
struct WalkGeometry;

struct LightingResources {
    KernelArray<const std::uint32_t> aSectorMasks; // t0
    KernelArray<const std::uint32_t> aLayerMasks;  // t1
    KernelArray<const SSector> aSectors;           // t2
    KernelArray<const SSurface> aSurfaces;         // t3
    KernelArray<const SVertex> aVertices;          // t4
    KernelArray<const SLight> aLights;             // t5
    KernelArray<const int4> aVertexNormals;        // t6
    KernelArray<const float4> aVertexColors;       // t7: light of the previous bounce
    KernelArray<float4> aVertexColorsWrite;        // u0: light of this bounce
    KernelArray<float4> aVertexAccumulation;       // u1
    const SLevelInfo* g_levelInfo;                 // b0; never null
    // Optional: the walk's records derived from t2..t4 (see WalkGeometry.h); faster, same bits.
    const WalkGeometry* walk = nullptr;
    // Optional: which lights may reach each part of the level (see LightGrid.h); same bits.
    const LightGrid* lightGrid = nullptr;
    // Walk each ray alone and interpolate the light at each hit alone, even where the kernels
    // would take many rays together (to compare the two ways' speed); same bits.
    bool singleRayWalk = false;
    // t7 as 32-bit words: the vertices the point light kernel lights, one per group (all of them,
    // group g vertex g, when empty).
    KernelArray<const std::uint32_t> aVertexList{};
};

// The vertex normals kernel has its own layout.
struct NormalsResources {
    KernelArray<const SSurface> aSurfaces;                   // t3
    KernelArray<const SVertex> aVertices;                    // t4; its count bounds the threads
    KernelArray<const std::uint32_t> aNormalNeighborOffsets; // t5
    KernelArray<const std::uint32_t> aNormalNeighborIndices; // t6
    KernelArray<int4> aNormalsWrite;                         // u0
    const SLevelInfo* g_levelInfo;                           // b0; never null
};
