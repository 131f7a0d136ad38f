// SPDX-License-Identifier: MIT
#pragma once

// How pixels are stored and read, in one place for the decoders, the preview
// and the writers: channel widening, channel masks, packed indices and the
// colour words that the targets take.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/picture/source_image.h"

namespace kestrin {

// A channel value of `width` bits widened to 8 bits. Narrow values repeat their
// bits downwards (5-bit v becomes v << 3 | v >> 2), so that full intensity stays
// full; values of 8 bits or more keep their top 8 bits.
constexpr std::uint8_t WidenChannel(std::uint32_t value, int width) {
    if (width <= 0) return 0;
    if (width >= 8) return static_cast<std::uint8_t>(value >> (width - 8));
    std::uint32_t widened = 0;
    for (int shift = 8 - width; shift > -width; shift -= width) {
        widened |= shift >= 0 ? value << shift : value >> -shift;
    }
    return static_cast<std::uint8_t>(widened);
}

// One colour channel of a 16- or 32-bit pixel, given by its mask, widened to
// 8 bits. A mask with gaps counts from its lowest to its highest set bit.
class ChannelReader {
  public:
    constexpr explicit ChannelReader(std::uint32_t mask)
        : mask_(mask),
          shift_(mask == 0 ? 0 : std::countr_zero(mask)),
          width_(mask == 0 ? 0 : static_cast<int>(std::bit_width(mask >> shift_))) {}

    constexpr std::uint8_t operator()(std::uint32_t pixel) const {
        return WidenChannel((pixel & mask_) >> shift_, width_);
    }

  private:
    std::uint32_t mask_;
    int shift_;
    int width_;
};

// What is wrong with one channel's mask, if anything.
enum class MaskFault {
    None,
    Empty,      // no bit set
    PastPixel,  // bits above a 16-bit pixel
    Gapped,     // set bits that do not lie together
};

MaskFault CheckChannelMask(std::uint32_t mask, std::uint16_t bitsPerPixel);

// Every channel's mask is without fault. Channels that share bits can still be
// read; whether a file may have them is the decoder's rule.
bool AreUsableMasks(const ChannelMasks& masks, std::uint16_t bitsPerPixel);

// The BMP defaults: 5-5-5 at 16 bits; blue, green, red, unused at 32 bits.
ChannelMasks DefaultMasks(std::uint16_t bitsPerPixel);

// The masks a 16- or 32-bit picture uses: its own, or the defaults.
ChannelMasks EffectiveMasks(const SourceImage& image);

// The index of pixel `x` of a row of packed indices of 1, 2, 4 or 8 bits; the
// leftmost pixel of a byte sits in its most significant bits.
constexpr std::uint8_t IndexAt(const std::uint8_t* row, std::size_t x, unsigned bitsPerPixel) {
    const std::size_t bit = x * bitsPerPixel;
    const unsigned shift = 8 - bitsPerPixel - static_cast<unsigned>(bit % 8);
    return static_cast<std::uint8_t>((row[bit / 8] >> shift) & ((1u << bitsPerPixel) - 1));
}

// The indices of `count` pixels from the start of `packed`, one byte each.
inline void UnpackIndices(const std::uint8_t* packed, std::uint16_t bitsPerPixel, std::size_t count,
                          std::uint8_t* indices) {
    if (bitsPerPixel == 8) {
        std::memcpy(indices, packed, count);
        return;
    }
    for (std::size_t x = 0; x < count; ++x) indices[x] = IndexAt(packed, x, bitsPerPixel);
}

constexpr std::uint16_t PackRgb565(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

constexpr std::uint32_t PackRgb24(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | std::uint32_t{blue};
}

// The handheld's colour word: red in bits 0-4, green in 5-9, blue in 10-14.
constexpr std::uint16_t PackBgr555(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint16_t>((red >> 3) | ((green >> 3) << 5) | ((blue >> 3) << 10));
}

// Bit 15 of a BGR555 word: bitmap backgrounds draw only pixels that have it.
inline constexpr std::uint16_t kBgr555Opaque = 0x8000;

}  // namespace kestrin
