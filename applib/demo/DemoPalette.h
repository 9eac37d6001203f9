#pragma once
// The demo project's colormap: a 256-colour palette of sixteen ramps (greys, stone, wood,
// grass, sky, saturated colours and one ramp of self-lit colours) and its 64 light-level rows.

#include <array>
#include <cstdint>
#include <vector>

// Each ramp holds 16 shades, darkest first, at palette indices ramp * 16 + shade.
enum class DemoRamp : int {
    Grey = 0, // shade 0 is black, shade 15 white
    WarmStone,
    CoolStone,
    Wood,
    Grass,
    Sky,
    Red,
    Blue,
    Gold,
    Orange,
    Green,
    Purple,
    Teal,
    Brick,
    Glass,
    Glow, // self-lit: every light level shows these at full brightness
};

inline constexpr int kDemoRampCount = 16;
inline constexpr int kDemoShadeCount = 16;

constexpr int DemoPaletteIndex(DemoRamp ramp, int shade) {
    return static_cast<int>(ramp) * kDemoShadeCount + shade;
}

using DemoColor = std::array<std::uint8_t, 3>;

// Palette entry i.
DemoColor DemoPaletteColor(int index);

// Light-level row `level` (0 darkest, 63 full brightness) maps palette index `index` to the
// entry of its own ramp (or black) nearest its colour scaled by level / 63; self-lit entries
// map to themselves at every level.
int DemoLightLevelIndex(int level, int index);

// The whole colormap file: 64-byte header ("CMP ", version 30), palette, light-level rows.
std::vector<std::uint8_t> BuildDemoColormapFile();
