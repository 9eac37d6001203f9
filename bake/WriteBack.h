#pragma once
// Stores baked light in the host: every lit vertex's light through the surface numbering the
// host knows, then every in-scope sector's light value as the mean of its vertex intensities.

#include "host/HostBakeMonitor.h"
#include "host/HostEditor.h"
#include "scene/SceneRecords.h"

#include <cstdint>
#include <vector>

// The read-back arrays of one bake, mapped by the caller.
struct WriteBackInputs {
    const float4* aVertexAccumulation;
    const SVertex* aVertices;
    const SSector* aSectors;
    const SSurface* aSurfaces;
    const std::uint32_t* aSectorMasks;
    const std::uint32_t* aLayerMasks;
    std::int32_t nTotalSectors;
    std::int32_t nTotalLayers;
    std::int32_t nTotalVertices; // vertices actually gathered
    std::uint32_t nBakeFlags;
};

void WriteBakedLight(IHostEditor& host, const WriteBackInputs& in);

// The light of every vertex that WriteBakedLight stores, as it stores it, in vertex order.
void CollectBakedLight(const WriteBackInputs& in, std::vector<HostVertexLight>& out);
