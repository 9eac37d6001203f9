/*
 * Shapes one light value channel by channel, the optional tone map first and the optional sRGB
 * encoding on its result.
 */
#include "bake/PostProcess.h"

#include "platform/math/PortableMath.h"

float ToneMapChannel(float c) {
    return (c * (2.51f * c + 0.03f)) / (c * (2.43f * c + 0.59f) + 0.14f);
}

float LinearToSrgb(float c) {
    if (static_cast<double>(c) <= 0.0031308) {
        return c * 12.92f;
    }
    constexpr float kInverseGamma = 1.0f / 2.4f; // 0.4166666567325592 as a double
    const float power =
        static_cast<float>(vmath::Pow(static_cast<double>(c), static_cast<double>(kInverseGamma)));
    return power * 1.055f - 0.055f;
}

float4 PostProcessLight(float4 light, bool toneMap, bool gammaCorrect) {
    // The fourth channel, which the write-back passes to the host ahead of the other three, goes
    // through the same curves as they do.
    float* channels[4] = {&light.x, &light.y, &light.z, &light.w};
    for (float* c : channels) {
        if (toneMap) {
            *c = ToneMapChannel(*c);
        }
        if (gammaCorrect) {
            *c = LinearToSrgb(*c);
        }
    }
    return light;
}
