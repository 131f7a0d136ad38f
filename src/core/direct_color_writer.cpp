#include "core/direct_color_writer.h"

#include <stdexcept>
#include <vector>

#include "core/pack.h"
#include "core/picture_check.h"

namespace kestrin {

ChannelMasks EffectiveMasks(const SourceImage& image) {
    if (image.masks) return *image.masks;
    if (image.bitsPerPixel == 16) return {0x7C00, 0x03E0, 0x001F};
    return {0x00FF0000, 0x0000FF00, 0x000000FF};
}

namespace {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Reads the pixels of one row, whatever the depth, as 8-bit channels.
class RowDecoder {
  public:
    explicit RowDecoder(const SourceImage& image)
        : image_(image),
          bytesPerRow_(static_cast<std::size_t>(BytesPerRowFor(image.width, image.bitsPerPixel))),
          masks_(EffectiveMasks(image)),
          red_(masks_.red),
          green_(masks_.green),
          blue_(masks_.blue),
          colors_(static_cast<std::size_t>(image.width)) {}

    const std::vector<Rgb>& Decode(std::int32_t rowNumber) {
        const std::uint8_t* row =
            image_.pixels->data() + bytesPerRow_ * static_cast<std::size_t>(rowNumber);
        switch (image_.bitsPerPixel) {
            case 16:
                for (Rgb& color : colors_) {
                    const std::uint32_t pixel = std::uint32_t{row[0]} | std::uint32_t{row[1]} << 8;
                    color = {red_(pixel), green_(pixel), blue_(pixel)};
                    row += 2;
                }
                break;
            case 32:
                for (Rgb& color : colors_) {
                    const std::uint32_t pixel = std::uint32_t{row[0]} | std::uint32_t{row[1]} << 8 |
                                                std::uint32_t{row[2]} << 16 |
                                                std::uint32_t{row[3]} << 24;
                    color = {red_(pixel), green_(pixel), blue_(pixel)};
                    row += 4;
                }
                break;
            default:  // 24 bits: blue, green, red
                for (Rgb& color : colors_) {
                    color = {row[2], row[1], row[0]};
                    row += 3;
                }
                break;
        }
        return colors_;
    }

  private:
    const SourceImage& image_;
    std::size_t bytesPerRow_;
    ChannelMasks masks_;
    ChannelReader red_;
    ChannelReader green_;
    ChannelReader blue_;
    std::vector<Rgb> colors_;
};

void WriteText(const SourceImage& image, bool trueColor, OutputFile& file) {
    RowDecoder decoder(image);
    // Runs across rows: a line break after every eighth value of the whole call.
    int valueCounter = 0;
    for (std::int32_t rowNumber = 0; rowNumber < image.height; ++rowNumber) {
        file.Append("//line number ");
        file.AppendDecimal(rowNumber);
        file.Put('\n');
        for (const Rgb& color : decoder.Decode(rowNumber)) {
            file.AppendHexValue(trueColor ? PackRgb24(color.red, color.green, color.blue)
                                          : PackRgb565(color.red, color.green, color.blue));
            if (valueCounter == 7) {
                file.Put('\n');
                valueCounter = 0;
            } else {
                ++valueCounter;
            }
        }
        file.Put('\n');
    }
    file.Append("};");
}

void WriteBinary(const SourceImage& image, bool trueColor, OutputFile& file) {
    RowDecoder decoder(image);
    std::vector<std::uint8_t> rowBytes(static_cast<std::size_t>(image.width) * (trueColor ? 3 : 2));
    for (std::int32_t rowNumber = 0; rowNumber < image.height; ++rowNumber) {
        std::uint8_t* out = rowBytes.data();
        for (const Rgb& color : decoder.Decode(rowNumber)) {
            if (trueColor) {
                *out++ = color.red;
                *out++ = color.green;
                *out++ = color.blue;
            } else {
                const std::uint16_t word = PackRgb565(color.red, color.green, color.blue);
                *out++ = static_cast<std::uint8_t>(word & 0xFF);
                *out++ = static_cast<std::uint8_t>(word >> 8);
            }
        }
        file.PutBytes(rowBytes.data(), rowBytes.size());
    }
}

}  // namespace

void WriteDirectColorData(const SourceImage& image, const ExportSettings& settings,
                          OutputFile& firstFile, OutputFile* secondFile, bool textMode) {
    CheckConvertible(image);
    if (image.IsIndexed()) throw std::logic_error("direct-colour writer given an indexed picture");
    if (!textMode) {
        WriteBinary(image, settings.trueColor, firstFile);
        return;
    }
    if (settings.trueColor && secondFile == nullptr) {
        throw std::logic_error("32-bit text output needs the header file");
    }
    WriteText(image, settings.trueColor, settings.trueColor ? *secondFile : firstFile);
}

}  // namespace kestrin
