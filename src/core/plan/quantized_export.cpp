// SPDX-License-Identifier: MIT
#include "core/plan/quantized_export.h"

#include <algorithm>

#include "core/tiles/tile_set.h"

namespace kestrin {

QuantizeSettings QuantizeSettingsFor(const SourceImage& image, const ExportSettings& settings) {
    const QuantizeChoices& q = settings.color.quantize;
    const bool four = settings.tiles.depth == TileDepth::Bits4;
    QuantizeSettings s;
    s.tileBits = four ? 4 : 8;
    s.imageKind = settings.imageKind;
    const int ownPalettes = four && settings.imageKind == ImageKind::Background ? 16 : 1;
    const int givenPalettes =
        four && q.fixedPalette ? static_cast<int>(q.fixedPalette->size() / 16) : ownPalettes;
    s.paletteCount = q.palettes.value_or(givenPalettes);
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

void QuantizedTiles::TileBytes(std::size_t tile, std::uint8_t* out) const {
    const std::uint8_t* pixels = &picture_.tiles[tile * 64];
    if (picture_.tileBits == 8) {
        std::copy(pixels, pixels + 64, out);
        return;
    }
    for (std::size_t i = 0; i < 32; ++i) {
        out[i] = static_cast<std::uint8_t>(pixels[2 * i] | pixels[2 * i + 1] << 4);
    }
}

std::uint32_t QuantizedTiles::MapEntry(std::size_t pictureTile) const {
    const QuantizedMapCell& cell = picture_.map[pictureTile];
    std::uint32_t entry = cell.tile;
    if (cell.flipHorizontal) entry |= kMapFlipHorizontal;
    if (cell.flipVertical) entry |= kMapFlipVertical;
    if (picture_.tileBits == 4) entry |= std::uint32_t{cell.bank} << 12;
    return entry;
}

}  // namespace kestrin
