// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/files/export_target.h"
#include "core/files/output_file.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// The number of palette words written. A sprite's word 0 is its transparent
// colour; below 8 bits every source entry follows it, at 8 bits the last one
// drops out. Packed 4-bit tiles take 16 words.
std::int64_t PaletteWordCount(const SourceImage& image, const ExportSettings& settings);

// In text form `sourceFile` is the open .c file; in binary form it is unused and
// the writer creates name + ".pal" / name + ".map" in `target`. `image` must
// pass ConversionRefusal, which the export checks once.
void WritePalette(const SourceImage& image, const ExportSettings& settings, bool textMode,
                  OutputFile* sourceFile, ExportTarget& target);
void WriteTileMap(const SourceImage& image, const ExportSettings& settings, const TileSet& tileSet,
                  bool textMode, OutputFile* sourceFile, ExportTarget& target);

}  // namespace kestrin
