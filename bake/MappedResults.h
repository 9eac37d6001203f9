#pragma once
// The six arrays that the write-back reads, mapped together for one scope: by the write-back at
// the end of a bake, and after each pass to show the light so far.

#include "bake/GpuBuffer.h"
#include "bake/WriteBack.h"
#include "scene/SceneGather.h"

struct MappedResults {
    ScopedMap accumulation;
    ScopedMap vertices;
    ScopedMap sectors;
    ScopedMap surfaces;
    ScopedMap layerMasks;
    ScopedMap sectorMasks;

    MappedResults(GpuBuffer& aVertexAccumulation, GpuBuffer& aVertices, GpuBuffer& aSectors,
                  GpuBuffer& aSurfaces, GpuBuffer& aLayerMasks, GpuBuffer& aSectorMasks)
        : accumulation(aVertexAccumulation, vc::MapType::Read),
          vertices(aVertices, vc::MapType::Read), sectors(aSectors, vc::MapType::Read),
          surfaces(aSurfaces, vc::MapType::Read), layerMasks(aLayerMasks, vc::MapType::Write),
          sectorMasks(aSectorMasks, vc::MapType::Write) {}

    // An empty level part (no vertices or no layers) has no array to map; that is no failure.
    bool Complete(const SceneCensus& census) const {
        const bool verticesOk =
            census.nTotalVertices == 0 || (accumulation && vertices && surfaces);
        const bool layersOk = census.nTotalLayers == 0 || layerMasks;
        return verticesOk && sectors && layersOk && sectorMasks;
    }

    WriteBackInputs Inputs(const SceneCensus& census, std::int32_t verticesGathered,
                           std::uint32_t bakeFlags) const {
        return WriteBackInputs{accumulation.As<const float4>(),
                               vertices.As<const SVertex>(),
                               sectors.As<const SSector>(),
                               surfaces.As<const SSurface>(),
                               sectorMasks.As<const std::uint32_t>(),
                               layerMasks.As<const std::uint32_t>(),
                               census.nTotalSectors,
                               census.nTotalLayers,
                               verticesGathered,
                               bakeFlags};
    }
};
