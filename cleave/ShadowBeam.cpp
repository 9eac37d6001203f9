/*
 * Builds, for one edge seen from a light, a boundary plane and two cut planes, and collects these
 * triples into a beam. AppendTriple adds to all three lists at once, so one index means one edge
 * in each. MakeSkyBeam does this for the sides of a sky polygon, with the light given as a
 * direction.
 */
#include "cleave/ShadowBeam.h"

namespace {

constexpr float kTiltFactor = 1.3333334f;
constexpr float kOffsetFactor = 0.075f;

} // namespace

PlaneTriple MakePlaneTriple(float3 source, bool directional, float3 a, float3 b, float3 reference,
                            bool castsShadow, float width) {
    const float3 e = b - a;
    const float3 d = directional ? source : source - a;
    float3 n = NormaliseAboveFloor(cross(d, e));
    // A directional source is not a position, so the edge's own corner serves as the point on the
    // plane.
    const float3 p0 = directional ? a : source;
    // Clipping keeps the side a normal points to, so the boundary must face the reference for the
    // opening's inside to be kept.
    if (dot(reference - p0, n) < 0.0f) {
        n = -n;
    }
    // Tilting the source by +-k along the boundary normal opens a strip that widens with the
    // distance from the edge; the offset w keeps the strip from closing at the edge itself.
    const float k = width * kTiltFactor;
    // For a width of 3, k is 4 and w is 0.225.
    const float w = width * kOffsetFactor;
    const float3 np = NormaliseAboveFloor(cross(d + n * k, e));
    const float3 nm = NormaliseAboveFloor(cross(d - n * k, e));

    PlaneTriple triple;
    triple.plus = {np, a - np * w, castsShadow};
    triple.minus = {nm, a + nm * w, castsShadow};
    triple.boundary = {n, p0, castsShadow};
    return triple;
}

void AppendTriple(ShadowBeam& beam, const PlaneTriple& triple) {
    beam.cutPlanesPlus.push_back(triple.plus);
    beam.cutPlanesMinus.push_back(triple.minus);
    beam.boundaryPlanes.push_back(triple.boundary);
}

ShadowBeam MakeSkyBeam(float3 direction, const std::vector<float3>& skyPolygon) {
    ShadowBeam beam;
    const std::size_t n = skyPolygon.size();
    if (n < 3) {
        return beam;
    }
    const float3 reference = MeanPoint(skyPolygon);
    for (std::size_t i = 0; i < n; ++i) {
        const float3 p = skyPolygon[i];
        const float3 q = skyPolygon[(i + 1) % n];
        const float3 e = q - p;
        // A repeated corner gives no edge direction to build planes from, so it adds no triple.
        if (dot(e, e) >= kDuplicatePointDistanceSq) {
            AppendTriple(beam,
                         MakePlaneTriple(direction, true, p, q, reference, true, kSkyBeamWidth));
        }
    }
    beam.bValid = !beam.boundaryPlanes.empty();
    return beam;
}
