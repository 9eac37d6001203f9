#pragma once
// One walk of a vertex's ray sets, kept as what the light cannot change: the passes that gather
// light along those rays (the sky and emissive surfaces, and every indirect bounce) then read the
// record instead of walking again. A bounce is linear in the light of the bounce before, so a
// vertex's rays fold into one weight per vertex they reach.
//
// The record kernel runs over a block of vertices. Each vertex gets a header and writes its
// weights into its own page of the block; a vertex whose weights do not fit says how many units
// it needs, and the block is recorded again with larger pages. The host packs the pages into the
// block's units, in vertex order, and the gathers read them.

#include "kernels/KernelResources.h"
#include "scene/GpuTypes.h"
#include "scene/SceneRecords.h"

#include <cstdint>

enum ERayRecordFlags : std::uint32_t {
    ERayRecord_Lit = 0x1,      // the vertex is baked (in scope, on a visible surface)
    ERayRecord_Overflow = 0x2, // its weights did not fit its page; nothing of them was written
};

struct SRayRecordHeader {
    float4 sky;      // times the sky light's colour: the light of the sky rays that reach the sky
    float4 emissive; // the light the sky and emissive rays bring from emissive surfaces
    float4 bounce;   // what every bounce gets from the visible adjoins' own light
    std::uint32_t nFirstUnit;    // where the vertex's weights start among its block's units
    std::uint32_t nScalarCount;  // weights of hits, times the albedo of the corner's surface
    std::uint32_t nGeneralCount; // colour weights, three units each
    std::uint32_t nFlags;        // ERayRecordFlags
};

// A scalar weight is one unit {corner, weight}. A colour weight is three: {corner, x},
// {bits of y, z} and {bits of w, 0}.
struct SRecordUnit {
    std::uint32_t nVertex;
    float weight;
};

// The constant buffer of the record and gather kernels: the level's, then the block's.
struct SRecordConstants {
    SLevelInfo info;
    std::uint32_t nFirstVertex; // the block's first vertex
    std::uint32_t nVertexCount; // vertices in the block
    std::uint32_t nPageUnits;   // units of each vertex's page (record kernel only)
    std::uint32_t _padding;
};

inline std::uint32_t RecordUnits(const SRayRecordHeader& h) {
    return h.nScalarCount + 3 * h.nGeneralCount;
}

struct RayRecordResources {
    LightingResources lighting;             // t0..t6 and the level's constants
    KernelArray<SRayRecordHeader> aHeaders; // u0: one per vertex of the block
    KernelArray<SRecordUnit> aPages;        // u1: nPageUnits per vertex of the block
    const SRecordConstants* constants;      // b0; never null
};

// Walks the ray sets of vertex nFirstVertex + groupIndex once and writes its header and page.
void RayRecordGroup(const RayRecordResources& r, std::uint32_t groupIndex);

struct LightGatherResources {
    KernelArray<const SRayRecordHeader> aHeaders; // t0: the block's
    KernelArray<const SRecordUnit> aUnits;        // t1: the block's, packed
    KernelArray<const float4> aSunLight;          // t2: the sun pass's light
    KernelArray<const SSurface> aSurfaces;        // t3
    KernelArray<const SVertex> aVertices;         // t4
    KernelArray<const SLight> aLights;            // t5
    KernelArray<const float4> aPointLight;        // t6: the point light pass's light (direct)
    // t6 for a bounce: the light of the bounce before times its vertex's surface's albedo.
    KernelArray<const float4> aAlbedoLight;
    KernelArray<const float4> aVertexColors; // t7: the light of the bounce before
    KernelArray<float4> aVertexColorsWrite;  // u0: the light of this bounce
    KernelArray<float4> aVertexAccumulation; // u1
    const SRecordConstants* constants;       // b0; never null
};

// The direct light of a vertex of the block: sun + point lights + the sky light's colour times
// the recorded sky + the recorded emissive light, written to the accumulation.
void DirectLightGroup(const LightGatherResources& r, std::uint32_t groupIndex);

// aVertexColorsWrite[v] = the albedo of vertex v's surface times aVertexColors[v], for vertex
// nFirstVertex + groupIndex: what a hit's scalar weights multiply, read once per weight.
void AlbedoLightGroup(const LightGatherResources& r, std::uint32_t groupIndex);

// One bounce at a vertex of the block: the recorded constant, plus every scalar weight times
// aAlbedoLight at its corner, plus every colour weight times the light of the bounce before;
// written to u0 and added to the accumulation.
void BounceGatherGroup(const LightGatherResources& r, std::uint32_t groupIndex);
