// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_plan.h"

namespace kestrin {

// What an export writes as the dialog always has, though the target project
// will not get what it expects: a classic C pair under a name that is no C
// identifier, an 8-bit sprite's index 255 (written as 254, the value of index
// 253), and map numbers past 16 bits. The files stay as they are; the texts
// are for the command-line user. `plan` is the export's, of `image`.
std::vector<std::string> ExportWarnings(const SourceImage& image, const ExportPlan& plan);

}  // namespace kestrin
