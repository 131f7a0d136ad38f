// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrin {

// The shortest LZ77 stream (type 0x10) of `data` that has no reference at
// distance 1, so that the BIOS can unpack it into video memory as well.
// Large inputs are searched on several threads. Throws Error when `data` is
// too large.
std::vector<std::uint8_t> CompressLz77(std::span<const std::uint8_t> data);

// The data that an LZ77 stream unpacks to, as the BIOS unpacks it. Throws
// Error: Truncated when the stream ends first, Malformed for another header
// type, a reference before the start or a block past the header's size.
std::vector<std::uint8_t> DecompressLz77(std::span<const std::uint8_t> stream);

}  // namespace kestrin
