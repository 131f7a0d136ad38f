// SPDX-License-Identifier: MIT
#pragma once

// Quantisation: any picture, true colour included, into 8x8 tiles of palette
// indices over palettes chosen for it (or given by the caller).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"

namespace kestrin {

struct QuantizeSettings {
    // 4: tiles of 16-entry sub-palettes; 8: tiles over one palette.
    int tileBits = 4;
    // Sub-palettes to choose, 1-16 at 4 bits; 1 at 8 bits.
    int paletteCount = 16;
    // Entries each (sub-)palette may use, index 0 included: 2-16 at 4 bits,
    // 2-256 at 8 bits.
    int colors = 16;
    // The precision colours are chosen at: RGB565, or BGR555 for both BGR555
    // formats (palettes never carry bit 15).
    ColorFormat colorFormat = ColorFormat::Bgr555;
    ImageKind imageKind = ImageKind::Background;
    // A sprite's pixels of exactly this colour take index 0 (none when black,
    // as everywhere else).
    TransparentColor transparent;
    // A background's backdrop: index 0 of every sub-palette shows it, so any
    // pixel it suits best takes index 0, and the pixels of a given one's word
    // always do. One chosen here is the colour that the most tiles hold or
    // come within a level of, among the colours some pixel holds.
    std::optional<Backdrop> backdrop;
    DitherMethod dither = DitherMethod::None;
    // 0-100: how much of each pixel's error is passed on (diffusion), or how
    // wide the threshold pattern is (ordered).
    int ditherStrength = 100;
    // At most this many stored tiles, counting a mirrored tile as the same.
    std::optional<std::size_t> maxTiles;
    // Words in the output's format to map onto instead of choosing palettes:
    // paletteCount x 16 words at 4 bits, 2-256 at 8 bits. Only the first
    // `colors` entries of each sub-palette are used; entry 0 only for
    // transparent pixels.
    std::optional<std::vector<std::uint16_t>> fixedPalette;
};

// Where one picture tile's stored tile lies, drawn how: the cell, not the
// stored tile, names the sub-palette, as the console reads it from each map
// entry, so that one stored tile may be shown in different colours.
struct QuantizedMapCell {
    std::uint32_t tile = 0;
    bool flipHorizontal = false;
    bool flipVertical = false;
    // The sub-palette, from 0; the plan adds its first bank and writes bits 12-15.
    std::uint8_t bank = 0;
    friend bool operator==(const QuantizedMapCell&, const QuantizedMapCell&) = default;
};

// The result, ready for the plan to write as a tile set, a palette and a map.
//
// Tile n's pixels are tiles[64n, 64n + 64), rows from the top, one index
// (0-15 or 0-255) a byte. Drawn as each map cell that names it says (mirrored,
// through the cell's sub-palette), it gives that cell's picture tile. Without
// a tile budget tile n is picture tile n and is used once, unmirrored; within
// a budget one stored tile may be drawn through several sub-palettes.
//
// Sub-palette p is palettes[p * entriesPerPalette, ...), colorCounts[p] of its
// entries in use, the rest 0. Entry 0 is the transparent one: 0, except that
// with a backdrop entry 0 of sub-palette 0 holds the backdrop's word, which
// the plan places as word 0 of bank 0, and a fixed palette's entries stand
// as given. In chosen palettes no two used entries 1.. share a word, and none
// equals the backdrop's. Chosen entries run darkest first.
struct QuantizedPicture {
    int tileBits = 4;
    std::size_t tilesAcross = 0;
    std::size_t tilesDown = 0;
    std::size_t entriesPerPalette = 16;
    std::vector<std::uint16_t> palettes;
    std::vector<std::size_t> colorCounts;
    std::vector<std::uint8_t> tiles;
    // One per picture tile, rows of tiles from the top.
    std::vector<QuantizedMapCell> map;
    std::optional<std::uint16_t> backdropWord;

    std::size_t PaletteCount() const { return colorCounts.size(); }
    std::size_t TileCount() const { return tiles.size() / 64; }
};

// Throws Error (OptionMisfit) for settings that do not fit each other or the
// picture, whose sides must be multiples of 8. `image` must be convertible.
// The result depends on the picture and the settings alone, not on `threads`
// (0: as many as LoopThreads allows).
QuantizedPicture Quantize(const SourceImage& image, const QuantizeSettings& settings,
                          unsigned threads = 0);

// Several pictures quantised as one set (a level's screens, say), for one
// tile set and one palette: their tiles choose among the same sub-palettes,
// chosen for all of them together, and within a tile budget they share stored
// tiles across pictures. The pictures' tiles are numbered one picture after
// another, as a shared tile set numbers them, so that without a budget
// picture i's cell c shows tile c plus the tiles of the pictures before it.
// Returns a QuantizedPicture for each picture, in order, each with its own
// size and map; their palettes and tiles are the set's, the same in all.
// Throws as Quantize does, for any picture; the sides of each must be
// multiples of 8, and the pictures may differ in size.
std::vector<QuantizedPicture> QuantizeSet(std::span<const SourceImage> images,
                                          const QuantizeSettings& settings, unsigned threads = 0);

}  // namespace kestrin
