// SPDX-License-Identifier: MIT
#include "core/picture/picture_rgb.h"

#include <cstddef>

#include "core/picture/pixel_format.h"

namespace kestrin {

// Checks nothing itself: the caller must pass a convertible picture. The buffer is sized once and
// filled through a running pointer, so each branch has to emit exactly three bytes a pixel; a 2 x
// 2 picture fills 12.
std::vector<std::uint8_t> PictureRgb(const SourceImage& image) {
    const auto width = static_cast<std::size_t>(image.width);
    const auto height = static_cast<std::size_t>(image.height);
    std::vector<std::uint8_t> rgb(width * height * 3);
    std::uint8_t* out = rgb.data();
    if (image.IsIndexed()) {
        // One row's worth of indices, overwritten for each row.
        std::vector<std::uint8_t> indices(width);
        for (std::size_t y = 0; y < height; ++y) {
            UnpackIndices(image.Row(y), image.bitsPerPixel, width, indices.data());
            for (const std::uint8_t index : indices) {
                const std::uint8_t* entry = image.palette->data() + std::size_t{index} * 4;
                *out++ = entry[2];
                *out++ = entry[1];
                *out++ = entry[0];
            }
        }
        return rgb;
    }
    // Stored as blue, green, red bytes, so the masks play no part at this depth.
    if (image.bitsPerPixel == 24) {
        for (std::size_t y = 0; y < height; ++y) {
            const std::uint8_t* pixel = image.Row(y);
            for (std::size_t x = 0; x < width; ++x, pixel += 3) {
                *out++ = pixel[2];
                *out++ = pixel[1];
                *out++ = pixel[0];
            }
        }
        return rgb;
    }
    // The readers work out shift and width once, ahead of the pixel loops.
    const ChannelMasks masks = EffectiveMasks(image);
    const ChannelReader red(masks.red);
    const ChannelReader green(masks.green);
    const ChannelReader blue(masks.blue);
    const std::size_t pixelBytes = image.bitsPerPixel / 8u;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* pixel = image.Row(y);
        for (std::size_t x = 0; x < width; ++x, pixel += pixelBytes) {
            // Bytes 0x00, 0x7C form 0x7C00; under the default 16-bit masks that is red 31, widened
            // to 255. The upper two bytes are read only at 32 bits, as a 16-bit pixel has none.
            std::uint32_t value = std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8;
            if (pixelBytes == 4) {
                value |= std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[3]} << 24;
            }
            *out++ = red(value);
            *out++ = green(value);
            *out++ = blue(value);
        }
    }
    return rgb;
}

}  // namespace kestrin
