#include "scene/SurfaceColors.h"

#include "platform/math/PortableMath.h"
#include "scene/SceneRecords.h"

namespace {

float ByteToUnit(std::uint8_t b) {
    return static_cast<float>(b) / 255.0f;
}

float4 PaletteColor(const std::uint8_t* colormap, int index) {
    const std::uint8_t* rgb = colormap + 3 * index;
    return {ByteToUnit(rgb[0]), ByteToUnit(rgb[1]), ByteToUnit(rgb[2]), 0.0f};
}

float4 DecodeRgb(float4 c) {
    return {SrgbToLinear(c.x), SrgbToLinear(c.y), SrgbToLinear(c.z), c.w};
}

// Written as a comparison rather than std::max so that a NaN factor leaves c as it was.
float Brighten(float c, float x) {
    const float scaled = c * x;
    return scaled > c ? scaled : c;
}

// The kernels' channel mean, summed in this order.
float4 WithMean(float4 c) {
    return {c.x, c.y, c.z, (c.y + c.x + c.z) / 3.0f};
}

// Extra light 0..1 spread over the 64 rows; NaN and negatives give row 0.
int LightLevelRow(float x) {
    const float clamped = x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
    return static_cast<int>(clamped * 63.0f);
}

} // namespace

float SrgbToLinear(float c) {
    if (c <= 0.04045f) {
        return c / 12.92f;
    }
    const float base = (c + 0.055f) / 1.055f;
    return static_cast<float>(vmath::Pow(static_cast<double>(base), static_cast<double>(2.4f)));
}

SurfaceColors DeriveSurfaceColors(const std::uint8_t* colormap, const char16_t* material,
                                  double extraLight, std::uint32_t bakeFlags,
                                  CResourceCaches& caches, IHostEditor& host) {
    if (colormap == nullptr) {
        return {WithMean({0.5f, 0.5f, 0.5f, 0.0f}), WithMean({0.0f, 0.0f, 0.0f, 0.0f})};
    }

    const bool bExtraLight = (bakeFlags & ELightBake_ExtraLightEmissive) != 0;
    const float x = static_cast<float>(extraLight);
    const int nRow = bExtraLight ? LightLevelRow(x) : 0;

    std::int32_t nIndex = caches.GetMaterialColorIndex(host, material);
    if (nIndex < 0 || nIndex > 255) {
        nIndex = 0; // the palette has 256 entries; a stray index must not read past it
    }
    float4 albedo = PaletteColor(colormap, nIndex);
    const std::uint8_t* lightLevels = colormap + kColormapPaletteBytes;
    float4 emissive = PaletteColor(colormap, lightLevels[nRow * 256 + nIndex]);

    if ((bakeFlags & ELightBake_GammaCorrect) != 0) {
        albedo = DecodeRgb(albedo);
        emissive = DecodeRgb(emissive);
    }
    if (bExtraLight) {
        emissive = {Brighten(emissive.x, x), Brighten(emissive.y, x), Brighten(emissive.z, x),
                    0.0f};
    }
    return {WithMean(albedo), WithMean(emissive)};
}
