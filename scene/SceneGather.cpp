/*
 * Turns the host's level into flat arrays for the kernels, in two stages. A census first counts
 * sectors, surfaces, vertices and lights and checks that their arrays stay within 32-bit byte
 * sizes; the converters then fill memory sized from those counts. ConvertGeometry walks sectors,
 * surfaces and corners in host order, carrying a running surface base and vertex counter that give
 * each record its range. Scope and layer masks are built separately from the bake flags and filter
 * nothing in the converted geometry or lights.
 */
#include "scene/SceneGather.h"

#include "scene/SurfaceColors.h"

#include <algorithm>
#include <cstring>

// The light records hand the kernels the host's flag word unchanged, so the kernels' names must
// mean the host's bits.
static_assert(ELight_NotBlocked == kHostLight_NotBlocked);
static_assert(ELight_Sun == kHostLight_Sun);
static_assert(ELight_Sky == kHostLight_Sky);
static_assert(ELight_Anchor == kHostLight_Anchor);
static_assert(ELight_SpotLight == kHostLight_SpotLight);
static_assert(ELight_Ambient == kHostLight_Ambient);
static_assert(ELight_Cleave == kHostLight_Cleave);

// The sector, layer and light counts are stored as the host gives them, even when negative; only
// the size tests clamp them to 0. Layers take no part in the size check.
SceneCensus TakeSceneCensus(IHostEditor& host) {
    SceneCensus census;
    census.nTotalSectors = host.GetLevel()->GetSectorCount();
    census.nTotalLayers = host.GetLevel()->GetLayerCount();
    census.nTotalLights = host.GetLevel()->GetLightCount();
    // The largest element count of an array with this stride whose size in bytes is a 32-bit
    // number.
    const auto most = [](std::size_t stride) { return std::uint64_t{0xffffffffu} / stride; };
    // With the 64-byte SSurface this allows 67108863 surfaces, so a total that passes also fits
    // the signed 32-bit census field.
    const std::uint64_t mostSurfaces = most(sizeof(SSurface));
    // Several arrays run parallel with one element per vertex, so the widest stride sets the
    // limit.
    const std::uint64_t mostVertices = most(std::max(sizeof(SVertex), sizeof(float4)));
    census.bFitsArrays =
        std::uint64_t(std::max(census.nTotalSectors, 0)) <= most(sizeof(SSector)) &&
        std::uint64_t(std::max(census.nTotalLights, 0)) <= most(sizeof(SLight));
    // The sums are 64-bit so that adding one more 32-bit count to a total still within its limit
    // cannot wrap before the comparison sees it.
    std::uint64_t surfaceTotal = 0;
    std::uint64_t vertexTotal = 0;
    // Stops at the first count too many, before asking about the rest.
    for (std::int32_t s = 0; s < census.nTotalSectors && census.bFitsArrays; ++s) {
        const std::int32_t surfaces = host.GetLevel()->GetSurfaceCount(s);
        surfaceTotal += static_cast<std::uint64_t>(std::max(surfaces, 0));
        census.bFitsArrays = surfaceTotal <= mostSurfaces;
        for (std::int32_t j = 0; j < surfaces && census.bFitsArrays; ++j) {
            vertexTotal += static_cast<std::uint64_t>(
                std::max(host.GetLevel()->GetSurfaceVertexCount(s, j), 0));
            census.bFitsArrays = vertexTotal <= mostVertices;
        }
    }
    // After an early stop the sums cover only part of the level, so they are not published and the
    // totals keep their 0.
    if (census.bFitsArrays) {
        census.nTotalSurfaces = static_cast<std::int32_t>(surfaceTotal);
        census.nTotalVertices = static_cast<std::int32_t>(vertexTotal);
    }
    return census;
}

// The selection count is returned unfiltered, so it can exceed the number of bits
// BuildSectorScopeBits sets, which drops out-of-range sectors and merges duplicates.
std::int32_t QueuedSectorCount(IHostEditor& host, std::uint32_t bakeFlags) {
    if (bakeFlags & ELightBake_Selected) {
        return host.GetSelectionCount(kHostSelection_Sectors);
    }
    return host.GetLevel()->GetSectorCount();
}

