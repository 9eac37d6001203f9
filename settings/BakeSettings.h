#pragma once
// The sixteen bake settings, the flag word built from them, and the settings-derived values of
// the kernels' constant record.

#include "scene/SceneRecords.h"

#include <cstdint>

// Members in their fixed order. The dialog writes 0/1 into the on/off settings; anything other
// than 0 counts as on. Values loaded from a level are kept as they stand.
struct BakeSettings {
    std::int32_t bake_point_lights = 1;
    std::int32_t bake_sun_light = 1;
    std::int32_t bake_sky_light = 1;
    std::int32_t bake_emissive_light = 1;
    std::int32_t bake_indirect_light = 1;
    std::int32_t gamma_correct = 1;
    std::int32_t extra_light_emissive = 0;
    std::int32_t physical_falloff = 1;
    std::int32_t tone_map = 0;
    std::int32_t allow_light_cleave = 0;
    std::int32_t allow_sun_light_cleave = 0;
    std::int32_t sky_color_from_materials = 0;
    std::int32_t sky_emissive_ray_count = 1024;
    std::int32_t indirect_ray_count = 1024;
    std::int32_t indirect_bounces = 3;
    std::int32_t normal_smoothing_angle = 35;

    bool operator==(const BakeSettings&) const = default;
};

// The flag word of a bake: the scope bit (0, ELightBake_Selected or ELightBake_VisibleLayers)
// plus one bit for every on/off setting that is not 0.
std::uint32_t BuildBakeFlags(const BakeSettings& settings, std::uint32_t scope);

// The fixed flag word of the Cleave All command: every light and the sun may be cleaved.
inline constexpr std::uint32_t kCleaveAllBakeFlags =
    ELightBake_Lights | ELightBake_Sun | ELightBake_AllowLightCleave | ELightBake_AllowSunCleave;
static_assert(kCleaveAllBakeFlags == 0x3003);

// Cosine of the smoothing angle: the angle as float times the float constant 0.017453289
// (just below pi/180), cosine in double, rounded to float.
float NormalSmoothCos(std::int32_t angleDegrees);
