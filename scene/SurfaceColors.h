#pragma once
// A surface's diffuse and self-emitted colour for the bake, taken from its sector's colormap and
// its material's palette index.

#include "host/HostEditor.h"
#include "scene/GpuTypes.h"
#include "scene/ResourceCaches.h"

#include <cstdint>

struct SurfaceColors {
    float4 albedo;   // rgb reflectance, w = mean of rgb
    float4 emissive; // rgb emitted light, w = mean of rgb
};

// The sRGB transfer function decoded to linear: c / 12.92 up to 0.04045, otherwise
// ((c + 0.055) / 1.055) ^ 2.4 with the power taken in double and rounded back to float.
float SrgbToLinear(float c);

// Without a colormap the surface is mid grey and emits nothing, whatever the flags. With one,
// the material's palette entry gives the albedo and its entry in the light-level row chosen by
// the extra light (ELightBake_ExtraLightEmissive; row 0 otherwise) gives the emissive colour;
// ELightBake_GammaCorrect decodes both to linear. A palette index outside 0..255 counts as 0.
SurfaceColors DeriveSurfaceColors(const std::uint8_t* colormap, const char16_t* material,
                                  double extraLight, std::uint32_t bakeFlags,
                                  CResourceCaches& caches, IHostEditor& host);
