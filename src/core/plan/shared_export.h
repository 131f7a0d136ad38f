// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/files/export_target.h"
#include "core/picture/source_image.h"
#include "core/plan/export_command.h"
#include "core/plan/export_settings.h"

namespace kestrin {

// One tile set and one palette for several indexed pictures, under `name`,
// and a map for each background, under the picture's own name: in C,
// name.c and name.h with every array; in binary, name.bin, name.pal and a
// .map for each picture. Palettes that differ are merged first
// (MergePalettes), which may change `images`; with --quantize, pictures of
// any depth are quantised together instead (QuantizeSet). The files are
// committed together, or none of them.
ExportResult RunSharedExport(std::vector<SourceImage>& images, const std::string& name,
                             const ExportSettings& settings, ExportTarget& target);

}  // namespace kestrin
