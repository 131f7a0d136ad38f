// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/picture/row_kernels.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/plan/value_source.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// The word each pixel of a bitmap becomes, chosen once per export.
DirectValue DirectValueFor(const ExportSettings& settings);

// A direct-colour picture's pixels, a row an item, top row first: words of
// the colour format (BGR555A's bit 15 on all but the transparent colour), or
// with trueColor 0x00RRGGBB words, which `rgbBytes` (a binary file's form)
// turns into red, green and blue, three values a pixel.
std::shared_ptr<const ValueSource> DirectColorSource(const SourceImage& image,
                                                     const ExportSettings& settings, bool rgbBytes);

// The tiles' bytes (BytesPerTile values a tile), a tile an item.
std::shared_ptr<const ValueSource> TileSource(std::shared_ptr<const TileSet> tileSet);

// An indexed picture's palette as colour words, an entry an item. A sprite's
// word 0 is its transparent colour's slot; below 8 bits every source entry
// follows it, at 8 bits the last one drops out. Packed 4-bit tiles take 16
// words. Palette words never carry BGR555's bit 15: it means something only
// to direct-colour pixels.
std::shared_ptr<const ValueSource> PaletteSource(const SourceImage& image,
                                                 const ExportSettings& settings);

// Palette words chosen elsewhere (a quantised picture's), written as they
// are, an entry an item.
std::shared_ptr<const ValueSource> PaletteWordSource(std::vector<std::uint16_t> words);

// A background's map entries (tile numbers with mirror bits, banks and
// offsets; in rows or screen blocks; of 16 bits, or of 8 for an affine map),
// an entry an item: those of the picture whose `tilesAcross` x `tilesDown`
// tiles are `firstTile` on in the set.
std::shared_ptr<const ValueSource> MapSource(const std::shared_ptr<const TileSet>& tileSet,
                                             std::size_t firstTile, std::size_t tilesAcross,
                                             std::size_t tilesDown, const ExportSettings& settings);

}  // namespace kestrin
