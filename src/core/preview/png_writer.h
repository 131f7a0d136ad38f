// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "core/picture/preview_image.h"

namespace kestrin {

// `picture` as a PNG file of 8-bit RGBA, with nothing in it but the pixels,
// so that the same picture always gives the same bytes. Throws
// std::bad_alloc when memory cannot be had.
std::vector<std::uint8_t> EncodePng(const PreviewImage& picture);

}  // namespace kestrin
