// SPDX-License-Identifier: MIT
#pragma once

// The palette indices of a 64 x 64 sheet of sixteen 16 x 16 sprites on a
// clear ground: outlined shapes in a few colours, whose long runs of one
// value end in many different ways. The codec tests and the compression
// benchmark both export it.

#include <cstdint>

namespace kestrin::fixtures {

inline std::uint8_t SpriteSheetIndex(int x, int y) {
    const int sprite = y / 16 * 4 + x / 16;
    const int dx = x % 16 - 8;
    const int dy = y % 16 - 8;
    const int radius = 3 + sprite % 5;
    const int distance = dx * dx + (sprite % 2 == 0 ? dy * dy : 2 * dy * dy);
    if (distance > radius * radius) return 0;
    if (distance > (radius - 1) * (radius - 1)) return 1;
    return static_cast<std::uint8_t>(2 + sprite % 6 + (dy > 0 ? 8 : 0));
}

}  // namespace kestrin::fixtures
