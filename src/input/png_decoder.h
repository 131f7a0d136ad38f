// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "input/decode_result.h"

namespace kestrin {

// Bytes in, picture or error out, laid out exactly as DecodeBmp lays out the
// same pixels, so that both give the same exports. Palette PNGs of 1, 2, 4 and
// 8 bits keep their depth and indices, with the palette from PLTE (entries it
// lacks are black); greyscale PNGs of those depths become indexed pictures over
// the grey ramp; every other form becomes a 24-bit picture of blue, green, red,
// with 16-bit channels cut to their top 8 bits and alpha dropped. Interlaced
// files are decoded; transparency, gamma and colour profiles change nothing.
// The size limits are DecodeBmp's; only when memory cannot be had does it
// throw (std::bad_alloc).
DecodeResult DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace kestrin
