/*
 * Encodes a picture to PNG in memory through stb_image_write, whose implementation is compiled
 * here without its file output.
 */
#include "applib/render/PngEncode.h"

#include <climits>
#include <cstddef>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace {

// Appends, so the result is complete however many pieces arrive.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
    std::vector<std::uint8_t> out;
    // Bounds the width so that the row stride, width * 3, fits an int, and rejects a pixel buffer
    // whose size disagrees with the dimensions.
    if (image.Empty() || image.width > INT_MAX / 3 ||
        image.rgb.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        return out;
    }
    if (stbi_write_png_to_func(&AppendBytes, &out, image.width, image.height, 3, image.rgb.data(),
                               image.width * 3) == 0) {
        out.clear();
    }
    return out;
}
