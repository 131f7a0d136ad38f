// SPDX-License-Identifier: MIT
#pragma once

#include "core/files/export_target.h"
#include "core/files/output_file.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// Every data writer takes the picture, the settings, the open `firstFile`
// (text: the .c file; binary: the .bin file), `secondFile` (text: the .h file;
// binary: none) and the output form. Files a writer makes of its own (.pal,
// .map) it creates in `target`.
//
// The dispatch: indexed pictures (8 bits per pixel or fewer) go to the tile
// writer with their tile set, deeper ones to the direct-colour writer.
void WriteImageData(const SourceImage& image, const ExportSettings& settings,
                    const TileSet* tileSet, OutputFile& firstFile, OutputFile* secondFile,
                    bool textMode, ExportTarget& target);

}  // namespace kestrin
