/*
 * Translates the user's settings into the values a bake works with: a word of option bits and a
 * cosine threshold. Both functions depend on their arguments alone.
 */
#include "settings/BakeSettings.h"

#include "platform/math/PortableMath.h"

#include <bit>

std::uint32_t BuildBakeFlags(const BakeSettings& s, std::uint32_t scope) {
    // Starting from the scope keeps its bit. The default settings with ELightBake_Selected give
    // 0x4BF.
    std::uint32_t flags = scope;
    const auto add = [&flags](std::int32_t setting, std::uint32_t bit) {
        if (setting != 0) {
            flags |= bit;
        }
    };
    add(s.bake_point_lights, ELightBake_Lights);
    add(s.bake_sun_light, ELightBake_Sun);
    add(s.bake_sky_light, ELightBake_Sky);
    add(s.bake_emissive_light, ELightBake_Emissive);
    add(s.bake_indirect_light, ELightBake_Indirect);
    add(s.gamma_correct, ELightBake_GammaCorrect);
    add(s.extra_light_emissive, ELightBake_ExtraLightEmissive);
    add(s.tone_map, ELightBake_ToneMap);
    add(s.physical_falloff, ELightBake_PhysicalFalloff);
    add(s.sky_color_from_materials, ELightBake_SkyColorFromMaterial);
    add(s.allow_light_cleave, ELightBake_AllowLightCleave);
    add(s.allow_sun_light_cleave, ELightBake_AllowSunCleave);
    return flags;
}

// The default of 35 degrees becomes about 0.6109 radians and a cosine of about 0.819.
float NormalSmoothCos(std::int32_t angleDegrees) {
    // Given by bit pattern, so the factor is exactly this float.
    const float degToRad = std::bit_cast<float>(0x3C8EFA33u); // 0.017453289f
    const float radians = static_cast<float>(angleDegrees) * degToRad;
    return static_cast<float>(vmath::Cos(static_cast<double>(radians)));
}
