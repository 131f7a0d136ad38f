// SPDX-License-Identifier: MIT
#include "core/formats/direct_color_writer.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/formats/c_frame.h"
#include "core/picture/picture_check.h"
#include "core/picture/pixel_format.h"
#include "core/picture/row_kernels.h"
#include "core/support/parallel_text.h"

namespace kestrin {

namespace {

// The value written for each pixel, chosen once per export.
DirectValue DirectValueFor(const ExportSettings& settings) {
    // True colour wins over the chosen colour format, which is then not looked at.
    if (settings.trueColor) return DirectValue::Rgb24;
    switch (settings.color.format) {
        case ColorFormat::Bgr555:
            return DirectValue::Bgr555;
        case ColorFormat::Bgr555a:
            return DirectValue::Bgr555a;
        case ColorFormat::Rgb565:
            break;
    }
    return DirectValue::Rgb565;
}

// Turns the pixels of one row, whatever the depth, into the values written:
// RGB565 or BGR555 words, or 0x00RRGGBB with trueColor.
class RowDecoder {
  public:
    // Takes a pointer to the picture's pixels without copying them, so the picture must outlive
    // the decoder. The buffer is sized once to one row's width.
    RowDecoder(const SourceImage& image, const ExportSettings& settings)
        : pixels_(image.pixels->data()),
          bitsPerPixel_(image.bitsPerPixel),
          bytesPerRow_(static_cast<std::size_t>(BytesPerRowFor(image.width, image.bitsPerPixel))),
          masks_(EffectiveMasks(image)),
          directValue_(DirectValueFor(settings)),
          transparent_(image.transparent),
          values_(static_cast<std::size_t>(image.width)) {}

    // The span views the decoder's own buffer, so the next call overwrites it: use one row's
    // values up before decoding the next.
    std::span<const std::uint32_t> Decode(std::int32_t rowNumber) {
        // The row number is widened before the multiplication, so the offset is computed in
        // std::size_t and not in 32 bits.
        const std::uint8_t* row = pixels_ + bytesPerRow_ * static_cast<std::size_t>(rowNumber);
        ConvertRgbRow(row, bitsPerPixel_, masks_, values_.size(), directValue_, transparent_,
                      values_.data());
        return values_;
    }

  private:
    const std::uint8_t* pixels_;
    std::uint16_t bitsPerPixel_;
    std::size_t bytesPerRow_;
    ChannelMasks masks_;
    DirectValue directValue_;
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
    // This lets a range start in mid-picture with the same line breaks as one pass from the top.
    // With a width of 10 and first = 3, 30 values come before, 30 % 8 = 6, and the first break
    // falls after two more values.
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
            // Reserves the worst case, a line break after every value, so the loop below can write
            // without checking for space.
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
            // Room was asked for the longest text, so the file advances by what was really
            // written.
            file.Advance(static_cast<std::size_t>(out - begin));
        }
        // Ends the row even in the middle of a line of eight, so that the next heading starts a
        // new line. lineFill is kept: at width 10, row 0 breaks after 8 values and row 1 after its
        // first 6.
        file.Put('\n');
    }
}

void WriteText(const SourceImage& image, const ExportSettings& settings, OutputFile& file) {
    const bool trueColor = settings.trueColor;
    const auto rowCount = static_cast<std::size_t>(image.height);
    // A value is at most "0xFFFFFF," and a line break; then the row heading.
    const std::size_t bytesPerRow =
        static_cast<std::size_t>(image.width) * (trueColor ? 10 : 8) + 24;
    // Each range makes its own RowDecoder inside WriteTextRows, so ranges share no row buffer and
    // need nothing from the rows before them.
    FormatInParallel(
        file, rowCount, bytesPerRow, [&](std::size_t first, std::size_t last, OutputFile& out) {
            if (trueColor) {
                // The formatter is passed as a template argument, which settles the value's width
                // here and not once per pixel.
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
    // The caller has already opened the array. It is closed after all rows are in, from the same
    // PixelArray description that the opening used.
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
            // Binary values have a fixed size, so this room is exact and the same count is passed
            // to Advance.
            char* out = file.Room(count * bytesPerValue);
            if (trueColor) {
                // Red, green, blue: the value's bytes from the top.
                for (const std::uint32_t value : values.subspan(piece, count)) {
                    *out++ = static_cast<char>(value >> 16);
                    *out++ = static_cast<char>(value >> 8);
                    *out++ = static_cast<char>(value);
                }
            } else {
                // Words go out low byte first whatever the host's byte order: 0x7C1F becomes 1F
                // 7C.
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
    // Rows follow each other without padding, so the size per row is exact: 240 pixels take 480
    // bytes as words or 720 in true colour.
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
    // Indexed pictures go through a tile set, so one arriving here is a mistake in the calling
    // code and not in the user's picture.
    if (image.IsIndexed()) throw std::logic_error("direct-colour writer given an indexed picture");
    // The binary form goes to the first file whole, and the second file is not used.
    if (!textMode) {
        WriteBinary(image, settings, firstFile);
        return;
    }
    const bool inHeader =
        FrameFor(settings.output.cStyle).DefinedInHeader(PixelArray(image, settings));
    // Checked before anything is written, since the pointer is dereferenced below.
    if (inHeader && secondFile == nullptr) {
        throw std::logic_error("32-bit text output needs the header file");
    }
    WriteText(image, settings, inHeader ? *secondFile : firstFile);
}

}  // namespace kestrin
