#pragma once
// Fixed-layout records exchanged with the host's level interface. The caller zeroes a record
// and passes a field mask that chooses the groups the host fills (read) or takes over (write).
// The layout is the host's binary contract on 32-bit Windows (4-byte packing, 4-byte pointers);
// on 64-bit builds the pointers widen and everything after them moves, which is fine because
// both sides of the interface are compiled together there.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 4)

struct HostLevelHeader {
    std::uint8_t reserved[156];
    const char16_t* masterColormap; // offset 156; file name of the master colormap, may be null
};

struct HostSectorRecord {
    std::uint32_t flags; // kHostSector_ bits
    std::uint32_t reserved0;
    double light; // the sector's light value
    std::uint32_t reserved1;
    const char16_t* colormap; // offset 20; file name of the sector's colormap, may be null
    std::uint32_t reserved2[6];
    std::int32_t layer; // offset 48 (32-bit); editor layer
};

struct HostSurfaceRecord {
    std::int32_t adjoinSector;  // negative for a solid surface
    std::int32_t adjoinSurface; // mirror surface within adjoinSector
    std::uint32_t adjoinFlags;  // kHostAdjoin_ bits
    std::uint32_t surfaceFlags; // kHostSurface_ bits
    std::uint32_t faceFlags;    // kHostFace_ bits
    const char16_t* material;   // offset 20; null when the surface has none
    std::int32_t geometryMode;  // offset 24 (32-bit); 0 = not drawn
    std::int32_t lightingMode;  // offset 28 (32-bit)
    std::uint32_t reserved0;
    double extraLight; // offset 36 (32-bit)
    std::uint32_t reserved1[2];
};

struct HostLightRecord {
    double position[3];
    double intensity; // monochrome intensity
    double range;
    float color[3];
    float colorScale;
    std::uint8_t reserved[8]; // written as zero by the plug-in
    std::uint32_t flags;      // kHostLight_ bits
    std::int32_t layer;
};

#pragma pack(pop)

// The flag bits the records carry, named only here: every program that reads or writes a
// record's flags uses these names. The bake's light record keeps the light flags as its own
// enumeration, checked against these where the bake copies them.

// HostLightRecord::flags.
inline constexpr std::uint32_t kHostLight_NotBlocked = 0x1; // casts no shadows
inline constexpr std::uint32_t kHostLight_Sun = 0x2;        // the level's sun
inline constexpr std::uint32_t kHostLight_Sky = 0x4;        // the level's sky light
// Sets the sun's direction together with the sun: from the anchor towards the sun.
inline constexpr std::uint32_t kHostLight_Anchor = 0x8;
inline constexpr std::uint32_t kHostLight_SpotLight = 0x10;
inline constexpr std::uint32_t kHostLight_Ambient = 0x20; // multiplies the light gathered so far
inline constexpr std::uint32_t kHostLight_Cleave = 0x40;  // cleaves the surfaces along its shadows

// HostSurfaceRecord::surfaceFlags.
inline constexpr std::uint32_t kHostSurface_CogLinked = 0x2; // a script names it: never cut
inline constexpr std::uint32_t kHostSurface_HorizonSky = 0x200;
inline constexpr std::uint32_t kHostSurface_CeilingSky = 0x400;
// HostSurfaceRecord::faceFlags.
inline constexpr std::uint32_t kHostFace_Translucent = 0x2;
// HostSurfaceRecord::adjoinFlags.
inline constexpr std::uint32_t kHostAdjoin_Drawn = 0x1;
inline constexpr std::uint32_t kHostAdjoin_Unusable = 0x80000000u; // no usable adjoin
// HostSectorRecord::flags: either bit keeps the sector's light value through a bake.
inline constexpr std::uint32_t kHostSector_KeepLight1 = 0x20000000u;
inline constexpr std::uint32_t kHostSector_KeepLight2 = 0x40000000u;

