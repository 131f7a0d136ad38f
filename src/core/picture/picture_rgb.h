// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "core/picture/source_image.h"

namespace kestrin {

// Every pixel of a convertible picture as red, green and blue bytes, rows from
// the top, whatever its depth: indexed pictures through their palette, 16- and
// 32-bit ones through their masks (narrow channels widened).
std::vector<std::uint8_t> PictureRgb(const SourceImage& image);

}  // namespace kestrin
