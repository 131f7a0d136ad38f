// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// What an export writes as the dialog always has, though the target project
// will not get what it expects: a classic C pair under a name that is no C
// identifier, an 8-bit sprite's index 255 (written as 254, the value of index
// 253), and map numbers past 16 bits. The files stay as they are; the texts
// are for the command-line user. `tileSet` is the indexed picture's, or null.
std::vector<std::string> ExportWarnings(const SourceImage& image, const ExportSettings& settings,
                                        const TileSet* tileSet);

}  // namespace kestrin
