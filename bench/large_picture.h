// SPDX-License-Identifier: MIT
#pragma once

// Large BMP files for the benchmarks: 40-byte header, bottom-up rows, content
// varied enough that the text output has numbers of every length.

#include <cstdint>
#include <vector>

namespace kestrin::bench {

inline constexpr int kLargeSide = 4096;

// A square picture of kLargeSide pixels at 8 (full palette) or 24 bits.
std::vector<std::uint8_t> LargePictureBytes(int bitsPerPixel);

}  // namespace kestrin::bench
