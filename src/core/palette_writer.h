#pragma once

#include "core/export_settings.h"
#include "core/export_target.h"
#include "core/output_file.h"
#include "core/source_image.h"

namespace kestrin {

// In text form `sourceFile` is the open .c file; in binary form it is unused and
// the writer creates name + ".pal" / name + ".map" in `target`.
void WritePalette(const SourceImage& image, const ExportSettings& settings, bool textMode,
                  OutputFile* sourceFile, ExportTarget& target);
void WriteTileMap(const SourceImage& image, const ExportSettings& settings, bool textMode,
                  OutputFile* sourceFile, ExportTarget& target);

}  // namespace kestrin