// For any scope other than Selected every sector's bit is set; the visible-layers scope is
// expressed by WriteLayerMask instead.
std::vector<std::uint32_t> BuildSectorScopeBits(IHostEditor& host, std::uint32_t bakeFlags,
                                                std::int32_t sectorCount) {
    const std::int32_t count = std::max(sectorCount, 0);
    std::vector<std::uint32_t> words(BitSetWordCount(static_cast<std::uint32_t>(count)), 0u);
    const bool selected = (bakeFlags & ELightBake_Selected) != 0;
    const std::int32_t queued = selected ? host.GetSelectionCount(kHostSelection_Sectors) : count;
    for (std::int32_t i = 0; i < queued; ++i) {
        const std::int32_t sector = selected ? host.GetSelectedSector(i) : i;
        // The test comes before the unsigned cast, since a negative index would otherwise become a
        // huge bit number and write far outside the words.
        if (sector >= 0 && sector < count) {
            BitSetSet(words.data(), static_cast<std::uint32_t>(sector));
        }
    }
    return words;
}

void WriteLayerMask(IHostEditor& host, std::uint32_t bakeFlags, std::int32_t layerCount,
                    std::uint32_t* words) {
    const std::uint32_t count = static_cast<std::uint32_t>(std::max(layerCount, 0));
    // BitSetSet only ORs bits in, so whatever the caller's memory held must be cleared first. For
    // 40 layers this clears 2 words, and layer 35 then sets bit 3 of word 1.
    std::fill(words, words + BitSetWordCount(count), 0u);
    const bool visibleOnly = (bakeFlags & ELightBake_VisibleLayers) != 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!visibleOnly || host.IsLayerShown(static_cast<int>(i))) {
            BitSetSet(words, i);
        }
    }
}

// Light i of the host lands in aLights[i], so the special indices returned serve for both. When
// several lights carry the same special flag, the last one wins.
SpecialLights ConvertLights(IHostEditor& host, std::uint32_t bakeFlags, std::int32_t lightCount,
                            SLight* aLights) {
    SpecialLights special;
    const bool gamma = (bakeFlags & ELightBake_GammaCorrect) != 0;
    for (std::int32_t i = 0; i < lightCount; ++i) {
        HostLightRecord record;
        // Zeroed first so that any field the host does not write reads as 0 rather than stack
        // garbage.
        std::memset(&record, 0, sizeof record);
        host.GetLevel()->GetLight(i, &record, HostMask::kLightAll);

        float red = record.color[0];
        float green = record.color[1];
        float blue = record.color[2];
        // Decoding must come before the scale, because the curve is not linear: a channel of 0.5
        // with scale 2 gives about 0.214 * 2 = 0.428, while scaling first would give 1.0. The
        // intensity in w is neither decoded nor scaled.
        if (gamma) {
            red = SrgbToLinear(red);
            green = SrgbToLinear(green);
            blue = SrgbToLinear(blue);
        }
        const float scale = record.colorScale;

        SLight& light = aLights[i];
        light.nFlags = record.flags;
        // The sector is looked up with the host's own coordinates, before they are narrowed to
        // float for the record.
        light.nSectorIndex =
            host.FindSectorAtPoint(record.position[0], record.position[1], record.position[2]);
        light.nLayerIndex = record.layer;
        light.range = static_cast<float>(record.range);
        light.position = {static_cast<float>(record.position[0]),
                          static_cast<float>(record.position[1]),
                          static_cast<float>(record.position[2]), 1.0f};
        light.color = {scale * red, scale * green, scale * blue,
                       static_cast<float>(record.intensity)};

        // The tests are exclusive and ordered: a light flagged both sun and sky is recorded only
        // as the sun, though its flag word keeps both bits.
        if (record.flags & ELight_Sun) {
            special.nSunLightIndex = i;
        } else if (record.flags & ELight_Sky) {
            special.nSkyLightIndex = i;
        } else if (record.flags & ELight_Anchor) {
            special.nAnchorLightIndex = i;
        }
    }
    return special;
}

