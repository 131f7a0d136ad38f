#pragma once

#include <bit>
#include <cstdint>

#include "core/c_frame.h"
#include "core/export_settings.h"
#include "core/output_file.h"
#include "core/source_image.h"

namespace kestrin {

// One colour channel of a 16- or 32-bit pixel, given by its mask, widened to
// 8 bits. Narrow channels repeat their bits downwards (5-bit v becomes
// v << 3 | v >> 2), so full intensity stays full; wider ones keep their top 8
// bits. A mask with gaps counts from its lowest to its highest set bit.
class ChannelReader {
  public:
    constexpr explicit ChannelReader(std::uint32_t mask)
        : mask_(mask),
          shift_(mask == 0 ? 0 : std::countr_zero(mask)),
          width_(mask == 0 ? 0 : static_cast<int>(std::bit_width(mask >> shift_))) {}

    constexpr std::uint8_t operator()(std::uint32_t pixel) const {
        if (width_ == 0) return 0;
        const std::uint32_t value = (pixel & mask_) >> shift_;
        if (width_ >= 8) return static_cast<std::uint8_t>(value >> (width_ - 8));
        std::uint32_t widened = 0;
        for (int shift = 8 - width_; shift > -width_; shift -= width_) {
            widened |= shift >= 0 ? value << shift : value >> -shift;
        }
        return static_cast<std::uint8_t>(widened);
    }

  private:
    std::uint32_t mask_;
    int shift_;
    int width_;
};

// The masks a 16- or 32-bit picture uses: its own, or the BMP defaults
// (5-5-5 at 16 bits; blue, green, red, unused at 32 bits).
ChannelMasks EffectiveMasks(const SourceImage& image);

// The pixel array of a C pair: one value per pixel.
CArray PixelArray(const SourceImage& image, const ExportSettings& settings);

// One RGB565 word (or 0x00RRGGBB value with trueColor) per pixel, top row first.
// 16- and 32-bit pixels are widened from their own encoding first.
void WriteDirectColorData(const SourceImage& image, const ExportSettings& settings,
                          OutputFile& firstFile, OutputFile* secondFile, bool textMode);

}  // namespace kestrin
