// SPDX-License-Identifier: MIT
#include "core/formats/palette_writer.h"

#include <stdexcept>

#include "core/formats/c_frame.h"
#include "core/picture/pixel_format.h"

namespace kestrin {

namespace {

// Line lengths of the text form only; the .pal and .map files have no line breaks.
constexpr int kPaletteValuesPerLine = 8;
constexpr int kMapValuesPerLine = 11;

// Palette words never carry BGR555's bit 15: it means something only to
// direct-colour pixels.
std::uint16_t PaletteWord(const SourceImage& image, ColorFormat format, std::size_t entry) {
    // Entries past the source's own (packed tiles of a smaller palette) are black.
    if (entry >= static_cast<std::size_t>(image.paletteCount)) return 0;
    // An entry takes four bytes, blue first, then green and red, and the fourth is not read: entry
    // 3 comes from bytes 12 to 14. The range check above must come first, as it keeps these reads
    // inside the source's own entries.
    const auto& palette = *image.palette;
    const std::uint8_t red = palette[entry * 4 + 2];
    const std::uint8_t green = palette[entry * 4 + 1];
    const std::uint8_t blue = palette[entry * 4];
    return format == ColorFormat::Rgb565 ? PackRgb565(red, green, blue)
                                         : PackBgr555(red, green, blue);
}

// Text form creates no file of its own, so a null pointer here is a caller's mistake and throws
// before any of the array is written.
OutputFile& RequireSourceFile(OutputFile* sourceFile) {
    if (sourceFile == nullptr) throw std::logic_error("text output needs the source file");
    return *sourceFile;
}

}  // namespace

// WritePalette sizes its array and its loop from this count, so both follow from one rule. For a
// sprite with tiles that are not packed, a 4-bit source of 16 colours gives 17 words, while an
// 8-bit source of 256 gives 256, the transparent word and 255 entries.
std::int64_t PaletteWordCount(const SourceImage& image, const ExportSettings& settings) {
    // Tested first, so packed tiles take 16 words whatever the source's palette holds. With 5
    // source colours, PaletteWord fills the remaining words with black.
    if (settings.tiles.depth == TileDepth::Bits4) return 16;
    const bool sprite = settings.imageKind == ImageKind::Sprite;
    // Below 8 bits a sprite's shifted indices reach paletteCount, so the
    // palette keeps every source entry after the transparent word.
    if (sprite && image.bitsPerPixel < 8) return image.paletteCount + 1;
    return image.paletteCount;
}

void WritePalette(const SourceImage& image, const ExportSettings& settings, bool textMode,
                  OutputFile* sourceFile, ExportTarget& target) {
    if (!image.IsIndexed()) throw std::logic_error("palette of a direct-colour picture");
    const bool sprite = settings.imageKind == ImageKind::Sprite;
    const std::int64_t wordCount = PaletteWordCount(image, settings);
    // A sprite gives one word to the transparent slot, so its source entries start at word 1: 16
    // words leave room for 15 entries.
    const auto sourceEntries = static_cast<std::size_t>(wordCount - (sprite ? 1 : 0));

    if (textMode) {
        OutputFile& file = RequireSourceFile(sourceFile);
        const CFrame& frame = FrameFor(settings.output.cStyle);
        // The same description opens and closes the array, and its count includes the reserved
        // word.
        const CArray array{CArrayRole::Palette, CElement::U16, wordCount, false};
        frame.OpenArray(file, image.name, array);
        if (sprite) file.Append("0x0000,");
        // The reserved "0x0000," does not count towards the line breaks.
        for (std::size_t entry = 0; entry < sourceEntries; ++entry) {
            file.AppendHexValue(PaletteWord(image, settings.color.format, entry));
            // Counting from the first source entry puts nine values on a sprite's first line, the
            // reserved one and eight entries, and eight on each full line after it.
            if ((entry + 1) % kPaletteValuesPerLine == 0) file.Put('\n');
        }
        frame.CloseArray(file, array);
        return;
    }

    OutputFile& file = target.Create(image.name + ".pal");
    // The reserved word comes first here too, so both forms hold the same words in the same order.
    if (sprite) file.PutWord16(0);
    for (std::size_t entry = 0; entry < sourceEntries; ++entry) {
        file.PutWord16(PaletteWord(image, settings.color.format, entry));
    }
}

// Called for backgrounds only.
void WriteTileMap(const SourceImage& image, const ExportSettings& settings, const TileSet& tileSet,
                  bool textMode, OutputFile* sourceFile, ExportTarget& target) {
    const std::size_t entryCount = tileSet.MapLength();

    if (textMode) {
        OutputFile& file = RequireSourceFile(sourceFile);
        const CFrame& frame = FrameFor(settings.output.cStyle);
        const CArray array{CArrayRole::Map, CElement::U16, static_cast<std::int64_t>(entryCount),
                           false};
        frame.OpenArray(file, image.name, array);
        for (std::size_t entry = 0; entry < entryCount; ++entry) {
            // The map number goes to the text unmasked, unlike the binary form below, where 65,537
            // is stored as 1.
            file.AppendHexValue(tileSet.MapEntry(entry));
            if ((entry + 1) % kMapValuesPerLine == 0) file.Put('\n');
        }
        // Closes the array with the description that opened it; the return keeps text output from
        // also creating a .map file.
        frame.CloseArray(file, array);
        return;
    }

    OutputFile& file = target.Create(image.name + ".map");
    for (std::size_t entry = 0; entry < entryCount; ++entry) {
        // Stored as unsigned 16-bit words: numbers past 65,535 wrap.
        file.PutWord16(static_cast<std::uint16_t>(tileSet.MapEntry(entry) & 0xFFFF));
    }
}

}  // namespace kestrin
