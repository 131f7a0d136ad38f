// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/plan/export_plan.h"
#include "core/plan/export_settings.h"

namespace kestrin {

// The file name of an export's preview: NAME.preview.png.
std::string PreviewFileName(const std::string& name);

// The PNG of what the export that `plan` describes shows, rebuilt from the
// bytes of its arrays alone (RebuildPicture); `settings` are the plan's.
std::vector<std::uint8_t> PreviewPng(const ExportPlan& plan, const ExportSettings& settings);

// The same for picture `picture` of a shared set's plan (PlanSharedExport):
// a background through its own map over the set's tiles and palette, a
// sprite from its own tiles of the set.
std::vector<std::uint8_t> SharedPreviewPng(const ExportPlan& plan, std::size_t picture,
                                           const ExportSettings& settings);

}  // namespace kestrin
