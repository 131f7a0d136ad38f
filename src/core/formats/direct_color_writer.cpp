// SPDX-License-Identifier: MIT
#include "core/formats/direct_color_writer.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/formats/c_frame.h"
#include "core/picture/picture_check.h"
#include "core/picture/pixel_format.h"
#include "core/support/parallel_text.h"

namespace kestrin {

namespace {

// The value written for each pixel, chosen once per export.
enum class PixelValue { Rgb565, Rgb24, Bgr555, Bgr555a };

PixelValue PixelValueFor(const ExportSettings& settings) {
    if (settings.trueColor) return PixelValue::Rgb24;
    switch (settings.color.format) {
        case ColorFormat::Bgr555:
            return PixelValue::Bgr555;
        case ColorFormat::Bgr555a:
            return PixelValue::Bgr555a;
        case ColorFormat::Rgb565:
            break;
    }
    return PixelValue::Rgb565;
}

// Turns the pixels of one row, whatever the depth, into the values written:
// RGB565 or BGR555 words, or 0x00RRGGBB with trueColor. The loops work on
// local pointers, as byte stores may alias anything and members would be
// reloaded.
class RowDecoder {
  public:
    RowDecoder(const SourceImage& image, const ExportSettings& settings)
        : pixels_(image.pixels->data()),
          bitsPerPixel_(image.bitsPerPixel),
          bytesPerRow_(static_cast<std::size_t>(BytesPerRowFor(image.width, image.bitsPerPixel))),
          masks_(EffectiveMasks(image)),
          pixelValue_(PixelValueFor(settings)),
          transparent_(image.transparent),
          values_(static_cast<std::size_t>(image.width)) {}

    std::span<const std::uint32_t> Decode(std::int32_t rowNumber) {
        const std::uint8_t* row = pixels_ + bytesPerRow_ * static_cast<std::size_t>(rowNumber);
        switch (pixelValue_) {
            case PixelValue::Rgb24:
                DecodeRow(row, [](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
                    return PackRgb24(red, green, blue);
                });
                break;
            case PixelValue::Rgb565:
                DecodeRow(row, [](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
                    return std::uint32_t{PackRgb565(red, green, blue)};
                });
                break;
            case PixelValue::Bgr555:
                DecodeRow(row, [](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
                    return std::uint32_t{PackBgr555(red, green, blue)};
                });
                break;
            case PixelValue::Bgr555a:
                // The transparent colour, when one is picked, is the one pixel
                // value left undrawn.
                DecodeRow(row, [key = transparent_](std::uint8_t red, std::uint8_t green,
                                                    std::uint8_t blue) {
                    if (!key.IsNone() && red == key.red && green == key.green && blue == key.blue) {
                        return std::uint32_t{0};
                    }
                    return std::uint32_t{PackBgr555(red, green, blue)} | kBgr555Opaque;
                });
                break;
        }
        return values_;
    }

  private:
    template <typename Pack>
    void DecodeRow(const std::uint8_t* row, Pack pack) {
        std::uint32_t* out = values_.data();
        std::uint32_t* const end = out + values_.size();
        const ChannelReader red(masks_.red);
        const ChannelReader green(masks_.green);
        const ChannelReader blue(masks_.blue);
        switch (bitsPerPixel_) {
            case 16:
                for (; out != end; ++out, row += 2) {
                    const std::uint32_t pixel = std::uint32_t{row[0]} | std::uint32_t{row[1]} << 8;
                    *out = pack(red(pixel), green(pixel), blue(pixel));
                }
                break;
            case 32:
                for (; out != end; ++out, row += 4) {
                    const std::uint32_t pixel = std::uint32_t{row[0]} | std::uint32_t{row[1]} << 8 |
                                                std::uint32_t{row[2]} << 16 |
                                                std::uint32_t{row[3]} << 24;
                    *out = pack(red(pixel), green(pixel), blue(pixel));
                }
                break;
            default:  // 24 bits: blue, green, red
                for (; out != end; ++out, row += 3) *out = pack(row[2], row[1], row[0]);
                break;
        }
    }

