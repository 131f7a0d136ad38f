// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

namespace kestrin {

// A picture in displayable form: 8-bit red, green, blue, alpha per pixel,
// rows top first, no padding. The dialog's picture of a load is opaque; a
// rebuilt export's may have transparent pixels (alpha 0).
struct PreviewImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

}  // namespace kestrin
