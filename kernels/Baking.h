#pragma once
// The ray tracing core shared by the lighting kernels: scope tests, vertex fetch, tangent frames,
// the fixed cosine-weighted ray set, light interpolation over a polygon, and the walk of a ray
// segment from sector to sector through adjoins. Every routine is a pure function of the bound
// arrays and its arguments.

#include "kernels/KernelResources.h"
#include "scene/GpuTypes.h"

#include <cstdint>

inline constexpr float kSkyDistance = 512.0f;          // length of direction rays
inline constexpr float kSurfaceAlpha = 90.0f / 255.0f; // alpha of a translucent surface
inline constexpr float kRayBias = -1e-4f;              // rays start this far behind their origin
inline constexpr std::int32_t kMaxRecursion = 256;     // most adjoins one ray may cross
inline constexpr float kPlaneTolerance = 1e-5f;        // a segment end this close is on a plane
inline constexpr float kEdgeTolerance = -1e-4f;        // edge test slack (in edge-length units)
inline constexpr float kInterpolationGuard = 1e-5f; // keeps light interpolation's divisions finite

// The outcome of a ray walk.
struct SRayPayload {
    float4 attenuation;            // product of the translucency factors of the adjoins crossed
    float4 reflection;             // light picked up from visible adjoins; the caller zeroes it
    float3 hitPos;                 // where the segment met the last surface found
    std::int32_t nHitSurfaceIndex; // the last surface found, -1 for none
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
// needs it; it costs one interpolation per visible adjoin).
enum class EReflection { Skip, Gather };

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

// aVertexColors interpolated over the surface's polygon with mean-value weights.
float4 InterpolateSurfaceLight(const LightingResources& r, std::int32_t surfaceIndex, float3 p);

bool IsPointOnSurface(const LightingResources& r, std::int32_t surfaceIndex, float3 p);
bool IsSurfCrossed(const LightingResources& r, std::int32_t surfaceIndex, float3 start, float3 end,
                   float3& hit);
bool TraceSurfaces(const LightingResources& r, std::int32_t sectorIndex, float3 start, float3 end,
                   float3& hit, std::int32_t& hitSurface);

// Walks the segment from sector to sector; true when a surface stops it.
bool TraceRay(const LightingResources& r, SRayPayload& payload, std::int32_t sectorIndex,
              float3 start, float3 end, EReflection reflection = EReflection::Skip);
