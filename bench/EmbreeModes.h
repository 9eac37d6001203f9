#pragma once
// The comparison tracer's bulk queries on one vertex's rays, as a tool would issue them: packets
// of 8 and of 16 rays with the coherent or the incoherent context flag, and one stream of all
// the vertex's rays with either flag. Filling the packets and reading the answers is part of each
// query.

#include "BenchRay.h"

#include <cstddef>
#include <embree3/rtcore.h>

enum class BulkMode {
    Packet8Coherent,
    Packet8Incoherent,
    Packet16Coherent,
    Packet16Incoherent,
    StreamCoherent,
    StreamIncoherent
};
inline constexpr int kBulkModes = 6;

// Short column names: p8c, p8i, p16c, p16i, s1Mc, s1Mi.
const char* BulkModeName(BulkMode mode);

// The tracer's answer: hit or miss, and the distance along the segment.
struct BulkHit {
    bool hit;
    float distance;
};

// The answer for a query of `ray` whose hit (if any) lies at `tfar` along the segment.
BulkHit BulkAnswer(bool hit, float tfar, const BenchRay& ray);

// The query of one ray: the segment as origin and direction with t from 0 to 1, skipping the
// first 4e-4 (the start lies on the vertex's own surface and on any surface back to back with it,
// which the walk never tests).
RTCRayHit MakeRayHit(const BenchRay& ray);

// Traces `count` rays (one vertex's) with the plain scene; out[i] answers rays[i].
void TraceBulk(BulkMode mode, RTCScene scene, const BenchRay* rays, std::size_t count,
               BulkHit* out);
