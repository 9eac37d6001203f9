#pragma once
// The beam that leaves a sector through an adjoin, and the test that tells which of the opening's
// edges are bordered by a solid surface (and so cast shadow).

#include "cleave/ShadowBeam.h"
#include "host/HostEditor.h"

enum EEdgeMode {
    EEdgeMode_Near, // P and Q must lie on the line of the common edge
    EEdgeMode_Far,  // the common edge's ends must lie on the line through P and Q
};

// True when the two surfaces share an edge and the segment P-Q lies along it in the given mode.
bool EdgeLiesOnCommonEdge(IHostEditor& host, int sectorA, int surfaceA, int sectorB, int surfaceB,
                          float3 p, float3 q, EEdgeMode mode);

// The beam through an adjoin. clippedPortal is the adjoin's polygon already clipped by the
// incoming beam's boundary planes. Edges made by that clipping inherit the incoming triple;
// the others cast shadow only when a solid surface borders them on either side of the adjoin.
ShadowBeam MakePortalBeam(IHostEditor& host, const ShadowBeam& inBeam, int sector,
                          int portalSurface, int adjoinedSector, int adjoinedSurface, float3 source,
                          bool directional, const std::vector<float3>& clippedPortal, float width);
