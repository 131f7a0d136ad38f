// SPDX-License-Identifier: MIT
#include "large_picture.h"

#include <stdexcept>
#include <utility>

#include "bmp_fixtures.h"

namespace kestrin::bench {

// Makes a square BMP of pseudo-random pixels in memory, refusing depths other than 8 and 24 before
// any work. The generator starts from a fixed seed, so a depth gives the same bytes on every call.
// Its state runs on from row to row.
std::vector<std::uint8_t> LargePictureBytes(int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24) {
        throw std::invalid_argument("large pictures are made at 8 or 24 bits");
    }
    const std::uint32_t side = kLargeSide;
    const std::uint32_t bytesPerPixel = static_cast<std::uint32_t>(bitsPerPixel) / 8;
    // Rounded up to the 4-byte row boundary of BMP; a side of 4096 gives 4096 or 12288, which need
    // no padding.
    const std::uint32_t rowBytes = (side * bytesPerPixel + 3) / 4 * 4;
    const std::uint32_t paletteEntries = bitsPerPixel == 8 ? 256 : 0;

    fixtures::Bytes colorTable;
    for (std::uint32_t i = 0; i < paletteEntries; ++i) {
        // Written low byte first, so entry 1 becomes 3, 2, 1, 0. The mask keeps the fourth byte
        // zero: entry 255 would otherwise carry into it.
        const std::uint32_t entry = (i * 0x010203u) & 0xFFFFFFu;
        for (int shift = 0; shift < 32; shift += 8) {
            colorTable.push_back(static_cast<std::uint8_t>(entry >> shift));
        }
    }
    // xorshift32: cheap, repeatable, and every byte value occurs.
    std::vector<std::uint8_t> pixelData;
    pixelData.reserve(static_cast<std::size_t>(rowBytes) * side);
    std::uint32_t state = 0x9E3779B9u;
    for (std::uint32_t row = 0; row < side; ++row) {
        for (std::uint32_t i = 0; i < rowBytes; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            pixelData.push_back(i < side * bytesPerPixel ? static_cast<std::uint8_t>(state) : 0);
        }
    }
    return fixtures::BuildBmp({.width = static_cast<std::int32_t>(side),
                               .height = static_cast<std::int32_t>(side),
                               .bitsPerPixel = static_cast<std::uint16_t>(bitsPerPixel),
                               .colorTable = std::move(colorTable),
                               .pixelData = std::move(pixelData)});
}

}  // namespace kestrin::bench
