#pragma once
// The ray tracing core shared by the lighting kernels: scope tests, vertex fetch, tangent frames,
// the fixed cosine-weighted ray set, light interpolation over a polygon, and the walk of a ray
// segment from sector to sector through adjoins. Every routine is a pure function of the bound
// arrays and its arguments.

#include "kernels/KernelResources.h"
#include "kernels/SectorExit.h"
#include "scene/GpuTypes.h"

#include <cstdint>

inline constexpr float kSkyDistance = 512.0f;          // length of direction rays
inline constexpr float kSurfaceAlpha = 90.0f / 255.0f; // alpha of a translucent surface
inline constexpr std::int32_t kMaxRecursion = 256;     // most adjoins one ray may cross
// Light interpolation: a point this close to a corner takes the corner's light, one this close
// to an edge (in the sine of the angle the edge subtends) the blend of its two corners, and a
// total weight below kLeastWeightSum gives no light.
inline constexpr float kCornerSnap = 1e-6f;
inline constexpr float kOnEdgeSine = 1e-6f;
inline constexpr float kLeastWeightSum = 1e-5f;

struct SCrossingSink;

// The outcome of a ray walk.
struct SRayPayload {
    float4 attenuation;            // product of the translucency factors of the adjoins crossed
    float4 reflection;             // light picked up from visible adjoins; the caller zeroes it
    float3 hitPos;                 // where the segment met the last surface found
    std::int32_t nHitSurfaceIndex; // the last surface found, -1 for none
    // Where a recording walk notes the visible adjoins this ray crosses, and under which ray
    // number (EReflection::Record only; the caller sets both).
    SCrossingSink* sink;
    std::uint32_t nRay;
};

// A visible adjoin a ray crossed: where, and the ray's attenuation as it reached it.
struct SAdjoinCrossing {
    std::uint32_t nRay;
    std::int32_t nSurface;
    float3 hit;
    float4 attenuation;
};

// The crossings of a batch of recorded rays, each ray's in the order it met them.
struct SCrossingSink {
    SAdjoinCrossing* crossings;
    std::uint32_t count;
    std::uint32_t capacity;
    bool overflowed; // a crossing found no room; the batch is walked again with more
};

// One vertex as a kernel sees it.
struct SVertexData {
    std::int32_t nVertexIndex;
    std::int32_t nSectorIndex;
    std::int32_t nLayerIndex;
    std::int32_t nSurfaceIndex;
    float3 vertex; // position
    float3 normal; // unit normal (zero when no normals are bound)
};

struct STangentFrame {
    float3 tangent;
    float3 binormal;
    float3 normal;
};

// Whether the walk gathers the light of the visible adjoins it crosses (only indirect light
// needs it; it costs one interpolation per visible adjoin), or notes where it crosses them so
// that their light can be gathered later from any bounce's light.
enum class EReflection { Skip, Gather, Record };

bool IsSectorVisible(const LightingResources& r, std::int32_t sectorIndex);
bool IsLayerVisible(const LightingResources& r, std::int32_t layerIndex);
bool IsSurfaceVisible(const LightingResources& r, std::int32_t surfaceIndex);

// Fills `out` and tells whether the vertex is to be lit: inside nTotalVertices and the bound
// vertex array, its sector and layer in scope, its surface visible.
bool GetVertexData(const LightingResources& r, SVertexData& out, std::int32_t vertexIndex);

STangentFrame GenerateTangentFrame(float3 normal);

// The n-th of m cosine-weighted directions (a Hammersley set), in tangent space (z = normal).
float3 GenRay(std::uint32_t n, std::uint32_t m);

// GenRay(n, m) for every n below m, computed once for each m and shared by every thread, so a
// pass does not repeat the trigonometry for every vertex. Null when m is 0 or too large to keep
// (callers then use GenRay).
const float3* CachedRaySet(std::uint32_t m);

// The order in which a batch walks the set's rays: within each run of kRayBatchSize rays of the
// set (see RayBatch.h), offset order[first + k] goes k-th, so that rays of nearly the same
// direction go side by side. Null when CachedRaySet(m) is.
const std::uint16_t* CachedRayOrder(std::uint32_t m);

// GenRay(n, m) from the set when there is one.
inline float3 RayOfSet(const float3* set, std::uint32_t n, std::uint32_t m) {
    return set != nullptr ? set[n] : GenRay(n, m);
}

// Level-space direction of a tangent-space one.
inline float3 ToWorld(const STangentFrame& f, float3 d) {
    return f.tangent * d.x + f.binormal * d.y + f.normal * d.z;
}

// aVertexColors interpolated over the surface's polygon with mean-value weights: a corner's own
// light at the corner, the linear blend of an edge's corners on the edge, and continuous in
// between.
float4 InterpolateSurfaceLight(const LightingResources& r, std::int32_t surfaceIndex, float3 p);

// Whether p lies within kEdgeTolerance (a distance) of every edge of the surface's polygon.
bool IsPointOnSurface(const LightingResources& r, std::int32_t surfaceIndex, float3 p);
// Whether the segment crosses or reaches the surface's plane (either way) at a point its polygon
// holds; hit is that point (the start for a segment lying in the plane), written even when not.
bool IsSurfCrossed(const LightingResources& r, std::int32_t surfaceIndex, float3 start, float3 end,
                   float3& hit);
// Where the segment leaves the sector (see SectorExit.h).
bool TraceSurfaces(const LightingResources& r, std::int32_t sectorIndex, float3 start, float3 end,
                   float3& hit, std::int32_t& hitSurface);

// Walks the segment from origin to origin + delta, sector to sector; true when a surface stops
// it. The kernels give a ray from a vertex the vertex itself as its origin (so that it starts in
// the vertex's sector, wherever the vertex sits on its edges and corners), the exact vector to
// its end (a direction times kSkyDistance, or the way to a light) and SectorInward's way into
// the vertex's sector, on whose side a ray lying in a plane runs (see SectorExit.h).
bool TraceSegment(const LightingResources& r, SRayPayload& payload, std::int32_t sectorIndex,
                  float3 origin, float3 delta, float3 inward,
                  EReflection reflection = EReflection::Skip);

// TraceSegment from start to end, with no way into the sector given (a segment lying in a plane
// crosses it where it starts).
bool TraceRay(const LightingResources& r, SRayPayload& payload, std::int32_t sectorIndex,
              float3 start, float3 end, EReflection reflection = EReflection::Skip);
