// SPDX-License-Identifier: MIT
#pragma once

// Another program's 4-bit tiles, read back from the files it wrote, so that
// the benchmark scores them exactly as it scores ours. Each reader checks the
// limits the console sets: at most 16 sub-palettes of 16 entries, every
// picture tile drawn with one sub-palette, every map entry naming a tile that
// exists. A result that breaks one is refused (Error, Malformed), never
// scored.

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/picture/source_image.h"
#include "core/tiles/quantize.h"

namespace kestrin::bench {

struct OutsideResult {
    QuantizedPicture picture;
    // Pixels drawn with index 0. The console shows the backdrop there, which
    // the scoring shows too; a result for an opaque picture should have none.
    std::size_t indexZeroPixels = 0;
};

// The console's own layout, as a tile converter writes it in binary:
// - tiles: 32 bytes a tile, rows from the top, four bits a pixel, the left
//   pixel of each pair in the low nibble;
// - palette: little-endian BGR555 words, 16 a sub-palette (bit 15 ignored);
// - map: one little-endian word a picture tile, rows from the top: the tile
//   in bits 0-9, mirrored left to right by bit 10, top to bottom by bit 11,
//   the sub-palette in bits 12-15.
OutsideResult ReadConsoleTiles(std::span<const std::uint8_t> tiles,
                               std::span<const std::uint8_t> palette,
                               std::span<const std::uint8_t> map, int width, int height);

// An 8-bit indexed picture of the same size whose index n is entry n % 16 of
// sub-palette n / 16; its colours are taken at the nearest BGR555 word.
OutsideResult ReadIndexedTiles(const SourceImage& indexed, int width, int height);

}  // namespace kestrin::bench