// Field groups. A read fills only the masked groups; a write changes only them.
namespace HostMask {
inline constexpr std::uint32_t kHeaderMasterColormap = 0x1000;
inline constexpr std::uint32_t kHeaderAll = 0x1fff;

inline constexpr std::uint32_t kSectorFlags = 0x1;
inline constexpr std::uint32_t kSectorLight = 0x2;
inline constexpr std::uint32_t kSectorColormap = 0x4;
inline constexpr std::uint32_t kSectorLayer = 0x80;
inline constexpr std::uint32_t kSectorAll = 0xff;

inline constexpr std::uint32_t kSurfaceAdjoin = 0x1; // adjoined sector and surface
inline constexpr std::uint32_t kSurfaceAdjoinFlags = 0x2;
inline constexpr std::uint32_t kSurfaceFlags = 0x4;
inline constexpr std::uint32_t kSurfaceFaceFlags = 0x8;
inline constexpr std::uint32_t kSurfaceMaterial = 0x10;
inline constexpr std::uint32_t kSurfaceGeometryMode = 0x20;
inline constexpr std::uint32_t kSurfaceLightingMode = 0x40;
inline constexpr std::uint32_t kSurfaceExtraLight = 0x100;
inline constexpr std::uint32_t kSurfaceVisibility = 0x3f; // the groups the visibility test reads
inline constexpr std::uint32_t kSurfaceAll = 0x3ff;

inline constexpr std::uint32_t kLightPosition = 0x1;
inline constexpr std::uint32_t kLightIntensity = 0x2;
inline constexpr std::uint32_t kLightRange = 0x4;
inline constexpr std::uint32_t kLightColor = 0x8;
inline constexpr std::uint32_t kLightColorScale = 0x10;
inline constexpr std::uint32_t kLightReserved = 0x20;
inline constexpr std::uint32_t kLightFlags = 0x40;
inline constexpr std::uint32_t kLightLayer = 0x80;
inline constexpr std::uint32_t kLightAll = 0xff;
} // namespace HostMask

// Offsets that do not depend on the pointer size hold on every build.
static_assert(offsetof(HostSectorRecord, flags) == 0);
static_assert(offsetof(HostSectorRecord, light) == 8);
static_assert(offsetof(HostSectorRecord, colormap) == 20);
static_assert(offsetof(HostSurfaceRecord, adjoinSector) == 0);
static_assert(offsetof(HostSurfaceRecord, adjoinSurface) == 4);
static_assert(offsetof(HostSurfaceRecord, adjoinFlags) == 8);
static_assert(offsetof(HostSurfaceRecord, surfaceFlags) == 12);
static_assert(offsetof(HostSurfaceRecord, faceFlags) == 16);
static_assert(offsetof(HostSurfaceRecord, material) == 20);
static_assert(offsetof(HostLightRecord, position) == 0);
static_assert(offsetof(HostLightRecord, intensity) == 24);
static_assert(offsetof(HostLightRecord, range) == 32);
static_assert(offsetof(HostLightRecord, color) == 40);
static_assert(offsetof(HostLightRecord, colorScale) == 52);
static_assert(offsetof(HostLightRecord, reserved) == 56);
static_assert(offsetof(HostLightRecord, flags) == 64);
static_assert(offsetof(HostLightRecord, layer) == 68);
static_assert(sizeof(HostLightRecord) == 72);
static_assert(offsetof(HostLevelHeader, masterColormap) == 156);

#if UINTPTR_MAX == 0xffffffffu
// The host's 32-bit layout, checked by the 32-bit compile of the test command.
static_assert(sizeof(HostLevelHeader) == 160);
static_assert(sizeof(HostSectorRecord) == 52);
static_assert(offsetof(HostSectorRecord, layer) == 48);
static_assert(sizeof(HostSurfaceRecord) == 52);
static_assert(offsetof(HostSurfaceRecord, geometryMode) == 24);
static_assert(offsetof(HostSurfaceRecord, lightingMode) == 28);
static_assert(offsetof(HostSurfaceRecord, extraLight) == 36);
#endif
