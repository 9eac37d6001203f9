#pragma once
// The sky and emissive kernel's ray set on sampled vertices, traced by the sector walk and by the
// comparison tracer on the triangulated solid surfaces, timed and compared ray by ray.

#include "EmbreeModes.h"
#include "EmbreeScene.h"
#include "SceneArrays.h"

#include <cstdint>
#include <vector>

struct RayCompareResult {
    std::uint64_t rays = 0;
    double walk1 = 0.0, walkAll = 0.0; // seconds; a vertex's rays walked together
    double single1 = 0.0;              // each ray walked alone
    std::uint64_t walkSame = 0;        // rays on which both walks give the same bits
    double intersect1 = 0.0, intersectAll = 0.0;
    double occluded1 = 0.0;
    double bulk1[kBulkModes] = {};            // seconds of each bulk mode, one thread
    std::uint64_t bulkAgree[kBulkModes] = {}; // rays it answers as rtcIntersect1 does
    std::uint64_t hitMissAgree = 0;
    std::uint64_t bothHit = 0;
    std::uint64_t distanceAgree = 0; // of bothHit, within kDistanceTolerance
    // Rays decided within kStartTolerance of their start (at their own corner); disagreements
    // elsewhere on rays whose outcome flips when the segment's end moves a little (grazing an
    // edge); and the same figures as above over the rest.
    std::uint64_t grazing = 0;
    // Of those, the rays on which the tracers differ, and those of them that the tolerances do
    // not explain (neither an edge of the surface that stops the ray there, nor a segment lying
    // in a plane, nor a start outside two planes).
    std::uint64_t startDiffer = 0;
    std::uint64_t startUnexplained = 0;
    std::uint64_t edgeGrazing = 0;
    std::uint64_t clearAgree = 0;
    std::uint64_t clearBothHit = 0;
    std::uint64_t clearDistanceAgree = 0;
    double maxDistanceError = 0.0;  // over the rays that are not grazing
    std::uint64_t occludedHits = 0; // rays the occlusion query found blocked
};

inline constexpr double kDistanceTolerance = 1e-3;
inline constexpr double kStartTolerance = 1e-3;

// Vertices in blocks of 256, spread evenly through the level, `blocks` of them (all when 0).
std::vector<std::int32_t> SampleVertices(const SceneArrays& scene, int blocks);

RayCompareResult CompareRays(SceneArrays& scene, const EmbreeScene& embree,
                             const std::vector<std::int32_t>& vertices);