namespace {

// The slot of a surface the host could not read: solid, never drawn, no vertices, and a zero
// normal so that no ray ever counts as crossing it.
SSurface UnreadableSurface(std::uint32_t firstVertex) {
    // Value initialisation zeroes the colours and the normal. The first vertex is still the
    // current counter, so the empty range sits where the surface's corners would have begun.
    SSurface surface{};
    surface.nFirstVertex = firstVertex;
    surface.nNumVertices = 0;
    surface.nAdjoinSector = -1;
    surface.nFlags = 0;
    return surface;
}

// Visibility is judged from a second read with the visibility mask, while the sky and translucency
// bits come from the caller's full record.
std::uint32_t SurfaceFlagsFor(IHostLevel& level, std::int32_t sector, std::int32_t surface,
                              const HostSurfaceRecord& record) {
    HostSurfaceRecord drawn;
    // If the host writes nothing, the material stays null and the surface does not count as
    // visible.
    std::memset(&drawn, 0, sizeof drawn);
    level.GetSurface(sector, surface, &drawn, HostMask::kSurfaceVisibility);
    std::uint32_t flags = 0;
    const bool anySky =
        (drawn.surfaceFlags & (kHostSurface_HorizonSky | kHostSurface_CeilingSky)) != 0;
    // A surface without an adjoin passes at once; one with an adjoin must have the adjoin itself
    // marked as drawn.
    const bool adjoinShown = drawn.adjoinSector < 0 || (drawn.adjoinFlags & kHostAdjoin_Drawn);
    // Sky surfaces are excluded here and identified by their own bits below, so a surface that
    // this read shows as sky never gets the visible bit.
    if (drawn.material != nullptr && drawn.geometryMode != 0 && adjoinShown && !anySky) {
        flags |= EGpuSurface_IsVisible;
    }
    if (record.surfaceFlags & kHostSurface_HorizonSky) {
        flags |= EGpuSurface_IsHorizonSky;
    }
    if (record.surfaceFlags & kHostSurface_CeilingSky) {
        flags |= EGpuSurface_IsCeilingSky;
    }
    if (record.faceFlags & kHostFace_Translucent) {
        flags |= EGpuSurface_IsTranslucent;
    }
    return flags;
}

// One sector's record: its range of surface slots, its layer and the centre of its bounds.
// Returns its colormap.
const std::uint8_t* ConvertSector(IHostEditor& host, CResourceCaches& caches, std::int32_t s,
                                  std::int32_t surfaceBase, std::int32_t n, SSector& sector) {
    HostSectorRecord sectorRecord;
    std::memset(&sectorRecord, 0, sizeof sectorRecord);
    host.GetLevel()->GetSector(s, &sectorRecord, HostMask::kSectorAll);
    // The pointer belongs to the caches and is used for all of the sector's surfaces, so the
    // caches must not be cleared until they are converted.
    const std::uint8_t* colormap = caches.LoadColormap(host, sectorRecord.colormap);

    double box[6] = {0, 0, 0, 0, 0, 0};
    host.GetSectorBounds(s, box);
    sector.nFirstSurface = static_cast<std::uint32_t>(surfaceBase);
    sector.nNumSurfaces = static_cast<std::uint32_t>(n);
    sector.nLayerIndex = sectorRecord.layer;
    sector._padding = 0;
    // The box holds one corner in 0..2 and the opposite one in 3..5, so x bounds of 2 and 6 give a
    // centre of 4. The zeroes it starts with put the centre at the origin if the host fills
    // nothing.
    sector.center = {static_cast<float>(box[0] + box[3]) * 0.5f,
                     static_cast<float>(box[1] + box[4]) * 0.5f,
                     static_cast<float>(box[2] + box[5]) * 0.5f, 0.0f};
    return colormap;
}

// The corners of surface j of sector s, in slot `slot`, written from vertex `vertexCounter` on
// and never past `totalVertices`; a corner whose position cannot be read is left out. Returns
// how many were written.
std::int32_t ConvertCorners(IHostEditor& host, std::int32_t s, std::int32_t j, std::int32_t slot,
                            const int4& flatNormal, std::int32_t totalVertices,
                            const GeometryArrays& out, std::int32_t& vertexCounter,
                            AdjacencyInput* adjacency) {
    const std::int32_t corners = host.GetLevel()->GetSurfaceVertexCount(s, j);
    std::int32_t written = 0;
    for (std::int32_t k = 0; k < corners && vertexCounter < totalVertices; ++k) {
        const int v = host.GetLevel()->GetSurfaceVertex(s, j, k);
        double x = 0, y = 0, z = 0;
        if (host.GetLevel()->GetVertexPosition(s, v, &x, &y, &z) < 0) {
            continue;
        }
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        const float fz = static_cast<float>(z);
        // Pushed in step with the vertex written below, so with a list that starts empty, entry i
        // describes vertex i. Any skip must happen before this point to keep the two aligned.
        if (adjacency) {
            adjacency->vertices.push_back({fx, fy, fz, s, -1});
        }
        SVertex& vertex = out.aVertices[vertexCounter];
        vertex.nSectorIndex = static_cast<std::uint32_t>(s);
        vertex.nSurfaceIndex = static_cast<std::uint32_t>(slot);
        // The corner number is the host's k, not the count written: if corner 1 of 4 is
        // unreadable, the three vertices carry 0, 2 and 3.
        vertex.nLocalData = {static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(k)};
        vertex.position = {fx, fy, fz, 0.0f};
        out.aVertexNormals[vertexCounter] = flatNormal;
        ++vertexCounter;
        ++written;
    }
    return written;
}

} // namespace

