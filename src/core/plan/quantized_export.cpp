// SPDX-License-Identifier: MIT
#include "core/plan/quantized_export.h"

#include <utility>

namespace kestrin {

int QuantizedPaletteCount(const ExportSettings& settings) {
    const QuantizeChoices& q = settings.color.quantize;
    const bool four = settings.tiles.depth == TileDepth::Bits4;
    const int ownPalettes = four && settings.imageKind == ImageKind::Background ? 16 : 1;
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

TileSet QuantizedTileSet(std::span<const QuantizedPicture> set) {
    const QuantizedPicture& first = set.front();
    std::vector<std::uint32_t> map;
    for (const QuantizedPicture& picture : set) {
        for (const QuantizedMapCell& cell : picture.map) {
            std::uint32_t entry = cell.tile;
            if (cell.flipHorizontal) entry |= kMapFlipHorizontal;
            if (cell.flipVertical) entry |= kMapFlipVertical;
            if (first.tileBits == 4) entry |= std::uint32_t{cell.bank} << 12;
            map.push_back(entry);
        }
    }
    return TileSet::Held(first.tileBits == 4 ? TileDepth::Bits4 : TileDepth::Bits8, first.tiles,
                         std::move(map));
}

}  // namespace kestrin
