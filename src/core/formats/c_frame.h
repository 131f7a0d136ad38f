// SPDX-License-Identifier: MIT
#pragma once

// What the C frames (and the assembly frame's header) share.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/output_file.h"
#include "core/formats/value_text.h"
#include "core/plan/export_plan.h"

namespace kestrin {

// "_data", "_pal" or "_map": what follows the name in an array's identifier.
std::string_view ArraySuffix(ArrayRole role);

// The line layout of a C array's values, the same in every C frame but for
// the comment marks: a row of pixels or a tile to a heading, tiles a tile row
// to a line, eight palette words or stream words to a line, eleven map entries.
CValueLines CLinesFor(const PlannedArray& array, std::string_view commentStart,
                      std::string_view commentEnd);

// A source file `name` + `sourceExtension` that defines every one of
// `arrayCount` arrays, and a header `name` + ".h" that defines none.
std::vector<PlannedFile> SourceAndHeader(const std::string& name, std::string_view sourceExtension,
                                         std::size_t arrayCount);

// The four macros of a sprite sheet's frames, for identifier stem `stem`.
std::string FrameDefines(const std::string& stem, const SpriteFrames& frames);

// The modern pair's header: an include guard, <stdint.h>, the size macros and
// an `extern const` declaration of each array, under identifiers made by
// CIdentifierFor.
void WriteModernHeader(const ExportPlan& plan, OutputFile& header);

}  // namespace kestrin
