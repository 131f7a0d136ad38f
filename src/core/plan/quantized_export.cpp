// SPDX-License-Identifier: MIT
#include "core/plan/quantized_export.h"

#include <algorithm>
#include <utility>

namespace kestrin {

// Turns an export's quantising choices into the quantiser's settings, runs it, and repacks what
// comes back as a tile set. QuantizeForExport gets its settings from QuantizeSettingsFor, which
// takes its sub-palette count from QuantizedPaletteCount; QuantizedTileSet then works on a
// finished picture. For that count an explicit number wins, then a fixed palette's words divided
// by 16, then the default, so 48 fixed words at 4 bits make 3.
int QuantizedPaletteCount(const ExportSettings& settings) {
    const QuantizeChoices& q = settings.color.quantize;
    const bool four = settings.tiles.depth == TileDepth::Bits4;
    const int ownPalettes = four && settings.imageKind == ImageKind::Background ? 16 : 1;
    // With --palette-bank given, QuantizeMisfit asks for this count before it checks the palette's
    // size: 40 words count as 2 here and are refused afterwards as no multiple of 16.
    const int givenPalettes =
        four && q.fixedPalette ? static_cast<int>(q.fixedPalette->size() / 16) : ownPalettes;
    return q.palettes.value_or(givenPalettes);
}

QuantizeSettings QuantizeSettingsFor(const SourceImage& image, const ExportSettings& settings) {
    const QuantizeChoices& q = settings.color.quantize;
    const bool four = settings.tiles.depth == TileDepth::Bits4;
    QuantizeSettings s;
    s.tileBits = four ? 4 : 8;
    s.imageKind = settings.imageKind;
    s.paletteCount = QuantizedPaletteCount(settings);
    s.colors = q.colors.value_or(four ? 16 : 256);
    // Palettes never carry bit 15, so both BGR555 forms choose alike.
    s.colorFormat =
        settings.color.format == ColorFormat::Rgb565 ? ColorFormat::Rgb565 : ColorFormat::Bgr555;
    if (settings.imageKind == ImageKind::Sprite) s.transparent = image.transparent;
    s.backdrop = q.backdrop;
    s.dither = q.dither;
    s.ditherStrength = q.ditherStrength.value_or(100);
    s.maxTiles = q.maxTiles;
    s.fixedPalette = q.fixedPalette;
    return s;
}

QuantizedPicture QuantizeForExport(const SourceImage& image, const ExportSettings& settings) {
    QuantizeSettings s = QuantizeSettingsFor(image, settings);
    if (!s.maxTiles || !settings.tiles.blankTile) return Quantize(image, s);
    // The blank tile is one of the budget's. Only a backdrop's pixels take
    // index 0 in a background: with one, the quantiser's own tiles may hold
    // a tile all of index 0, which the blank tile then stands for at no cost.
    if (s.backdrop) {
        QuantizedPicture picture = Quantize(image, s);
        const std::vector<std::uint8_t>& tiles = picture.tiles;
        // Each step covers one tile's kTilePixels indices, held one to a byte, and the first tile
        // found all 0 settles it.
        for (std::size_t at = 0; at < tiles.size(); at += kTilePixels) {
            if (std::all_of(tiles.begin() + static_cast<std::ptrdiff_t>(at),
                            tiles.begin() + static_cast<std::ptrdiff_t>(at + kTilePixels),
                            [](std::uint8_t index) { return index == 0; })) {
                return picture;
            }
        }
    }
    // Gives one tile up to the blank one, so a budget of 64 asks for 63. `s` is a local copy, so
    // the caller's settings keep their budget.
    --*s.maxTiles;
    return Quantize(image, s);
}

TileSet QuantizedTileSet(const QuantizedPicture& picture, const ExportSettings& settings) {
    std::vector<HeldCell> cells;
    cells.reserve(picture.map.size());
    for (const QuantizedMapCell& cell : picture.map) {
        std::uint32_t bits = 0;
        if (cell.flipHorizontal) bits |= kMapFlipHorizontal;
        if (cell.flipVertical) bits |= kMapFlipVertical;
        // Bank 3 becomes 0x3000. At 8 bits the bank is left out, as the tiles share one palette.
        if (picture.tileBits == 4) bits |= std::uint32_t{cell.bank} << 12;
        cells.push_back({cell.tile, bits});
    }
    return TileSet::Held(picture.tileBits == 4 ? TileDepth::Bits4 : TileDepth::Bits8, picture.tiles,
                         cells, picture.tilesAcross, settings);
}

}  // namespace kestrin
