/*
 * Converts pictures of 16, 24 or 32 bits per pixel into RGB565 or 24-bit colour values and writes
 * them as the body of a C array or as raw bytes. The entry point at the end checks the picture,
 * picks the form and the file, and passes FormatInParallel a callback that writes a range of rows.
 * A callback builds its own RowDecoder, takes one row of values at a time from it and formats them
 * in pieces straight into the output buffer. Ranges share no state, so a text range works out its
 * starting place on the line from its first row number.
 */
#include "core/direct_color_writer.h"

#include <algorithm>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/parallel_text.h"
#include "core/picture_check.h"
#include "core/pixel_format.h"

namespace kestrin {

namespace {

// Turns the pixels of one row, whatever the depth, into the values written:
// RGB565 words, or 0x00RRGGBB with trueColor. The loops work on local
// pointers, as byte stores may alias anything and members would be reloaded.
class RowDecoder {
  public:
    RowDecoder(const SourceImage& image, bool trueColor)
        : pixels_(image.pixels->data()),
          bitsPerPixel_(image.bitsPerPixel),
          bytesPerRow_(static_cast<std::size_t>(BytesPerRowFor(image.width, image.bitsPerPixel))),
          masks_(EffectiveMasks(image)),
          trueColor_(trueColor),
          values_(static_cast<std::size_t>(image.width)) {}

