/*
 * Writes an indexed picture's colours and a background's tile map, each either as a C array
 * appended to the open source file or as a binary file created in the target. Both writers run
 * CheckConvertible before any output, so a refused picture leaves no half-written array behind.
 * Palette entries are turned into 5-6-5 words one at a time, while the map is simply the tile
 * numbers counted up from 0.
 */
#include "core/palette_writer.h"

#include <stdexcept>

#include "core/picture_check.h"
#include "core/pixel_format.h"
#include "core/text_format.h"

namespace kestrin {

namespace {

constexpr int kPaletteValuesPerLine = 8;
constexpr int kMapValuesPerLine = 11;

// Entries are four bytes: blue, green, red and one that is ignored. Bytes 0, 128, 255 give 31 <<
// 11 | 32 << 5 | 0 = 0xFC00.
std::uint16_t PaletteWord(const SourceImage& image, std::size_t entry) {
    const auto& palette = *image.palette;
    return PackRgb565(palette[entry * 4 + 2], palette[entry * 4 + 1], palette[entry * 4]);
}

OutputFile& RequireSourceFile(OutputFile* sourceFile) {
    if (sourceFile == nullptr) throw std::logic_error("text output needs the source file");
    return *sourceFile;
}

}  // namespace

void WritePalette(const SourceImage& image, const ExportSettings& settings, bool textMode,
                  OutputFile* sourceFile, ExportTarget& target) {
    CheckConvertible(image);
    if (!image.IsIndexed()) throw std::logic_error("palette of a direct-colour picture");
    // With 16 entries a sprite writes the zero word and then source entries 0 to 14, so every
    // source colour moves up one index and the total stays 16, as the array's declared size says.
    const bool sprite = settings.imageKind == ImageKind::Sprite;
    // A sprite's entry 0 is the transparent one; its last source entry drops out.
    const auto sourceEntries = static_cast<std::size_t>(image.paletteCount - (sprite ? 1 : 0));

    if (textMode) {
        OutputFile& file = RequireSourceFile(sourceFile);
        file.Append(FormatText("\nextern const u16 %s_pal[%d] = {\n",
                               {image.name, Decimal(image.paletteCount)}));
        if (sprite) file.Append("0x0000,");
        // The reserved "0x0000," does not count towards the line breaks.
        for (std::size_t entry = 0; entry < sourceEntries; ++entry) {
            file.AppendHexValue(PaletteWord(image, entry));
            if ((entry + 1) % kPaletteValuesPerLine == 0) file.Put('\n');
        }
        file.Append("};\n");
        return;
    }

    OutputFile& file = target.Create(image.name + ".pal");
    if (sprite) file.PutWord16(0);
    for (std::size_t entry = 0; entry < sourceEntries; ++entry) {
        file.PutWord16(PaletteWord(image, entry));
    }
}

// Called for backgrounds only; the map is the same whatever the settings.
void WriteTileMap(const SourceImage& image, [[maybe_unused]] const ExportSettings& settings,
                  bool textMode, OutputFile* sourceFile, ExportTarget& target) {
    CheckConvertible(image);
    const std::int64_t tileCount = TileCount(image);

    if (textMode) {
        OutputFile& file = RequireSourceFile(sourceFile);
        file.Append(
            FormatText("\nextern const u16 %s_map[%d] = {\n", {image.name, Decimal(tileCount)}));
        for (std::int64_t tile = 0; tile < tileCount; ++tile) {
            file.AppendHexValue(static_cast<std::uint32_t>(tile));
            // Counting from tile + 1 puts the first break after tile 10, not after tile 0.
            if ((tile + 1) % kMapValuesPerLine == 0) file.Put('\n');
        }
        file.Append("\n};");
        return;
    }

    OutputFile& file = target.Create(image.name + ".map");
    for (std::int64_t tile = 0; tile < tileCount; ++tile) {
        // Stored as unsigned 16-bit words: numbers past 65,535 wrap.
        file.PutWord16(static_cast<std::uint16_t>(tile & 0xFFFF));
    }
}

}  // namespace kestrin
