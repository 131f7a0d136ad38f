// SPDX-License-Identifier: MIT
#pragma once

// Another program's 4-bit tiles, in the files it wrote, shown as the console
// shows them, so that the benchmark scores them exactly as it scores ours.
// Programs that write the console's own layout are read as it is; those that
// write an indexed picture are turned into that layout first, refused where
// the picture could not be one.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture/source_image.h"

namespace kestrin::bench {

// A 4-bit text background as the console loads it: 32 bytes a tile, rows
// from the top, the left pixel of each pair in the low nibble; little-endian
// BGR555 words, 16 a sub-palette; one little-endian map word a picture tile,
// the tile in bits 0-9, mirrors in 10 and 11, the sub-palette in 12-15.
struct ConsoleFiles {
    std::vector<std::uint8_t> tiles;
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> map;

    std::size_t TileCount() const { return tiles.size() / 32; }
};

// The picture the files show, 8-bit red, green and blue a pixel: index 0
// shows the backdrop, word 0 of sub-palette 0. Throws Error (Malformed) when
// a file is the wrong length or the map names a tile or a sub-palette that
// is not there.
std::vector<std::uint8_t> ShownRgb(const ConsoleFiles& files, int width, int height);

// The files that an 8-bit indexed picture stands for when its index n is
// entry n % 16 of sub-palette n / 16: each picture tile its own tile, colours
// at the nearest BGR555 word. Throws Error (Malformed) when the picture is
// not 8-bit indexed, not whole 8x8 tiles or more than 1024 of them, or a
// tile draws from more than one sub-palette.
ConsoleFiles ConsoleFilesOfIndexed(const SourceImage& indexed);

}  // namespace kestrin::bench
