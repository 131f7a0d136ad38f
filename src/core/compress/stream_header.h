// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrin {

// The type byte that opens each compressed stream.
inline constexpr std::uint8_t kLz77StreamType = 0x10;
inline constexpr std::uint8_t kRleStreamType = 0x30;
inline constexpr std::uint8_t kHuffman8StreamType = 0x28;
inline constexpr std::uint8_t kHuffman4StreamType = 0x24;

// The header's 24-bit size field holds at most this many bytes of data.
inline constexpr std::size_t kLargestStreamInput = 0xFFFFFF;

// A stream's first four bytes: the little-endian word type | size << 8.
// Throws Error, naming the size, when `size` does not fit the header.
std::vector<std::uint8_t> StartStream(std::uint8_t type, std::size_t size);

// Zero bytes up to the next multiple of 4, as the BIOS reads whole words.
void PadStream(std::vector<std::uint8_t>& stream);

}  // namespace kestrin
