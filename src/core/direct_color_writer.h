#pragma once

#include <cstdint>

#include "core/c_frame.h"
#include "core/export_settings.h"
#include "core/output_file.h"
#include "core/source_image.h"

namespace kestrin {

// The pixel array of a C pair: one value per pixel.
CArray PixelArray(const SourceImage& image, const ExportSettings& settings);

// One RGB565 word (or 0x00RRGGBB value with trueColor) per pixel, top row first.
// 16- and 32-bit pixels are widened from their own encoding first.
void WriteDirectColorData(const SourceImage& image, const ExportSettings& settings,
                          OutputFile& firstFile, OutputFile* secondFile, bool textMode);

}  // namespace kestrin
