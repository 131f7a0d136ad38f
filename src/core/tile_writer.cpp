#include "core/tile_writer.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "core/palette_writer.h"
#include "core/picture_check.h"

namespace kestrin {

namespace {

constexpr std::size_t kTileSide = 8;

// The byte written for each source index, worked out once per call. A sprite
// keeps 0 for its transparent colour and moves every other index up by one;
// 255 has nowhere to go and shares 254 with index 253.
std::array<std::uint8_t, 256> TileValues(const SourceImage& image, ImageKind imageKind) {
    std::array<std::uint8_t, 256> values{};
    for (std::size_t index = 0; index < values.size(); ++index) {
        const auto p = static_cast<std::uint8_t>(index);
        if (imageKind == ImageKind::Background) {
            values[index] = p;
            continue;
        }
        const auto shifted = static_cast<std::uint8_t>(p == 255 ? 254 : p + 1);
        const auto& palette = *image.palette;
        const bool hasEntry = index < static_cast<std::size_t>(image.paletteCount);
        const bool transparent = !image.transparent.IsNone() && hasEntry &&
                                 palette[index * 4 + 2] == image.transparent.red &&
                                 palette[index * 4 + 1] == image.transparent.green &&
                                 palette[index * 4] == image.transparent.blue;
        values[index] = transparent ? 0 : shifted;
    }
    return values;
}

// The indices of the 8 pixels of one tile row. The row starts on a byte
// boundary since the tile's left column is a multiple of 8; packed indices hold
// the leftmost pixel in the most significant bits.
void UnpackTileRow(const std::uint8_t* source, std::uint16_t bitsPerPixel,
                   std::array<std::uint8_t, kTileSide>& indices) {
    if (bitsPerPixel == 8) {
        std::memcpy(indices.data(), source, kTileSide);
        return;
    }
    const unsigned indexMask = (1u << bitsPerPixel) - 1;
    for (std::size_t column = 0; column < kTileSide; ++column) {
        const std::size_t bitOffset = column * bitsPerPixel;
        const std::size_t shift = 8 - bitsPerPixel - bitOffset % 8;
        indices[column] = static_cast<std::uint8_t>((source[bitOffset / 8] >> shift) & indexMask);
    }
}

}  // namespace

void WriteTileData(const SourceImage& image, const ExportSettings& settings, OutputFile& firstFile,
                   [[maybe_unused]] OutputFile* secondFile, bool textMode, ExportTarget& target) {
    // Tiles, palette and map all go into the source file; the header is the pair's.
    CheckConvertible(image);
    if (!image.IsIndexed()) throw std::logic_error("tile writer given a direct-colour picture");

    const std::array<std::uint8_t, 256> values = TileValues(image, settings.imageKind);
    // "0x%X," of every byte value, padded so that each copy moves 8 bytes.
    struct ValueText {
        std::array<char, 16> text;
        std::size_t length;
    };
    std::array<ValueText, 256> valueTexts;
    for (std::size_t value = 0; value < 256; ++value) {
        char* start = valueTexts[value].text.data();
        valueTexts[value].length = static_cast<std::size_t>(
            OutputFile::WriteHexValue(start, static_cast<std::uint32_t>(value)) - start);
    }
    // Eight lines of eight values of at most "0xFF,", their line breaks, the
    // empty line, and room for the last padded copy.
    constexpr std::size_t kTileTextRoom = kTileSide * (kTileSide * 5 + 1) + 1 + 8;

    const auto bytesPerRow =
        static_cast<std::size_t>(BytesPerRowFor(image.width, image.bitsPerPixel));
    const std::uint8_t* pixels = image.pixels->data();
    std::array<std::uint8_t, kTileSide> indices;
    std::int64_t tileNumber = 0;
    for (std::int32_t tileTop = 0; tileTop < image.height;
         tileTop += static_cast<std::int32_t>(kTileSide)) {
        for (std::int32_t tileLeft = 0; tileLeft < image.width;
             tileLeft += static_cast<std::int32_t>(kTileSide)) {
            const std::uint8_t* tileStart =
                pixels + static_cast<std::size_t>(tileTop) * bytesPerRow +
                static_cast<std::size_t>(tileLeft) * image.bitsPerPixel / 8;
            if (!textMode) {
                char* out = firstFile.Room(kTileSide * kTileSide);
                for (std::size_t row = 0; row < kTileSide; ++row) {
                    UnpackTileRow(tileStart + row * bytesPerRow, image.bitsPerPixel, indices);
                    for (const std::uint8_t index : indices)
                        *out++ = static_cast<char>(values[index]);
                }
                firstFile.Advance(kTileSide * kTileSide);
                continue;
            }
            firstFile.Append("//Tile number ");
            firstFile.AppendDecimal(tileNumber++);
            firstFile.Put('\n');
            char* const begin = firstFile.Room(kTileTextRoom);
            char* out = begin;
            for (std::size_t row = 0; row < kTileSide; ++row) {
                UnpackTileRow(tileStart + row * bytesPerRow, image.bitsPerPixel, indices);
                for (const std::uint8_t index : indices) {
                    const ValueText& text = valueTexts[values[index]];
                    std::memcpy(out, text.text.data(), 8);
                    out += text.length;
                }
                *out++ = '\n';
            }
            *out++ = '\n';
            firstFile.Advance(static_cast<std::size_t>(out - begin));
        }
    }
    if (textMode) firstFile.Append("};\n");

    OutputFile* sourceFile = textMode ? &firstFile : nullptr;
    WritePalette(image, settings, textMode, sourceFile, target);
    if (settings.imageKind == ImageKind::Background) {
        WriteTileMap(image, settings, textMode, sourceFile, target);
    }
}

}  // namespace kestrin
