// SPDX-License-Identifier: MIT
#pragma once

// One row of a direct-colour picture as 8-bit red, green and blue, for every
// reader of those pixels (the preview, the direct-colour writer), so that
// they cannot come to disagree about a pixel.

#include <cstddef>
#include <cstdint>

#include "core/picture/pixel_format.h"
#include "core/picture/source_image.h"

namespace kestrin {

// Calls visit(red, green, blue) for each of the `width` pixels of `row`, left
// to right. `row` holds pixels of 16, 24 or 32 bits as a picture stores them:
// 24 bits as blue, green, red; 16 and 32 bits as little-endian words read
// through `masks` (EffectiveMasks), narrow channels widened by WidenChannel.
// A template so that `visit` is inlined into the loop of each depth.
template <typename Visit>
void ReadRgbRow(const std::uint8_t* row, std::uint16_t bitsPerPixel, const ChannelMasks& masks,
                std::size_t width, Visit&& visit) {
    const std::uint8_t* const end = row + width * (bitsPerPixel / 8u);
    if (bitsPerPixel == 24) {
        for (; row != end; row += 3) visit(row[2], row[1], row[0]);
        return;
    }
    if (bitsPerPixel == 32 && masks == DefaultMasks(32)) {
        // Blue, green, red and an unused byte: no mask work per pixel.
        for (; row != end; row += 4) visit(row[2], row[1], row[0]);
        return;
    }
    const ChannelReader red(masks.red);
    const ChannelReader green(masks.green);
    const ChannelReader blue(masks.blue);
    if (bitsPerPixel == 16) {
        for (; row != end; row += 2) {
            const std::uint32_t pixel = std::uint32_t{row[0]} | std::uint32_t{row[1]} << 8;
            visit(red(pixel), green(pixel), blue(pixel));
        }
        return;
    }
    for (; row != end; row += 4) {
        const std::uint32_t pixel = std::uint32_t{row[0]} | std::uint32_t{row[1]} << 8 |
                                    std::uint32_t{row[2]} << 16 | std::uint32_t{row[3]} << 24;
        visit(red(pixel), green(pixel), blue(pixel));
    }
}

// The same for row `y` of a direct-colour picture that keeps SourceImage's promises.
template <typename Visit>
void ReadRgbRow(const SourceImage& picture, std::int32_t y, Visit&& visit) {
    ReadRgbRow(picture.Row(static_cast<std::size_t>(y)), picture.bitsPerPixel,
               EffectiveMasks(picture), static_cast<std::size_t>(picture.width), visit);
}

}  // namespace kestrin
