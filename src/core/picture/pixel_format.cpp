// SPDX-License-Identifier: MIT
#include "core/picture/pixel_format.h"

#include <array>

namespace kestrin {

MaskFault CheckChannelMask(std::uint32_t mask, std::uint16_t bitsPerPixel) {
    // Must come first: countr_zero(0) is 32, and shifting a 32-bit value that far is undefined.
    if (mask == 0) return MaskFault::Empty;
    if (bitsPerPixel == 16 && mask > 0xFFFFu) return MaskFault::PastPixel;
    const std::uint32_t aligned = mask >> std::countr_zero(mask);
    // An unbroken run of ones shares no bit with its successor: 0x03E0 aligns to 0x1F, and 0x1F &
    // 0x20 is 0. A gapped 0x05 leaves 5 & 6 = 4. A full 32-bit mask wraps to 0 and passes.
    if ((aligned & (aligned + 1)) != 0) return MaskFault::Gapped;
    return MaskFault::None;
}

bool AreUsableMasks(const ChannelMasks& masks, std::uint16_t bitsPerPixel) {
    const std::array<std::uint32_t, 3> channels = {masks.red, masks.green, masks.blue};
    for (const std::uint32_t mask : channels) {
        if (CheckChannelMask(mask, bitsPerPixel) != MaskFault::None) return false;
    }
    return true;
}

ChannelMasks DefaultMasks(std::uint16_t bitsPerPixel) {
    if (bitsPerPixel == 16) return {0x7C00, 0x03E0, 0x001F};
    return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

ChannelMasks EffectiveMasks(const SourceImage& image) {
    return image.masks ? *image.masks : DefaultMasks(image.bitsPerPixel);
}

}  // namespace kestrin
