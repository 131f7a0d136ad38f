// SPDX-License-Identifier: MIT
#include "outside_result.h"

#include <string>
#include <vector>

#include "bgr555.h"
#include "core/support/error.h"

namespace kestrin::bench {

namespace {

constexpr std::size_t kEntries = 16;
constexpr std::size_t kMostPalettes = 16;

[[noreturn]] void Refuse(const std::string& why) {
    throw Error(ErrorKind::Malformed, why);
}

// Checks the picture's sides and sets up an empty result of its tiles.
OutsideResult Start(int width, int height) {
    if (width <= 0 || height <= 0 || width % 8 != 0 || height % 8 != 0) {
        Refuse("the picture is not made of whole 8x8 tiles");
    }
    OutsideResult result;
    QuantizedPicture& q = result.picture;
    q.tileBits = 4;
    q.tilesAcross = static_cast<std::size_t>(width) / 8;
    q.tilesDown = static_cast<std::size_t>(height) / 8;
    q.entriesPerPalette = kEntries;
    return result;
}

std::uint16_t Word(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::size_t CountIndexZero(const QuantizedPicture& q) {
    std::size_t count = 0;
    for (const QuantizedMapCell& cell : q.map) {
        for (std::size_t i = 0; i < 64; ++i) count += q.tiles[cell.tile * 64 + i] == 0;
    }
    return count;
}

}  // namespace

OutsideResult ReadConsoleTiles(std::span<const std::uint8_t> tiles,
                               std::span<const std::uint8_t> palette,
                               std::span<const std::uint8_t> map, int width, int height) {
    OutsideResult result = Start(width, height);
    QuantizedPicture& q = result.picture;
    const std::size_t cells = q.tilesAcross * q.tilesDown;
    if (tiles.empty() || tiles.size() % 32 != 0) Refuse("the tiles are not whole 32-byte tiles");
    if (palette.empty() || palette.size() % (kEntries * 2) != 0 ||
        palette.size() > kMostPalettes * kEntries * 2) {
        Refuse("the palette is not 1 to 16 sub-palettes of 16 words");
    }
    if (map.size() != cells * 2) Refuse("the map does not hold one word a picture tile");

    const std::size_t tileCount = tiles.size() / 32;
    q.tiles.resize(tileCount * 64);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        q.tiles[i * 2] = tiles[i] & 15u;
        q.tiles[i * 2 + 1] = static_cast<std::uint8_t>(tiles[i] >> 4);
    }
    for (std::size_t i = 0; i < palette.size(); i += 2) {
        q.palettes.push_back(static_cast<std::uint16_t>(Word(palette, i) & 0x7fffu));
    }
    q.colorCounts.assign(q.palettes.size() / kEntries, kEntries);
    // A stored tile may be drawn with several sub-palettes; it is listed
    // under the first that draws it.
    q.tileBanks.assign(tileCount, 0);
    std::vector<bool> drawn(tileCount, false);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const std::uint16_t entry = Word(map, cell * 2);
        QuantizedMapCell m;
        m.tile = entry & 0x3ffu;
        m.flipHorizontal = (entry & 0x400u) != 0;
        m.flipVertical = (entry & 0x800u) != 0;
        m.bank = static_cast<std::uint8_t>(entry >> 12);
        if (m.tile >= tileCount) {
            Refuse("map entry " + std::to_string(cell) + " names tile " + std::to_string(m.tile) +
                   " of " + std::to_string(tileCount));
        }
        if (m.bank >= q.PaletteCount()) {
            Refuse("map entry " + std::to_string(cell) + " names sub-palette " +
                   std::to_string(m.bank) + " of " + std::to_string(q.PaletteCount()));
        }
        if (!drawn[m.tile]) drawn[m.tile] = true, q.tileBanks[m.tile] = m.bank;
        q.map.push_back(m);
    }
    result.indexZeroPixels = CountIndexZero(q);
    return result;
}

OutsideResult ReadIndexedTiles(const SourceImage& indexed, int width, int height) {
    OutsideResult result = Start(width, height);
    QuantizedPicture& q = result.picture;
    if (indexed.bitsPerPixel != 8 || !indexed.palette || !indexed.pixels) {
        Refuse("the result is not an 8-bit indexed picture");
    }
    if (indexed.width != width || indexed.height != height) {
        Refuse("the result is " + std::to_string(indexed.width) + "x" +
               std::to_string(indexed.height) + ", not the picture's size");
    }
    const std::vector<std::uint8_t>& colours = *indexed.palette;
    for (std::size_t i = 0; i < kMostPalettes * kEntries; ++i) {
        const std::size_t at = i * 4;
        q.palettes.push_back(static_cast<std::uint16_t>(NearestLevel5(colours[at + 2]) |
                                                        NearestLevel5(colours[at + 1]) << 5 |
                                                        NearestLevel5(colours[at]) << 10));
    }
    q.colorCounts.assign(kMostPalettes, kEntries);
    const std::vector<std::uint8_t>& pixels = *indexed.pixels;
    const auto rowBytes = static_cast<std::size_t>(indexed.bytesPerRow);
    // Every picture tile is stored as it stands, unmirrored.
    for (std::size_t cell = 0; cell < q.tilesAcross * q.tilesDown; ++cell) {
        const std::size_t left = (cell % q.tilesAcross) * 8;
        const std::size_t top = (cell / q.tilesAcross) * 8;
        const std::uint8_t bank =
            static_cast<std::uint8_t>(pixels[top * rowBytes + left] / kEntries);
        for (std::size_t y = 0; y < 8; ++y) {
            for (std::size_t x = 0; x < 8; ++x) {
                const std::uint8_t index = pixels[(top + y) * rowBytes + left + x];
                if (index / kEntries != bank) {
                    Refuse("the tile at " + std::to_string(left) + "," + std::to_string(top) +
                           " draws from more than one sub-palette");
                }
                q.tiles.push_back(static_cast<std::uint8_t>(index % kEntries));
            }
        }
        q.tileBanks.push_back(bank);
        q.map.push_back({.tile = static_cast<std::uint32_t>(cell), .bank = bank});
    }
    result.indexZeroPixels = CountIndexZero(q);
    return result;
}

}  // namespace kestrin::bench
