#pragma once

#include <cstdint>
#include <vector>

#include "input/bmp_decoder.h"

namespace kestrin {

// The picture in displayable form: 8-bit red, green, blue, alpha (255) per
// pixel, rows top first, no padding. Made once per load.
struct PreviewImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

PreviewImage MakePreview(const DecodedPicture& picture);

}  // namespace kestrin
