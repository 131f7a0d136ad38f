// SPDX-License-Identifier: MIT
#pragma once

// An export's --quantize choices made into the quantiser's settings, and its
// result into what the files hold.

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/quantize.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// The sub-palettes a quantised export chooses or is given: --palettes, else
// a fixed palette's, else 16 for a 4-bit background and 1 otherwise.
int QuantizedPaletteCount(const ExportSettings& settings);

// The quantiser's settings for `image` under `settings`, which must pass the
// validation, with the picture's kind in them; unset choices take their
// defaults (16 sub-palettes of 16 for a 4-bit background, one for a sprite,
// 256 colours at 8 bits, dither strength 100).
QuantizeSettings QuantizeSettingsFor(const SourceImage& image, const ExportSettings& settings);

// `image` quantised under `settings` (as QuantizeSettingsFor says), with a
// blank tile counted among the --max-tiles ones: the quantiser's tiles hold
// one all of index 0 for it to stand for, or are one fewer. Throws as
// Quantize does.
QuantizedPicture QuantizeForExport(const SourceImage& image, const ExportSettings& settings);

// A quantised picture's stored tiles and map as a tile set: each map entry
// the tile number, 0x400 and 0x800 for its mirrors and, at 4 bits, its bank
// in bits 12-15. Its palette words are the picture's `palettes`. The tiles
// are arranged as `settings` arrange a picture's (frame order,
// de-duplication, the blank tile), and the tile numbers checked, which
// throws Error as TileSet::Build does.
TileSet QuantizedTileSet(const QuantizedPicture& picture, const ExportSettings& settings);

}  // namespace kestrin
