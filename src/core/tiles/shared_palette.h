// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"

namespace kestrin {

// Gives indexed pictures that are to share one tile set a palette in common.
// Pictures with one palette already (the same depth and entries) are left as
// they are. Otherwise each becomes an 8-bit picture over the union of the
// colours their pixels use: the first picture keeps its indices and palette,
// and each colour of the others takes an index of the first that holds that
// colour, or else the first index that the first picture leaves unused.
// Throws Error (OptionMisfit) naming how many colours the union needs when it
// does not fit the tile depth (16 at 4 bits, 256 at 8; a sprite gives up one
// to its transparent word).
void MergePalettes(std::vector<SourceImage>& images, const ExportSettings& settings);

}  // namespace kestrin
