// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/plan/export_settings.h"

namespace kestrin {

// What a picture is taken for when no one says: widths 8, 16, 32 and 64 are
// sprites, everything else a background. The dialog's panel and the command
// line guess alike.
ImageKind GuessImageKind(std::int32_t width);

// Whether the dialog shows a picture of this depth as 15-bit colour (16 and
// 24 bits), which settles its settings' depth15Indicated.
bool Depth15IndicatedFor(std::uint16_t bitsPerPixel);

}  // namespace kestrin
