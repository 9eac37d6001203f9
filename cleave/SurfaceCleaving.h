#pragma once
// Cutting the surfaces of one sector along the cut planes of a beam.

#include "cleave/CleaveContext.h"
#include "cleave/ShadowBeam.h"

#include <vector>

inline constexpr int kMaxSplitsPerSector = 1000;

// Cuts every surface of the sector that straddles a shadow-casting boundary of the beam, along
// the matching plane of cutPlanes. Pieces made here are reached only through their parent.
void CleaveSector(const CleaveContext& context, float range, int sector, float3 source,
                  const ShadowBeam& beam, const std::vector<CleavePlane>& cutPlanes,
                  bool directional);

// Cuts one surface along cut planes planeIndex, planeIndex + 1, ...; each new piece continues
// with the planes after the one that made it. splitCounter is shared by one CleaveSector call.
void CleaveSurface(const CleaveContext& context, int sector, int surface, int planeIndex,
                   float3 source, float range, const ShadowBeam& beam,
                   const std::vector<CleavePlane>& cutPlanes, bool directional, int& splitCounter);
