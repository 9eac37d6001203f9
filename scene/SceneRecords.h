#pragma once
// The flat records that mirror the level for the kernels. The layouts are a device-visible
// format: every offset, size and padding field is binding and checked below.

#include "scene/GpuTypes.h"

#include <cstddef>
#include <cstdint>

struct SSector {
    std::uint32_t nFirstSurface; // index in aSurfaces of the sector's first surface
    std::uint32_t nNumSurfaces;
    std::int32_t nLayerIndex;
    std::uint32_t _padding;
    float4 center; // xyz: midpoint of the sector's bounding box
};

struct SSurface {
    float4 albedo;   // rgb diffuse reflectance, w = mean of rgb
    float4 emissive; // rgb self-emitted light, w = mean of rgb
    float4 normal;   // xyz: unit normal pointing into the owning sector
    std::uint32_t nFirstVertex;
    std::uint32_t nNumVertices;
    std::int32_t nAdjoinSector; // -1 for a solid surface
    std::uint32_t nFlags;       // ESurfaceFlags
};

struct SVertex {
    std::uint32_t nSectorIndex;
    std::uint32_t nSurfaceIndex; // index in aSurfaces
    uint2 nLocalData;            // x: host surface index within the sector, y: corner index
    float4 position;
};

struct SLight {
    std::uint32_t nFlags; // ELightFlags, the host's flag word unchanged
    std::int32_t nSectorIndex;
    std::int32_t nLayerIndex;
    float range;
    float4 position; // w = 1
    float4 color;    // rgb = colour x scale (linearised with gamma correction), w = intensity
};

struct SLevelInfo {
    std::int32_t nSunLightIndex;
    std::int32_t nSkyLightIndex;
    std::int32_t nAnchorLightIndex;
    std::int32_t _padding;
    std::int32_t nTotalSectors;
    std::int32_t nTotalSurfaces;
    std::int32_t nTotalVertices;
    std::int32_t nTotalLights;
    std::uint32_t nBakeFlags;
    std::int32_t nSkyEmissiveRays;
    std::int32_t nIndirectRays;
    float normalSmoothCos;
    int4 _padding2;
};

enum ESurfaceFlags : std::uint32_t {
    EGpuSurface_IsHorizonSky = 0x1,
    EGpuSurface_IsCeilingSky = 0x2,
    EGpuSurface_IsSky = 0x3,
    EGpuSurface_IsVisible = 0x4,
    EGpuSurface_IsTranslucent = 0x8,
};

enum ELightFlags : std::uint32_t {
    ELight_NotBlocked = 0x1,
    ELight_Sun = 0x2,
    ELight_Sky = 0x4,
    ELight_Anchor = 0x8,
    ELight_SpotLight = 0x10,
    ELight_Ambient = 0x20,
    ELight_Cleave = 0x40, // read only by the cleave; no kernel tests it
};

// The bake flag word. Shared with the kernels, which test the same values.
enum ELightBakeFlags : std::uint32_t {
    ELightBake_Lights = 0x1,
    ELightBake_Sun = 0x2,
    ELightBake_Sky = 0x4,
    ELightBake_Emissive = 0x8,
    ELightBake_Indirect = 0x10,
    ELightBake_Selected = 0x20,
    ELightBake_VisibleLayers = 0x40,
    ELightBake_GammaCorrect = 0x80,
    ELightBake_ExtraLightEmissive = 0x100,
    ELightBake_ToneMap = 0x200,
    ELightBake_PhysicalFalloff = 0x400,
    ELightBake_SkyColorFromMaterial = 0x800,
    ELightBake_AllowLightCleave = 0x1000,
    ELightBake_AllowSunCleave = 0x2000,
};

// Bit sets of sectors and layers: bit i % 32 of word i / 32, least significant bit first.
inline constexpr std::uint32_t BitSetWordCount(std::uint32_t count) { return (count + 31) / 32; }
inline bool BitSetTest(const std::uint32_t* words, std::uint32_t index) {
    return (words[index / 32] >> (index % 32)) & 1u;
}
inline void BitSetSet(std::uint32_t* words, std::uint32_t index) {
    words[index / 32] |= 1u << (index % 32);
}

static_assert(sizeof(SSector) == 32);
static_assert(offsetof(SSector, nFirstSurface) == 0 && offsetof(SSector, nNumSurfaces) == 4);
static_assert(offsetof(SSector, nLayerIndex) == 8 && offsetof(SSector, _padding) == 12);
static_assert(offsetof(SSector, center) == 16);

static_assert(sizeof(SSurface) == 64);
static_assert(offsetof(SSurface, albedo) == 0 && offsetof(SSurface, emissive) == 16);
static_assert(offsetof(SSurface, normal) == 32 && offsetof(SSurface, nFirstVertex) == 48);
static_assert(offsetof(SSurface, nNumVertices) == 52 && offsetof(SSurface, nAdjoinSector) == 56);
static_assert(offsetof(SSurface, nFlags) == 60);

static_assert(sizeof(SVertex) == 32);
static_assert(offsetof(SVertex, nSectorIndex) == 0 && offsetof(SVertex, nSurfaceIndex) == 4);
static_assert(offsetof(SVertex, nLocalData) == 8 && offsetof(SVertex, position) == 16);

static_assert(sizeof(SLight) == 48);
static_assert(offsetof(SLight, nFlags) == 0 && offsetof(SLight, nSectorIndex) == 4);
static_assert(offsetof(SLight, nLayerIndex) == 8 && offsetof(SLight, range) == 12);
static_assert(offsetof(SLight, position) == 16 && offsetof(SLight, color) == 32);

static_assert(sizeof(SLevelInfo) == 64);
static_assert(offsetof(SLevelInfo, nSunLightIndex) == 0);
static_assert(offsetof(SLevelInfo, nSkyLightIndex) == 4);
static_assert(offsetof(SLevelInfo, nAnchorLightIndex) == 8);
static_assert(offsetof(SLevelInfo, _padding) == 12);
static_assert(offsetof(SLevelInfo, nTotalSectors) == 16);
static_assert(offsetof(SLevelInfo, nTotalSurfaces) == 20);
static_assert(offsetof(SLevelInfo, nTotalVertices) == 24);
static_assert(offsetof(SLevelInfo, nTotalLights) == 28);
static_assert(offsetof(SLevelInfo, nBakeFlags) == 32);
static_assert(offsetof(SLevelInfo, nSkyEmissiveRays) == 36);
static_assert(offsetof(SLevelInfo, nIndirectRays) == 40);
static_assert(offsetof(SLevelInfo, normalSmoothCos) == 44);
static_assert(offsetof(SLevelInfo, _padding2) == 48);
