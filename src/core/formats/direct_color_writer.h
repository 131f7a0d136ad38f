// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "core/files/output_file.h"
#include "core/formats/c_frame.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"

namespace kestrin {

// The pixel array of a C pair: one value per pixel.
CArray PixelArray(const SourceImage& image, const ExportSettings& settings);

// One RGB565 word (or 0x00RRGGBB value with trueColor) per pixel, top row first.
// 16- and 32-bit pixels are widened from their own encoding first. `image`
// must pass ConversionRefusal, which the export checks once.
void WriteDirectColorData(const SourceImage& image, const ExportSettings& settings,
                          OutputFile& firstFile, OutputFile* secondFile, bool textMode);

}  // namespace kestrin
