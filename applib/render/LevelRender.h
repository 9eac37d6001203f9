#pragma once
// Draws the vertex-lit level of any host to a picture: every drawn surface, Gouraud-shaded with
// its corners' stored light times the surface's colour, z-buffered, seen from outside the
// level. The same level gives the same bytes on every run.

#include "applib/render/RenderImage.h"
#include "host/HostEditor.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

struct RenderOptions {
    // Only surfaces whose inner face (the side their normal points to) turns towards the eye
    // are drawn, so the level is seen from outside with the near walls and ceilings left out.
    enum class View {
        Iso, // from above the level's low-x, low-y corner, looking along (1, 1, -1)
        Top, // straight down, +y up: floors only, and no sky
    };
    View view = View::Iso;
    int width = 1280;
    int height = 800;
    float exposure = 1.0f; // scales the lit colour before it is clamped to 0..1
    float gamma = 1.0f;    // applied after the clamp as c^(1/gamma); 1 leaves values as stored
};

inline constexpr int kMaxRenderSize = 16384;

// Colours of what is not lit: the empty background and sky surfaces.
inline constexpr std::array<std::uint8_t, 3> kRenderBackgroundRgb = {33, 33, 41};
inline constexpr std::array<std::uint8_t, 3> kRenderSkyRgb = {135, 194, 242};
// Share of a translucent surface's colour in the blend with what lies behind it.
inline constexpr float kRenderTranslucentAlpha = 90.0f / 255.0f;

// Empty when the options can be drawn; otherwise what is wrong with them.
std::string CheckRenderOptions(const RenderOptions& options);

// The picture, or an empty one when the options are unusable or the host has no level.
Image RenderLevel(IHostEditor& host, const RenderOptions& options);

// Renders and writes an 8-bit RGB PNG, atomically. False, with `error` set when given, when the
// options are unusable, the host has no level, or the file cannot be written: `out` is one of
// `inputs`, exists and is not a regular file, or the write fails.
bool RenderLevelToPng(IHostEditor& host, const RenderOptions& options,
                      const std::filesystem::path& out, std::string* error,
                      std::span<const std::filesystem::path> inputs = {});
