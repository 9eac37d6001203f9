#pragma once
// Following one light through the level: from a point light's sector, or from every sky surface
// the sun shines through, along adjoins, narrowing the beam at each; every sector reached through
// an opening is cut along the beam's shadow edges.

#include "cleave/CleaveContext.h"
#include "cleave/ShadowBeam.h"
#include "host/HostRecords.h"

#include <vector>

inline constexpr int kMaxPropagationDepth = 25;

// Cleaves the level for one light if the light and the bake flags allow it. The sun steps the
// context's progress once for each sector it looks at and stops early when the host asks it to;
// a point light leaves its one sector to the caller.
void CleaveLight(const CleaveContext& context, const HostLightRecord& light,
                 const std::vector<std::uint32_t>& sectorMask);

// The sectors CleaveLight starts the light's beams from: every sector in scope for the sun, the
// light's own sector for a point light, none for a light it leaves alone.
std::uint64_t SectorsToCleave(const CleaveContext& context, const HostLightRecord& light,
                              const std::vector<std::uint32_t>& sectorMask);

// Starts a beam at every sky surface that sunlight from the given direction enters through.
void CleaveSunThroughSky(const CleaveContext& context, const HostLightRecord& light,
                         float3 direction, const std::vector<std::uint32_t>& sectorMask);

// Follows the beam out of sector through its adjoins (up to the depth limit), then cuts the
// sector along the beam's planes. previousSector is where the light came from.
void PropagateBeam(const CleaveContext& context, const HostLightRecord& light, float3 source,
                   int sector, int previousSector, int depth, const ShadowBeam& beam,
                   bool directional);
