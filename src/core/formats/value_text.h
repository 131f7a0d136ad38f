// SPDX-License-Identifier: MIT
#pragma once

// How the frames lay an array's values into a file: the one fast path for
// hexadecimal text, and the bytes of a binary file. Large arrays are formatted
// on several threads (FormatInParallel).

#include <cstddef>
#include <string_view>

#include "core/files/output_file.h"
#include "core/plan/value_source.h"

namespace kestrin {

// How the values of a C array run over lines: "0x%X," each, a line break
// after every `valuesPerLine` of them, counted across items.
struct CValueLines {
    std::size_t valuesPerLine = 8;
    // The comment line before each item, as commentStart, heading, the item's
    // number, commentEnd ("//line number 3"); none when `heading` is empty.
    std::string_view heading;
    std::string_view commentStart;
    std::string_view commentEnd;
    // A line break after each item's values, which leaves the count running.
    bool itemEndsLine = false;
    // Value 0 written as "0x0000," and left out of the count: a sprite
    // palette's transparent slot, as the dialog has always written it.
    bool reservedFirst = false;
};

void WriteCValues(OutputFile& file, const ValueSource& source, const CValueLines& lines);

// Assembler lines of `directive` (".2byte ") and up to `valuesPerLine`
// comma-separated values "0x%X", each cut to the element's width, every line
// ended by a line break.
void WriteDirectiveValues(OutputFile& file, const ValueSource& source, std::string_view directive,
                          std::size_t valuesPerLine);

// The array's bytes, as a binary file holds them.
void WriteValueBytes(OutputFile& file, const ValueSource& source);

}  // namespace kestrin
