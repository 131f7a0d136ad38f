// SPDX-License-Identifier: MIT
#include "outside_result.h"

#include <array>
#include <string>

#include "bgr555.h"
#include "core/preview/picture_rebuild.h"
#include "core/support/error.h"
#include "core/tiles/console_map.h"

namespace kestrin::bench {

namespace {

// Turns an indexed picture into console tiles, palette and map, and turns such files back into
// plain RGB. Both directions share one layout, so files made from an indexed picture can go
// straight to the rebuild. The conversion checks the picture's form first, then each tile as it
// packs it, and throws at the first thing that the layout cannot hold.
constexpr std::size_t kEntries = 16;
constexpr std::size_t kSubPalettes = 16;

void PutWord(std::vector<std::uint8_t>& bytes, unsigned word) {
    bytes.push_back(static_cast<std::uint8_t>(word & 0xffu));
    bytes.push_back(static_cast<std::uint8_t>(word >> 8));
}

}  // namespace

std::vector<std::uint8_t> ShownRgb(const ConsoleFiles& files, int width, int height) {
    ExportedLayout layout;
    layout.width = width;
    layout.height = height;
    layout.layout = PictureLayout::Tiles;
    layout.imageKind = ImageKind::Background;
    layout.tileDepth = TileDepth::Bits4;
    layout.paletteFormat = ColorFormat::Bgr555;
    layout.textMapEntries = true;
    const std::array<ExportedArray, 3> arrays = {{
        {.role = ArrayRole::Data, .bytes = files.tiles},
        {.role = ArrayRole::Palette, .bytes = files.palette},
        {.role = ArrayRole::Map, .bytes = files.map},
    }};
    const PreviewImage shown = RebuildPicture(layout, arrays);
    std::vector<std::uint8_t> rgb;
    rgb.reserve(shown.rgba.size() / 4 * 3);
    // Copies three bytes of every four, leaving the alpha out.
    for (std::size_t i = 0; i < shown.rgba.size(); i += 4) {
        rgb.insert(rgb.end(), shown.rgba.begin() + static_cast<std::ptrdiff_t>(i),
                   shown.rgba.begin() + static_cast<std::ptrdiff_t>(i + 3));
    }
    return rgb;
}

ConsoleFiles ConsoleFilesOfIndexed(const SourceImage& indexed) {
    if (indexed.bitsPerPixel != 8 || !indexed.palette || !indexed.pixels) {
        throw Error(ErrorKind::Malformed, "the result is not an 8-bit indexed picture");
    }
    // Whole tiles also keep the 8-pixel reads below inside their rows and make the division of the
    // height by 8 exact.
    if (indexed.width % 8 != 0 || indexed.height % 8 != 0) {
        throw Error(ErrorKind::Malformed, "the result is not made of whole 8x8 tiles");
    }
    ConsoleFiles files;
    const std::vector<std::uint8_t>& colours = *indexed.palette;
    for (std::size_t i = 0; i < kSubPalettes * kEntries; ++i) {
        // Palette entries are stored blue, green, red and a spare byte, while Nearest takes red
        // first.
        const std::uint8_t* bgr = &colours[i * 4];
        PutWord(files.palette, Bgr555Words().Nearest(bgr[2], bgr[1], bgr[0]));
    }
    const std::vector<std::uint8_t>& pixels = *indexed.pixels;
    const auto rowBytes = static_cast<std::size_t>(indexed.bytesPerRow);
    const auto tilesAcross = static_cast<std::size_t>(indexed.width) / 8;
    const auto cells = tilesAcross * static_cast<std::size_t>(indexed.height) / 8;
    // The cell number doubles as the tile number, as equal tiles are not merged. A larger one
    // would spill into the mirror bits of the map word.
    if (cells > kTextMapTiles) {
        throw Error(ErrorKind::Malformed, "the result has more tiles than a map entry can name");
    }
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const std::size_t left = (cell % tilesAcross) * 8;
        const std::size_t top = (cell / tilesAcross) * 8;
        // The top left pixel settles the sub-palette for the whole tile, and the other pixels must
        // agree. Index 0x23 is entry 3 of sub-palette 2; an 8-bit index cannot give more than 15,
        // so the bank fits its four bits.
        const std::size_t bank = pixels[top * rowBytes + left] / kEntries;
        for (std::size_t y = 0; y < 8; ++y) {
            const std::uint8_t* row = &pixels[(top + y) * rowBytes + left];
            for (std::size_t x = 0; x < 8; ++x) {
                if (row[x] / kEntries != bank) {
                    throw Error(ErrorKind::Malformed, "the tile at " + std::to_string(left) + "," +
                                                          std::to_string(top) +
                                                          " draws from more than one sub-palette");
                }
            }
            // Indices 0x21 and 0x23 pack into 0x31: the sub-palette is dropped here and kept in
            // the map word alone.
            for (std::size_t x = 0; x < 8; x += 2) {
                files.tiles.push_back(
                    static_cast<std::uint8_t>(row[x] % kEntries | (row[x + 1] % kEntries) << 4));
            }
        }
        // Cell 1 with sub-palette 2 gives 0x2001, stored as 0x01, 0x20.
        PutWord(files.map, static_cast<unsigned>(cell | bank << 12));
    }
    return files;
}

}  // namespace kestrin::bench
