/*
 * Turns a host's level into flat arrays and hands them out as kernel views. A census of the level
 * comes first, because its totals size the arrays that the converters then fill through raw
 * pointers. The same totals, the bake flags and the special light indices go into the info record,
 * so counts and arrays agree.
 */
#include "SceneArrays.h"

#include "scene/ResourceCaches.h"
#include "scene/SceneGather.h"
#include "settings/BakeSettings.h"

// The initialisers are positional, so their order must follow the members of LightingResources.
// The info record is passed by address, not copied.
LightingResources SceneArrays::Resources() {
    return {ArrayView(sectorMasks),
            ArrayView(layerMasks),
            ArrayView(sectors),
            ArrayView(surfaces),
            ArrayView(vertices),
            ArrayView(lights),
            ArrayView(normals),
            ArrayView(colorsRead),
            ArrayView(colorsWrite),
            ArrayView(accumulation),
            &info};
}

SceneArrays GatherScene(RefHost& host, std::int32_t rays) {
    BakeSettings settings;
    settings.normal_smoothing_angle = 0;
    const std::uint32_t flags = BuildBakeFlags(settings, 0);
    const SceneCensus census = TakeSceneCensus(host);
    SceneArrays s;
    s.sectorMasks = BuildSectorScopeBits(host, flags, census.nTotalSectors);
    // One bit per layer, rounded up to whole 32-bit words: 32 layers take one word, 33 take two
    // and none take an empty array.
    s.layerMasks.assign(std::size_t(census.nTotalLayers + 31) / 32, 0);
    WriteLayerMask(host, flags, census.nTotalLayers, s.layerMasks.data());
    s.lights.resize(std::size_t(census.nTotalLights));
    const SpecialLights special = ConvertLights(host, flags, census.nTotalLights, s.lights.data());
    s.sectors.resize(std::size_t(census.nTotalSectors));
    s.surfaces.resize(std::size_t(census.nTotalSurfaces));
    s.vertices.resize(std::size_t(census.nTotalVertices));
    s.normals.resize(std::size_t(census.nTotalVertices));
    CResourceCaches caches;
    ConvertGeometry(host, census, flags, caches,
                    {s.sectors.data(), s.surfaces.data(), s.vertices.data(), s.normals.data()},
                    nullptr);
    // Some light of an earlier bounce, so that indirect rays gather something.
    s.colorsRead.assign(s.vertices.size(), float4{0.3f, 0.3f, 0.3f, 0.3f});
    // Both output arrays start at zero, with one entry per vertex like the light that is read.
    s.colorsWrite.assign(s.vertices.size(), float4{0, 0, 0, 0});
    s.accumulation.assign(s.vertices.size(), float4{0, 0, 0, 0});
    s.info.nSunLightIndex = special.nSunLightIndex;
    s.info.nSkyLightIndex = special.nSkyLightIndex;
    s.info.nAnchorLightIndex = special.nAnchorLightIndex;
    s.info.nTotalSectors = census.nTotalSectors;
    s.info.nTotalSurfaces = census.nTotalSurfaces;
    s.info.nTotalVertices = census.nTotalVertices;
    s.info.nTotalLights = census.nTotalLights;
    s.info.nBakeFlags = flags;
    s.info.nSkyEmissiveRays = rays;
    s.info.nIndirectRays = rays;
    return s;
}
