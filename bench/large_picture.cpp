#include "large_picture.h"

#include <stdexcept>

namespace kestrin::bench {

namespace {

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> LargePictureBytes(int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24) {
        throw std::invalid_argument("large pictures are made at 8 or 24 bits");
    }
    const std::uint32_t side = kLargeSide;
    const std::uint32_t bytesPerPixel = static_cast<std::uint32_t>(bitsPerPixel) / 8;
    const std::uint32_t rowBytes = (side * bytesPerPixel + 3) / 4 * 4;
    const std::uint32_t paletteBytes = bitsPerPixel == 8 ? 256 * 4 : 0;
    const std::uint32_t pixelOffset = 14 + 40 + paletteBytes;
    const std::uint32_t fileSize = pixelOffset + rowBytes * side;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(fileSize);
    bytes.push_back('B');
    bytes.push_back('M');
    PutLittleEndian(bytes, fileSize, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, pixelOffset, 4);
    PutLittleEndian(bytes, 40, 4);
    PutLittleEndian(bytes, side, 4);
    PutLittleEndian(bytes, side, 4);
    PutLittleEndian(bytes, 1, 2);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(bitsPerPixel), 2);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, rowBytes * side, 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 2835, 4);
    PutLittleEndian(bytes, 0, 4);
    PutLittleEndian(bytes, 0, 4);
    for (std::uint32_t i = 0; i < paletteBytes / 4; ++i) {
        PutLittleEndian(bytes, (i * 0x010203u) & 0xFFFFFFu, 4);
    }
    // xorshift32: cheap, repeatable, and every byte value occurs.
    std::uint32_t state = 0x9E3779B9u;
    for (std::uint32_t row = 0; row < side; ++row) {
        for (std::uint32_t i = 0; i < rowBytes; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            bytes.push_back(i < side * bytesPerPixel ? static_cast<std::uint8_t>(state) : 0);
        }
    }
    return bytes;
}

}  // namespace kestrin::bench
