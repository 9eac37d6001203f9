#pragma once
// Following one light through the level: from a point light's sector, or from every sky surface
// the sun shines through, along adjoins, narrowing the beam at each; every sector reached through
// an opening is cut along the beam's shadow edges.

#include "cleave/CleaveContext.h"
#include "cleave/ShadowBeam.h"
#include "host/HostRecords.h"

#include <vector>

inline constexpr int kMaxPropagationDepth = 25;

// Cleaves the level for one light if the light and the bake flags allow it.
void CleaveLight(const CleaveContext& context, const HostLightRecord& light,
                 const std::vector<std::uint32_t>& sectorMask);

// Starts a beam at every sky surface that sunlight from the given direction enters through.
void CleaveSunThroughSky(const CleaveContext& context, const HostLightRecord& light,
                         float3 direction, const std::vector<std::uint32_t>& sectorMask);

// Follows the beam out of sector through its adjoins (up to the depth limit), then cuts the
// sector along the beam's planes. previousSector is where the light came from.
void PropagateBeam(const CleaveContext& context, const HostLightRecord& light, float3 source,
                   int sector, int previousSector, int depth, const ShadowBeam& beam,
                   bool directional);
