#pragma once
// Copies the open level out of the host into the kernel records. The whole level is always
// gathered; the bake's scope only decides the sector and layer bits. The functions write into
// memory the caller provides (mapped device buffers), never beyond the counts of the census.

#include "host/HostEditor.h"
#include "scene/NormalAdjacency.h"
#include "scene/ResourceCaches.h"
#include "scene/SceneRecords.h"

#include <cstdint>
#include <vector>

struct SceneCensus {
    std::int32_t nTotalSectors = 0;
    std::int32_t nTotalLayers = 0;
    std::int32_t nTotalLights = 0;
    std::int32_t nTotalSurfaces = 0; // over all sectors, whatever the scope
    std::int32_t nTotalVertices = 0;
    // False when the host claims more sectors, surfaces, vertices or lights than an array of the
    // device can hold (its size in bytes is a 32-bit number); the surface and vertex totals are
    // then left at 0.
    bool bFitsArrays = true;
};

SceneCensus TakeSceneCensus(IHostEditor& host);

// The number of sectors a bake queues: the selection count for the Selected scope, else all.
std::int32_t QueuedSectorCount(IHostEditor& host, std::uint32_t bakeFlags);

// ceil(sectorCount / 32) words with the bits of the bake's sectors set. Selected sectors outside
// 0..sectorCount-1 are ignored.
std::vector<std::uint32_t> BuildSectorScopeBits(IHostEditor& host, std::uint32_t bakeFlags,
                                                std::int32_t sectorCount);

// Writes ceil(layerCount / 32) words: every layer, or only the shown ones for the visible-layers
// scope.
void WriteLayerMask(IHostEditor& host, std::uint32_t bakeFlags, std::int32_t layerCount,
                    std::uint32_t* words);

struct SpecialLights {
    std::int32_t nSunLightIndex = -1;
    std::int32_t nSkyLightIndex = -1;
    std::int32_t nAnchorLightIndex = -1;
};

// Converts every host light into aLights[0..lightCount) and finds the sun, sky and anchor.
SpecialLights ConvertLights(IHostEditor& host, std::uint32_t bakeFlags, std::int32_t lightCount,
                            SLight* aLights);

struct GeometryArrays {
    SSector* aSectors;
    SSurface* aSurfaces;
    SVertex* aVertices;
    int4* aVertexNormals;
};

// What the geometry pass collects for the normal-smoothing neighbour lists.
struct AdjacencyInput {
    std::vector<AdjacencyVertex> vertices;
    std::vector<AdjoinPair> adjoinPairs;
};

struct GeometryResult {
    std::int32_t nVerticesWritten = 0; // below the census count when host reads failed
};

// Fills sectors, surfaces, vertices and flat fixed-point normals for the census's counts.
// A surface the host cannot read still takes its slot, as an invisible solid surface without
// vertices, so every sector's range stays whole; a vertex whose position cannot be read is left
// out of its surface. `adjacency` is filled when not null (normal smoothing on).
GeometryResult ConvertGeometry(IHostEditor& host, const SceneCensus& census,
                               std::uint32_t bakeFlags, CResourceCaches& caches,
                               const GeometryArrays& out, AdjacencyInput* adjacency);
