// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "core/picture/source_image.h"

namespace kestrin {

// The picture in displayable form: 8-bit red, green, blue, alpha (255) per
// pixel, rows top first, no padding. Made once per load.
struct PreviewImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// Throws std::invalid_argument when the picture's fields contradict each other:
// buffers missing or not as long as the geometry says, or unusable masks.
PreviewImage MakePreview(const SourceImage& picture);

}  // namespace kestrin
