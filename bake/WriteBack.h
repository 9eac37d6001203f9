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

// A sector's light value as the write-back stores it: the mean of its corners' intensities,
// added corner by corner in surface order in single precision; 0 for a sector without corners.
// `intensity(surface, corner)` gives each corner's; `afterSurface(surface)` runs after each
// surface's corners. The check before the write-back predicts the value with it, to the bit.
template <class Intensity, class AfterSurface>
float SectorMeanLight(IHostEditor& host, int sector, Intensity&& intensity,
                      AfterSurface&& afterSurface) {
    float sum = 0.0f;
    float count = 0.0f;
    const int surfaces = host.GetLevel()->GetSurfaceCount(sector);
    for (int j = 0; j < surfaces; ++j) {
        const int corners = host.GetLevel()->GetSurfaceVertexCount(sector, j);
        for (int k = 0; k < corners; ++k) {
            sum += intensity(j, k);
            count += 1.0f;
        }
        afterSurface(j);
    }
    const float reciprocal = count < 0.00001f ? 0.0f : 1.0f / count;
    return sum * reciprocal;
}
