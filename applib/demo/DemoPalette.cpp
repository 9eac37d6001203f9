/*
 * Computes the demo's 256 palette colours from sixteen base colours, and from those the
 * light-level table and the colormap file. Nothing is cached: a palette entry is worked out anew
 * at each use, so the palette and the table cannot drift apart. The light table searches only
 * within an entry's own ramp plus black, which keeps dimmed colours in their hue.
 */
#include "applib/demo/DemoPalette.h"

#include <cmath>
#include <cstring>

namespace {

// Each ramp's colour at full brightness.
constexpr std::array<DemoColor, kDemoRampCount> kRampBase = {{
    {255, 255, 255}, // grey
    {214, 186, 148}, // warm stone
    {160, 166, 178}, // cool stone
    {170, 112, 62},  // wood
    {96, 168, 64},   // grass
    {136, 186, 240}, // sky
    {224, 44, 36},   // red
    {48, 88, 224},   // blue
    {236, 198, 64},  // gold
    {240, 132, 36},  // orange
    {44, 200, 84},   // green
    {152, 64, 196},  // purple
    {44, 172, 172},  // teal
    {176, 76, 56},   // brick
    {176, 220, 236}, // glass
    {255, 226, 160}, // glow
}};

constexpr int kColormapVersion = 30;
constexpr int kHeaderBytes = 64;
constexpr int kLevels = 64;

int Square(int v) {
    return v * v;
}

int DistanceSquared(const DemoColor& a, const std::array<double, 3>& b) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) {
        // Each channel's difference is rounded to a whole number before squaring, so distances are
        // exact integers and ties compare reliably.
        sum += Square(static_cast<int>(
            std::lround(a[static_cast<std::size_t>(c)] - b[static_cast<std::size_t>(c)])));
    }
    return sum;
}

void PutInt32(std::vector<std::uint8_t>& out, std::size_t at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
}

} // namespace

// The index must lie in 0..255, as it picks the base colour unchecked. Index 28 is ramp 1, shade
// 12: the fraction is 13 / 16 = 0.8125, and {214, 186, 148} becomes {174, 151, 120}.
DemoColor DemoPaletteColor(int index) {
    const int ramp = index / kDemoShadeCount;
    const int shade = index % kDemoShadeCount;
    const DemoColor& base = kRampBase[static_cast<std::size_t>(ramp)];
    // Greys run from black to white; other ramps from a dark shade to their base colour.
    const double fraction = ramp == static_cast<int>(DemoRamp::Grey)
                                ? shade / 15.0
                                : (shade + 1) / static_cast<double>(kDemoShadeCount);
    DemoColor out{};
    for (std::size_t c = 0; c < 3; ++c) {
        out[c] = static_cast<std::uint8_t>(std::lround(base[c] * fraction));
    }
    return out;
}

int DemoLightLevelIndex(int level, int index) {
    const int ramp = index / kDemoShadeCount;
    if (ramp == static_cast<int>(DemoRamp::Glow)) {
        return index;
    }
    const DemoColor own = DemoPaletteColor(index);
    const double scale = level / static_cast<double>(kLevels - 1);
    const std::array<double, 3> target = {own[0] * scale, own[1] * scale, own[2] * scale};
    // The entry itself wins ties, so full brightness is the identity.
    int best = index;
    int bestDistance = DistanceSquared(own, target);
    const auto consider = [&](int candidate) {
        const int distance = DistanceSquared(DemoPaletteColor(candidate), target);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    };
    // Black is offered outside the loop because only the grey ramp contains it; other ramps stop
    // at 1/16 of their base. At level 0 the target is black, so entry 0 wins at distance 0 for any
    // ramp but the self-lit one.
    consider(0);
    for (int shade = 0; shade < kDemoShadeCount; ++shade) {
        consider(ramp * kDemoShadeCount + shade);
    }
    return best;
}

std::vector<std::uint8_t> BuildDemoColormapFile() {
    // 64 + 768 + 64 * 256 = 17216 bytes, which the two loops below fill exactly after the header.
    std::vector<std::uint8_t> out(kHeaderBytes + 768 + kLevels * 256, 0);
    std::memcpy(out.data(), "CMP ", 4);
    PutInt32(out, 4, kColormapVersion);
    std::size_t at = kHeaderBytes;
    for (int i = 0; i < 256; ++i) {
        const DemoColor color = DemoPaletteColor(i);
        for (const std::uint8_t channel : color) {
            out[at++] = channel;
        }
    }
    for (int level = 0; level < kLevels; ++level) {
        for (int i = 0; i < 256; ++i) {
            out[at++] = static_cast<std::uint8_t>(DemoLightLevelIndex(level, i));
        }
    }
    return out;
}
