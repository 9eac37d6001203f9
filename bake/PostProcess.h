#pragma once
// Per-channel post-processing of baked light before it is stored in the host.

#include "scene/GpuTypes.h"

// The filmic curve (c (2.51 c + 0.03)) / (c (2.43 c + 0.59) + 0.14), single precision, unclamped.
float ToneMapChannel(float c);

// The sRGB encoding: c * 12.92 up to 0.0031308, else 1.055 * c^(1/2.4) - 0.055 with the power
// taken in double precision and rounded to float before the last two steps.
float LinearToSrgb(float c);

// Applies the tone map and then the gamma encoding to all four channels, as the flags ask.
float4 PostProcessLight(float4 light, bool toneMap, bool gammaCorrect);
