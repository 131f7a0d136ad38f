// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrin {

enum class CompressionMethod { None, Lz77, Rle, Huffman8, Huffman4 };

// The stream of `method` that the console's BIOS unpacks back into `data`:
// header, body, zero padding to a multiple of 4 bytes. None returns `data` as
// it is, with no header and no size limit. The other methods throw Error, with
// the size in its text, for data of 2^24 bytes or more.
std::vector<std::uint8_t> Compress(CompressionMethod method, std::span<const std::uint8_t> data);

// The data that a stream of `method` unpacks to; None returns `stream` as it
// is. Throws Error, with its kind, for a stream that is not of `method`, ends
// early or cannot be unpacked.
std::vector<std::uint8_t> Decompress(CompressionMethod method,
                                     std::span<const std::uint8_t> stream);

}  // namespace kestrin
