// SPDX-License-Identifier: MIT
#pragma once

// An export's --quantize choices made into the quantiser's settings, and its
// result into what the files hold.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/quantize.h"

namespace kestrin {

// The quantiser's settings for `image` under `settings`, which must pass the
// validation, with the picture's kind in them; unset choices take their
// defaults (16 sub-palettes of 16 for a 4-bit background, one for a sprite,
// 256 colours at 8 bits, dither strength 100).
QuantizeSettings QuantizeSettingsFor(const SourceImage& image, const ExportSettings& settings);

// A quantised picture as an export writes it: its stored tiles (64 bytes a
// tile at 8 bits, 32 at 4 with the left pixel in the low nibble), the words
// of every (sub-)palette one after another (16 a sub-palette, 256 at 8
// bits, unused entries 0), and one map entry a picture tile: the tile number,
// 0x400 and 0x800 for its mirrors and, at 4 bits, its bank in bits 12-15.
class QuantizedTiles {
  public:
    explicit QuantizedTiles(QuantizedPicture picture) : picture_(std::move(picture)) {}

    const QuantizedPicture& Picture() const { return picture_; }
    std::size_t TileCount() const { return picture_.TileCount(); }
    std::size_t BytesPerTile() const { return picture_.tileBits == 4 ? 32 : 64; }
    void TileBytes(std::size_t tile, std::uint8_t* out) const;
    std::size_t PaletteLength() const { return picture_.palettes.size(); }
    std::uint16_t PaletteWord(std::size_t entry) const { return picture_.palettes[entry]; }
    std::size_t MapLength() const { return picture_.map.size(); }
    std::uint32_t MapEntry(std::size_t pictureTile) const;

  private:
    QuantizedPicture picture_;
};

}  // namespace kestrin
