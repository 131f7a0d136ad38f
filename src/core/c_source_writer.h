#pragma once

#include "core/export_settings.h"
#include "core/export_target.h"
#include "core/source_image.h"

namespace kestrin {

// Creates name + ".c" and name + ".h" in `target` and writes the whole pair.
void WriteCSourcePair(const SourceImage& image, const ExportSettings& settings,
                      ExportTarget& target);

}  // namespace kestrin
