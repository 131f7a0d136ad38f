// SPDX-License-Identifier: MIT
#pragma once

// The console's BGR555 words as the benchmark shows and reads them: the
// quantiser's own rounding and widening, so that every score sees one console.

#include "core/tiles/quantize_color.h"

namespace kestrin::bench {

inline const WordSpace& Bgr555Words() {
    static const WordSpace space(ColorFormat::Bgr555);
    return space;
}

// An 8-bit colour as the console shows it: rounded to the nearest word, widened.
inline void ShowAtBgr555(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                         std::uint8_t* rgb) {
    Bgr555Words().Rgb(Bgr555Words().Nearest(red, green, blue), rgb);
}

}  // namespace kestrin::bench
