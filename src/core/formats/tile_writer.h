// SPDX-License-Identifier: MIT
#pragma once

#include "core/files/export_target.h"
#include "core/files/output_file.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// 8 x 8 tiles of palette indices (one byte a pixel, or two pixels a byte at
// 4 bits), then the palette and, for a background, the tile map. Sprites
// reserve index 0 for the transparent colour. Throws ConversionRefusal's
// error for a picture it cannot walk.
void WriteTileData(const SourceImage& image, const ExportSettings& settings, OutputFile& firstFile,
                   OutputFile* secondFile, bool textMode, ExportTarget& target);

// The same with the tile set already built from `image` and `settings`, for
// an export that has checked the picture once (ConversionRefusal).
void WriteTileData(const SourceImage& image, const ExportSettings& settings, const TileSet& tileSet,
                   OutputFile& firstFile, bool textMode, ExportTarget& target);

}  // namespace kestrin
