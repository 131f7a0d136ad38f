// SPDX-License-Identifier: MIT
#pragma once

// An export's --quantize choices made into the quantiser's settings.

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/tiles/quantize.h"

namespace kestrin {

// The quantiser's settings for `image` under `settings`, which must pass the
// validation, with the picture's kind in them; unset choices take their
// defaults (16 sub-palettes of 16 for a 4-bit background, one for a sprite,
// 256 colours at 8 bits, dither strength 100).
QuantizeSettings QuantizeSettingsFor(const SourceImage& image, const ExportSettings& settings);

}  // namespace kestrin
