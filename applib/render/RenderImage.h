#pragma once
// An 8-bit RGB picture, rows from the top, three bytes per pixel.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // width * height * 3 bytes

    bool Empty() const { return width <= 0 || height <= 0; }
    std::array<std::uint8_t, 3> Pixel(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x)) *
                               3;
        return {rgb[at], rgb[at + 1], rgb[at + 2]};
    }
};
