// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrin {

// The shortest RLE stream (type 0x30) of `data`. Throws Error when `data` is
// too large.
std::vector<std::uint8_t> CompressRle(std::span<const std::uint8_t> data);

// The data that an RLE stream unpacks to. Throws Error: Truncated when the
// stream ends first, Malformed for another header type or a block past the
// header's size.
std::vector<std::uint8_t> DecompressRle(std::span<const std::uint8_t> stream);

}  // namespace kestrin
