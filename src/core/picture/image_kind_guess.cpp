// SPDX-License-Identifier: MIT
#include "core/picture/image_kind_guess.h"

namespace kestrin {

ImageKind GuessImageKind(std::int32_t width) {
    switch (width) {
        case 8:
        case 16:
        case 32:
        case 64:
            return ImageKind::Sprite;
        default:
            return ImageKind::Background;
    }
}

// 32-bit pictures answer false, although they are direct colour like the two depths that answer
// true.
bool Depth15IndicatedFor(std::uint16_t bitsPerPixel) {
    return bitsPerPixel == 16 || bitsPerPixel == 24;
}

}  // namespace kestrin