    const std::uint8_t* pixels_;
    std::uint16_t bitsPerPixel_;
    std::size_t bytesPerRow_;
    ChannelMasks masks_;
    PixelValue pixelValue_;
    TransparentColor transparent_;
    std::vector<std::uint32_t> values_;
};

// Values are formatted straight into the file's buffer, this many at a time.
constexpr std::size_t kValuesPerPiece = 1024;
constexpr std::size_t kValuesPerLine = 8;

// Rows [first, last) of the text form. The line break after every eighth
// value runs across rows, so a row's place on its line follows from the
// number of values before it.
template <typename FormatValue>
void WriteTextRows(const SourceImage& image, const ExportSettings& settings, std::size_t first,
                   std::size_t last, OutputFile& file, FormatValue format) {
    const CFrame& frame = FrameFor(settings.output.cStyle);
    RowDecoder decoder(image, settings);
    const auto width = static_cast<std::uint64_t>(image.width);
    std::size_t lineFill = static_cast<std::size_t>(first * width % kValuesPerLine);
    for (std::size_t rowNumber = first; rowNumber < last; ++rowNumber) {
        file.Append(frame.CommentStart());
        file.Append("line number ");
        file.AppendDecimal(static_cast<std::int64_t>(rowNumber));
        file.Append(frame.CommentEnd());
        file.Put('\n');
        const std::span<const std::uint32_t> values =
            decoder.Decode(static_cast<std::int32_t>(rowNumber));
        for (std::size_t piece = 0; piece < values.size(); piece += kValuesPerPiece) {
            const std::size_t count = std::min(kValuesPerPiece, values.size() - piece);
            char* const begin = file.Room(count * (OutputFile::kMaxHexValueLength + 1));
            char* out = begin;
            const std::uint32_t* next = values.data() + piece;
            const std::uint32_t* const end = next + count;
            while (next != end) {
                // Up to the next line break, with no test per value.
                const auto run =
                    std::min(kValuesPerLine - lineFill, static_cast<std::size_t>(end - next));
                for (const std::uint32_t* stop = next + run; next != stop; ++next) {
                    out = format(out, *next);
                }
                lineFill += run;
                if (lineFill == kValuesPerLine) {
                    *out++ = '\n';
                    lineFill = 0;
                }
            }
            file.Advance(static_cast<std::size_t>(out - begin));
        }
        file.Put('\n');
    }
}

void WriteText(const SourceImage& image, const ExportSettings& settings, OutputFile& file) {
    const bool trueColor = settings.trueColor;
    const auto rowCount = static_cast<std::size_t>(image.height);
    // A value is at most "0xFFFFFF," and a line break; then the row heading.
    const std::size_t bytesPerRow =
        static_cast<std::size_t>(image.width) * (trueColor ? 10 : 8) + 24;
    FormatInParallel(
        file, rowCount, bytesPerRow, [&](std::size_t first, std::size_t last, OutputFile& out) {
            if (trueColor) {
                WriteTextRows(image, settings, first, last, out,
                              [](char* text, std::uint32_t value) {
                                  return OutputFile::WriteHexValue(text, value);
                              });
            } else {
                WriteTextRows(
                    image, settings, first, last, out, [](char* text, std::uint32_t value) {
                        return OutputFile::WriteHexValue16(text, static_cast<std::uint16_t>(value));
                    });
            }
        });
    FrameFor(settings.output.cStyle).CloseArray(file, PixelArray(image, settings));
}

// Rows [first, last) of the binary form.
void WriteBinaryRows(const SourceImage& image, const ExportSettings& settings, std::size_t first,
                     std::size_t last, OutputFile& file) {
    const bool trueColor = settings.trueColor;
    RowDecoder decoder(image, settings);
    const std::size_t bytesPerValue = trueColor ? 3 : 2;
    for (std::size_t rowNumber = first; rowNumber < last; ++rowNumber) {
        const std::span<const std::uint32_t> values =
            decoder.Decode(static_cast<std::int32_t>(rowNumber));
        for (std::size_t piece = 0; piece < values.size(); piece += kValuesPerPiece) {
            const std::size_t count = std::min(kValuesPerPiece, values.size() - piece);
            char* out = file.Room(count * bytesPerValue);
            if (trueColor) {
                // Red, green, blue: the value's bytes from the top.
                for (const std::uint32_t value : values.subspan(piece, count)) {
                    *out++ = static_cast<char>(value >> 16);
                    *out++ = static_cast<char>(value >> 8);
                    *out++ = static_cast<char>(value);
                }
            } else {
                for (const std::uint32_t value : values.subspan(piece, count)) {
                    *out++ = static_cast<char>(value & 0xFF);
                    *out++ = static_cast<char>(value >> 8);
                }
            }
            file.Advance(count * bytesPerValue);
        }
    }
}

void WriteBinary(const SourceImage& image, const ExportSettings& settings, OutputFile& file) {
    FormatInParallel(file, static_cast<std::size_t>(image.height),
                     static_cast<std::size_t>(image.width) * (settings.trueColor ? 3 : 2),
                     [&](std::size_t first, std::size_t last, OutputFile& out) {
                         WriteBinaryRows(image, settings, first, last, out);
                     });
}

}  // namespace

CArray PixelArray(const SourceImage& image, const ExportSettings& settings) {
    return {CArrayRole::Data, settings.trueColor ? CElement::U32 : CElement::U16, PixelCount(image),
            false};
}

void WriteDirectColorData(const SourceImage& image, const ExportSettings& settings,
                          OutputFile& firstFile, OutputFile* secondFile, bool textMode) {
    if (image.IsIndexed()) throw std::logic_error("direct-colour writer given an indexed picture");
    if (!textMode) {
        WriteBinary(image, settings, firstFile);
        return;
    }
    const bool inHeader =
        FrameFor(settings.output.cStyle).DefinedInHeader(PixelArray(image, settings));
    if (inHeader && secondFile == nullptr) {
        throw std::logic_error("32-bit text output needs the header file");
    }
    WriteText(image, settings, inHeader ? *secondFile : firstFile);
}

}  // namespace kestrin
