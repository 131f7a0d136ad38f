// SPDX-License-Identifier: MIT
#pragma once

#include "core/files/export_target.h"
#include "core/formats/c_frame.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

// The pair's name, size and kind, with no arrays yet.
CPair PairHeading(const SourceImage& image, const ExportSettings& settings);

// Creates name + ".c" and name + ".h" in `target` and writes the whole pair.
// Throws ConversionRefusal's error for a picture it cannot walk.
void WriteCSourcePair(const SourceImage& image, const ExportSettings& settings,
                      ExportTarget& target);
// The same with an indexed picture's tile set already built (null for a
// direct-colour picture), for an export that has checked the picture once
// (ConversionRefusal): this and the writers it calls trust it.
void WriteCSourcePair(const SourceImage& image, const ExportSettings& settings,
                      const TileSet* tileSet, ExportTarget& target);

}  // namespace kestrin
