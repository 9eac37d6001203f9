#pragma once
// PNG encoding of a picture (8-bit RGB, no metadata, so equal pictures give equal bytes).

#include "applib/render/RenderImage.h"

#include <cstdint>
#include <vector>

// The PNG file's bytes, or nothing when the picture is empty or cannot be encoded.
std::vector<std::uint8_t> EncodePng(const Image& image);
