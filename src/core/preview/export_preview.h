// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// The file name of an export's preview: NAME.preview.png.
std::string PreviewFileName(const std::string& name);

// The PNG of what the export of `image` with `settings` shows, rebuilt from
// its arrays (RebuildPicture). `tileSet` is the indexed picture's, or null.
std::vector<std::uint8_t> PreviewPng(const SourceImage& image, const ExportSettings& settings,
                                     const TileSet* tileSet);

}  // namespace kestrin
