// SPDX-License-Identifier: MIT
#pragma once

// The one check of the settings: every setting that does not fit another one,
// the name, or the picture is refused here with an Error of kind
// OptionMisfit, before any work. The texts name the command line's options,
// since only they (and a manifest's keys, under the same names) can misfit:
// the dialog's four choices always fit. A new option adds its check here.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/support/error.h"

namespace kestrin {

// What is known before any picture: settings that contradict each other, and
// a name given for the files, which must be a file name in the output folder
// and not a temporary file's. With the kind guessed, `settings.imageKind` is
// not known yet and not looked at. (A name that comes from the picture's file
// or the dialog's name box is RunExport's to refuse, in the dialog's words.)
std::optional<Error> SettingsMisfit(const ExportSettings& settings, KindSource kind,
                                    const std::optional<std::string>& givenName);

// A shared set's name, given with --shared: a file name in the output folder,
// as --name's, and not beside --name.
std::optional<Error> SharedNameMisfit(const std::string& sharedName,
                                      const std::optional<std::string>& givenName);

// The map and sprite-sheet settings that do not fit the picture or each
// other. PictureMisfit asks it too; an export asks it again, since its
// writers lay out maps and frames on what it passed.
std::optional<Error> LayoutMisfit(const SourceImage& image, const ExportSettings& settings);

// Settings that do not fit this picture, or the name its files take. Expects
// settings that SettingsMisfit passed, with the picture's kind in them.
std::optional<Error> PictureMisfit(const SourceImage& image, std::string_view name,
                                   const ExportSettings& settings, KindSource kind);

// Settings that do not fit a shared set's pictures together: with
// --quantize, a set of backgrounds' tiles against the tile numbers a map
// entry holds. Expects pictures that PictureMisfit passed, each.
std::optional<Error> SharedSetMisfit(std::span<const SourceImage> images,
                                     const ExportSettings& settings);

// Where a preview's name comes from: --name may rename a single picture's
// files, while each picture of a --shared set keeps its own name.
enum class PreviewNaming { Renamable, OwnName };

// Settings whose files would take the place of the picture they are made
// from: with the preview on, NAME.preview.png in `outputFolder` may not be
// the picture's own file (`image.path`), by its name or through another link.
std::optional<Error> OutputMisfit(const SourceImage& image, std::string_view name,
                                  const ExportSettings& settings,
                                  const std::filesystem::path& outputFolder, PreviewNaming naming);

// Options that change nothing in this picture's files, in words; the files
// are written all the same.
std::vector<std::string> IdleOptions(const SourceImage& image, const ExportSettings& settings);

}  // namespace kestrin
