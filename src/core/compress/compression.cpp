// SPDX-License-Identifier: MIT
#include "core/compress/compression.h"

#include <stdexcept>

#include "core/compress/huffman.h"
#include "core/compress/lz77.h"
#include "core/compress/rle.h"

namespace kestrin {

// None returns a copy, so the caller owns the result whichever method is chosen. The switch has no
// default, which lets a compiler warn when a new method is not handled here.
std::vector<std::uint8_t> Compress(CompressionMethod method, std::span<const std::uint8_t> data) {
    switch (method) {
        case CompressionMethod::None:
            return {data.begin(), data.end()};
        case CompressionMethod::Lz77:
            return CompressLz77(data);
        case CompressionMethod::Rle:
            return CompressRle(data);
        case CompressionMethod::Huffman8:
            return CompressHuffman8(data);
        case CompressionMethod::Huffman4:
            return CompressHuffman4(data);
    }
    // Reached only by a value that matches no case, such as an integer cast to the enum.
    throw std::logic_error("unknown compression method");
}

// The method comes from the caller and isn't looked up in the stream, so it has to be the one the
// stream was compressed with.
std::vector<std::uint8_t> Decompress(CompressionMethod method,
                                     std::span<const std::uint8_t> stream) {
    switch (method) {
        case CompressionMethod::None:
            return {stream.begin(), stream.end()};
        case CompressionMethod::Lz77:
            return DecompressLz77(stream);
        case CompressionMethod::Rle:
            return DecompressRle(stream);
        case CompressionMethod::Huffman8:
            return DecompressHuffman8(stream);
        case CompressionMethod::Huffman4:
            return DecompressHuffman4(stream);
    }
    throw std::logic_error("unknown compression method");
}

}  // namespace kestrin
