// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/plan/export_settings.h"

namespace kestrin {

// The colour words of a fixed palette in the file at `path`: an indexed BMP
// or PNG picture's palette in `format` (told apart by the first bytes), or
// else the file's own little-endian 16-bit words, as a .pal file holds them.
// Throws Error: the file-error text when it cannot be read, the decoder's
// when a picture cannot be decoded, and OptionMisfit for a picture without a
// palette or a .pal file of an odd number of bytes.
std::vector<std::uint16_t> ReadPaletteWords(const std::string& path, ColorFormat format);

}  // namespace kestrin
