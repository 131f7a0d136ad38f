// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

// The prefix a modern C pair's identifiers take when the name alone would
// not make sound ones (see CIdentifierFor).
inline constexpr std::string_view kIdentifierPrefix = "img_";

// The stem of every identifier a modern C pair defines for `name`. The
// arrays, the size macros and the include guard all add to it (`stem_data`,
// `stem_WIDTH`, `KESTRIN_stem_H`), so it never stands alone and a keyword
// needs no change. Every character outside [A-Za-z0-9_] becomes '_' (one per
// UTF-8 character), runs of '_' become one and a final '_' goes, since C++
// reserves every identifier holding "__" and each suffix begins with '_'.
// kIdentifierPrefix goes before a stem that is empty, begins with a digit or
// begins with '_' (reserved at file scope; the prefix takes its place), and
// before one whose `_WIDTH` macro <stdint.h> or <limits.h> may define (INT8,
// UINT16, SIZE, CHAR, ...). File names keep the name as it is.
std::string CIdentifierFor(std::string_view name);

// Whether `name` is a valid C identifier as it stands, as the classic pair
// uses it.
bool IsCIdentifier(std::string_view name);

// The first part of `name` that keeps `#include "name.h"` from compiling
// cleanly everywhere, or empty: a double quote (it ends the file name), a
// backslash or an apostrophe (C leaves their meaning there undefined), a
// control character (a line feed or a carriage return ends the line; none is
// in C's character set), or a trigraph such as "??=" (strict C compilers read
// it as another character, the others warn about it). Spaces and non-ASCII
// bytes pass.
std::string_view IncludeBreaker(std::string_view name);

}  // namespace kestrin
