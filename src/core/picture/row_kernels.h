// SPDX-License-Identifier: MIT
#pragma once

// The values a direct-colour export writes, a whole row at a time: the loop
// that runs once per pixel of the largest exports.

#include <cstddef>
#include <cstdint>

#include "core/picture/source_image.h"

namespace kestrin {

// The value written for each pixel.
enum class DirectValue {
    Rgb565,   // PackRgb565
    Bgr555,   // PackBgr555
    Bgr555a,  // PackBgr555 with kBgr555Opaque; the transparent colour 0
    Rgb24,    // PackRgb24, 0x00RRGGBB
};

// The forms of the row loops: Best is the fastest this processor runs, the
// others are there for the tests to hold each to the same values.
enum class RowLoops { Best, Plain, Avx2 };

// Whether this processor runs `loops`.
bool RunsRowLoops(RowLoops loops);

// Writes the value of each of the `width` pixels of `row`, read as ReadRgbRow
// reads them, to `out`. `transparent` matters for Bgr555a only. 24-bit rows,
// and 32-bit rows with the default masks, run in loops the compiler turns
// into vector code, with AVX2 where the processor has it; the others go
// pixel by pixel through ReadRgbRow.
void ConvertRgbRow(const std::uint8_t* row, std::uint16_t bitsPerPixel, const ChannelMasks& masks,
                   std::size_t width, DirectValue value, TransparentColor transparent,
                   std::uint32_t* out, RowLoops loops = RowLoops::Best);

}  // namespace kestrin