    // The span returned views values_, which the next call overwrites, so a row has to be written
    // out before the next one is decoded.
    std::span<const std::uint32_t> Decode(std::int32_t rowNumber) {
        const std::uint8_t* row = pixels_ + bytesPerRow_ * static_cast<std::size_t>(rowNumber);
        // The packing is chosen once per row and passed as a template argument, which keeps the
        // test out of the pixel loops.
        if (trueColor_) {
            DecodeRow(row, [](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
                return PackRgb24(red, green, blue);
            });
        } else {
            DecodeRow(row, [](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
                return std::uint32_t{PackRgb565(red, green, blue)};
            });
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
                    // Put together byte by byte, low byte first, so neither the row's alignment
                    // nor the host's byte order matters: 1F 7C reads as 0x7C1F.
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

    // Borrowed from the image, which has to outlive the decoder.
    const std::uint8_t* pixels_;
    std::uint16_t bitsPerPixel_;
    std::size_t bytesPerRow_;
    ChannelMasks masks_;
    bool trueColor_;
    // Sized to the picture's width once and reused for each row.
    std::vector<std::uint32_t> values_;
};

// Values are formatted straight into the file's buffer, this many at a time.
constexpr std::size_t kValuesPerPiece = 1024;
constexpr std::size_t kValuesPerLine = 8;

// Rows [first, last) of the text form. The line break after every eighth
// value runs across rows, so a row's place on its line follows from the
// number of values before it.
template <typename FormatValue>
void WriteTextRows(const SourceImage& image, bool trueColor, std::size_t first, std::size_t last,
                   OutputFile& file, FormatValue format) {
    RowDecoder decoder(image, trueColor);
    const auto width = static_cast<std::uint64_t>(image.width);
    // With a width of 10, a range that starts at row 3 has 30 values before it, and 30 % 8 = 6, so
    // its first line breaks after two values. The 64-bit width keeps the product from overflowing
    // where std::size_t is narrower.
    std::size_t lineFill = static_cast<std::size_t>(first * width % kValuesPerLine);
    for (std::size_t rowNumber = first; rowNumber < last; ++rowNumber) {
        file.Append("//line number ");
        file.AppendDecimal(static_cast<std::int64_t>(rowNumber));
        file.Put('\n');
        const std::span<const std::uint32_t> values =
            decoder.Decode(static_cast<std::int32_t>(rowNumber));
        for (std::size_t piece = 0; piece < values.size(); piece += kValuesPerPiece) {
            const std::size_t count = std::min(kValuesPerPiece, values.size() - piece);
            // Asks for the worst case, the longest value plus a line break for each one; Advance
            // below then claims just the bytes that were written.
            char* const begin = file.Room(count * (OutputFile::kMaxHexValueLength + 1));
            char* out = begin;
            const std::uint32_t* next = values.data() + piece;
            const std::uint32_t* const end = next + count;
            while (next != end) {
                // Up to the next line break, with no test per value.
                const auto run =
                    std::min(kValuesPerLine - lineFill, static_cast<std::size_t>(end - next));
                // With 6 values on the line and 4 left in the piece, this writes 2, the break
                // follows, and the next pass writes the other 2.
                for (const std::uint32_t* stop = next + run; next != stop; ++next) {
                    out = format(out, *next);
                }
                lineFill += run;
                // A piece or row may end with the line part full; lineFill then carries over to
                // the next one.
                if (lineFill == kValuesPerLine) {
                    *out++ = '\n';
                    lineFill = 0;
                }
            }
            file.Advance(static_cast<std::size_t>(out - begin));
        }
        // Puts the next heading on a line of its own and leaves lineFill alone, since this break
        // does not count towards the eight. A row that has just filled its line is therefore
        // followed by an empty line.
        file.Put('\n');
    }
}

void WriteText(const SourceImage& image, bool trueColor, OutputFile& file) {
    const auto rowCount = static_cast<std::size_t>(image.height);
    // A value is at most "0xFFFFFF," and a line break; then the row heading.
    const std::size_t bytesPerRow =
        static_cast<std::size_t>(image.width) * (trueColor ? 10 : 8) + 24;
    // The 10 and 8 bytes per value are "0xFFFFFF," and "0xFFFF," with a break each. Of the 24, the
    // heading's fixed text takes 14 and its two line breaks 2, which leaves 8 for the row number.
    FormatInParallel(
        file, rowCount, bytesPerRow, [&](std::size_t first, std::size_t last, OutputFile& out) {
            if (trueColor) {
                WriteTextRows(image, trueColor, first, last, out,
                              [](char* text, std::uint32_t value) {
                                  return OutputFile::WriteHexValue(text, value);
                              });
            } else {
                WriteTextRows(
                    image, trueColor, first, last, out, [](char* text, std::uint32_t value) {
                        return OutputFile::WriteHexValue16(text, static_cast<std::uint16_t>(value));
                    });
            }
        });
    // Closes the array once, after the rows of all ranges; the opening brace is not written here.
    file.Append("};");
}

// Rows [first, last) of the binary form.
void WriteBinaryRows(const SourceImage& image, bool trueColor, std::size_t first, std::size_t last,
                     OutputFile& file) {
    // One decoder per range, as its row buffer cannot be shared by ranges that run at the same
    // time.
    RowDecoder decoder(image, trueColor);
    const std::size_t bytesPerValue = trueColor ? 3 : 2;
    for (std::size_t rowNumber = first; rowNumber < last; ++rowNumber) {
        const std::span<const std::uint32_t> values =
            decoder.Decode(static_cast<std::int32_t>(rowNumber));
        for (std::size_t piece = 0; piece < values.size(); piece += kValuesPerPiece) {
            const std::size_t count = std::min(kValuesPerPiece, values.size() - piece);
            // Binary values have a fixed size, so the room asked for is exactly what Advance
            // claims.
            char* out = file.Room(count * bytesPerValue);
            if (trueColor) {
                // Red, green, blue: the value's bytes from the top.
                for (const std::uint32_t value : values.subspan(piece, count)) {
                    *out++ = static_cast<char>(value >> 16);
                    *out++ = static_cast<char>(value >> 8);
                    *out++ = static_cast<char>(value);
                }
            } else {
                // Low byte first, unlike the three-byte form above: pure red, 0xF800, is written
                // as 00 F8.
                for (const std::uint32_t value : values.subspan(piece, count)) {
                    *out++ = static_cast<char>(value & 0xFF);
                    *out++ = static_cast<char>(value >> 8);
                }
            }
            file.Advance(count * bytesPerValue);
        }
    }
}

void WriteBinary(const SourceImage& image, bool trueColor, OutputFile& file) {
    FormatInParallel(file, static_cast<std::size_t>(image.height),
                     static_cast<std::size_t>(image.width) * (trueColor ? 3 : 2),
                     [&](std::size_t first, std::size_t last, OutputFile& out) {
                         WriteBinaryRows(image, trueColor, first, last, out);
                     });
}

}  // namespace

void WriteDirectColorData(const SourceImage& image, const ExportSettings& settings,
                          OutputFile& firstFile, OutputFile* secondFile, bool textMode) {
    CheckConvertible(image);
    // DecodeRow treats any depth other than 16 or 32 as three bytes per pixel, so a palette
    // picture has to be stopped before it gets there.
    if (image.IsIndexed()) throw std::logic_error("direct-colour writer given an indexed picture");
    // Binary output goes to the first file at either depth, so secondFile may be null here.
    if (!textMode) {
        WriteBinary(image, settings.trueColor, firstFile);
        return;
    }
    if (settings.trueColor && secondFile == nullptr) {
        throw std::logic_error("32-bit text output needs the header file");
    }
    // True-colour text goes to the second file, which the check above has shown to be there;
    // RGB565 text goes to the first and leaves secondFile unused.
    WriteText(image, settings.trueColor, settings.trueColor ? *secondFile : firstFile);
}

}  // namespace kestrin
