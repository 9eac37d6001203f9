#pragma once
// Shadow beams: the volume of light that passes an opening (a sky surface or an adjoin), bounded
// by one plane per edge of the opening, with two slightly tilted cut planes beside each boundary.

#include "cleave/CleavePolygon.h"

#include <vector>

// Entry i of the three lists comes from the same edge. Boundary normals point into the beam.
// Empty lists stand for unrestricted light.
struct ShadowBeam {
    std::vector<CleavePlane> cutPlanesPlus;
    std::vector<CleavePlane> cutPlanesMinus;
    std::vector<CleavePlane> boundaryPlanes;
    bool bValid = false;
};

struct PlaneTriple {
    CleavePlane plus;
    CleavePlane minus;
    CleavePlane boundary;
};

inline constexpr float kSkyBeamWidth = 0.005f;
inline constexpr float kPortalBeamWidth = 0.0075f;
inline constexpr float kBeamTolerance = 1e-5f;

// The shadow boundary through the source and the edge A-B, facing the reference point R, and the
// two cut planes on either side of it. source is a point light's position, or the unit direction
// towards the sun when directional is set.
PlaneTriple MakePlaneTriple(float3 source, bool directional, float3 a, float3 b, float3 reference,
                            bool castsShadow, float width);

// Sunlight entering through a sky surface: every edge of the opening casts shadow.
ShadowBeam MakeSkyBeam(float3 direction, const std::vector<float3>& skyPolygon);

// Appends one triple to the three lists of a beam.
void AppendTriple(ShadowBeam& beam, const PlaneTriple& triple);
