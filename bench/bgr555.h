// SPDX-License-Identifier: MIT
#pragma once

// The console's 5-bit channels as the benchmark shows and reads them.

#include <cstdint>
#include <cstdlib>

namespace kestrin::bench {

// A 5-bit channel as 8 bits, its top bits repeated below.
inline std::uint8_t Widen5(unsigned v) {
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}

// The 5-bit level whose widened value lies nearest an 8-bit one.
inline unsigned NearestLevel5(std::uint8_t v) {
    unsigned best = 0;
    int gap = 256;
    for (unsigned level = 0; level < 32; ++level) {
        const int g = std::abs(int{Widen5(level)} - int{v});
        if (g < gap) gap = g, best = level;
    }
    return best;
}

}  // namespace kestrin::bench
