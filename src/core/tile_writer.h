#pragma once

#include "core/export_settings.h"
#include "core/export_target.h"
#include "core/output_file.h"
#include "core/source_image.h"

namespace kestrin {

// 8 x 8 tiles of one-byte palette indices, then the palette and, for a
// background, the tile map. Sprites reserve index 0 for the transparent colour.
void WriteTileData(const SourceImage& image, const ExportSettings& settings, OutputFile& firstFile,
                   OutputFile* secondFile, bool textMode, ExportTarget& target);

}  // namespace kestrin
