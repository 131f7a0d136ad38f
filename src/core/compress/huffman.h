// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrin {

// Huffman streams with optimal code lengths: of the bytes of `data` (type
// 0x28), or of its 4-bit halves, low half first (type 0x24). The tree always
// has two leaves at least and the bit stream one word at least, so empty and
// one-symbol data unpack like any other. Throw Error when `data` is too large.
std::vector<std::uint8_t> CompressHuffman8(std::span<const std::uint8_t> data);
std::vector<std::uint8_t> CompressHuffman4(std::span<const std::uint8_t> data);

// The data that a Huffman stream of type 0x28 or 0x24 unpacks to. Throw
// Error: Truncated when the tree or the bit stream ends first, Malformed for
// another header type, a bit stream off its word, a child outside the tree's
// table or, in 4-bit streams, a leaf above 15.
std::vector<std::uint8_t> DecompressHuffman8(std::span<const std::uint8_t> stream);
std::vector<std::uint8_t> DecompressHuffman4(std::span<const std::uint8_t> stream);

}  // namespace kestrin
