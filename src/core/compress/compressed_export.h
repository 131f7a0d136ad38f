// SPDX-License-Identifier: MIT
#pragma once

#include "core/files/export_target.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// The export's files with the data and the map compressed (the palette stays
// raw: it is copied to palette memory as it is). Each stream unpacks to
// exactly the bytes the uncompressed export holds: the binary files, or the C
// arrays' bytes in memory. In C the streams become arrays of 32-bit words, so
// that they are word-aligned on every compiler, as the BIOS routines need.
// `tileSet` is the indexed picture's, or null. Throws Error, naming the file,
// when a stream cannot describe its data's size. `image` must pass
// ConversionRefusal, which the export checks once.
void WriteCompressedExport(const SourceImage& image, const ExportSettings& settings,
                           const TileSet* tileSet, ExportTarget& target);

}  // namespace kestrin