// The arrays must hold at least the census's counts. Surfaces are reordered within their sector,
// but vertices are laid out in host surface order, so first-vertex values need not rise from slot
// to slot.
GeometryResult ConvertGeometry(IHostEditor& host, const SceneCensus& census,
                               std::uint32_t bakeFlags, CResourceCaches& caches,
                               const GeometryArrays& out, AdjacencyInput* adjacency) {
    const std::int32_t totalSurfaces = census.nTotalSurfaces;
    const std::int32_t totalVertices = census.nTotalVertices;
    // Grows by the clamped n only, so it never passes totalSurfaces and the clamp's upper bound
    // never goes negative. With 10 surfaces in the census and a base of 8, a sector now reporting
    // 5 gets 2.
    std::int32_t surfaceBase = 0;
    std::int32_t vertexCounter = 0;

    for (std::int32_t s = 0; s < census.nTotalSectors; ++s) {
        // The census fixed the array sizes; a host that reports more now is cut short.
        const std::int32_t n =
            std::clamp(host.GetLevel()->GetSurfaceCount(s), 0, totalSurfaces - surfaceBase);
        const std::uint8_t* colormap =
            ConvertSector(host, caches, s, surfaceBase, n, out.aSectors[s]);

        // Adjoined surfaces fill the sector's range from the front, solid and unreadable ones from
        // the back. With base 10 and four surfaces that are solid, adjoined, unreadable and
        // adjoined, the slots are 13, 10, 12 and 11. Each surface takes exactly one slot, so the
        // two ends meet without overlap.
        std::int32_t frontSlot = surfaceBase;
        std::int32_t backSlot = surfaceBase + n - 1;
        for (std::int32_t j = 0; j < n; ++j) {
            HostSurfaceRecord record;
            std::memset(&record, 0, sizeof record);
            double normal[3] = {0, 0, 0};
            if (host.GetLevel()->GetSurface(s, j, &record, HostMask::kSurfaceAll) < 0 ||
                host.GetLevel()->GetSurfaceNormal(s, j, normal) < 0) {
                out.aSurfaces[backSlot--] =
                    UnreadableSurface(static_cast<std::uint32_t>(vertexCounter));
                continue;
            }

            // A set top bit in the adjoin flags makes the surface solid whatever sector the record
            // names.
            const std::int32_t adjoined =
                static_cast<std::int32_t>(record.adjoinFlags) < 0 ? -1 : record.adjoinSector;
            // Pairs that lead back into the same sector or outside the census are not collected
            // for smoothing.
            if (adjacency && adjoined >= 0 && adjoined < census.nTotalSectors && adjoined != s) {
                adjacency->adjoinPairs.push_back({adjoined, s});
            }
            const std::int32_t slot = adjoined >= 0 ? frontSlot++ : backSlot--;

            const SurfaceColors colors = DeriveSurfaceColors(
                colormap, record.material, record.extraLight, bakeFlags, caches, host);
            SSurface& surface = out.aSurfaces[slot];
            surface.albedo = colors.albedo;
            surface.emissive = colors.emissive;
            surface.normal = {static_cast<float>(normal[0]), static_cast<float>(normal[1]),
                              static_cast<float>(normal[2]), 0.0f};
            // Must be read before ConvertCorners below advances the counter.
            surface.nFirstVertex = static_cast<std::uint32_t>(vertexCounter);
            surface.nAdjoinSector = adjoined;
            surface.nFlags = SurfaceFlagsFor(*host.GetLevel(), s, j, record);

            // Fixed point with 1024 as one, truncated toward zero: 0.7071 becomes 724 and -0.5
            // becomes -512. Every corner of the surface starts with this same normal.
            const int4 flatNormal = {
                static_cast<std::int32_t>(static_cast<double>(surface.normal.x) * 1024.0),
                static_cast<std::int32_t>(static_cast<double>(surface.normal.y) * 1024.0),
                static_cast<std::int32_t>(static_cast<double>(surface.normal.z) * 1024.0), 1};
            // Only the corners actually written belong to the surface, so that its range never
            // runs into the next surface's vertices.
            surface.nNumVertices = static_cast<std::uint32_t>(ConvertCorners(
                host, s, j, slot, flatNormal, totalVertices, out, vertexCounter, adjacency));
        }
        surfaceBase += n;
    }
    GeometryResult result;
    result.nVerticesWritten = vertexCounter;
    return result;
}
