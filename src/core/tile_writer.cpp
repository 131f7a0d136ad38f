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
    std::array<std::array<char, OutputFile::kMaxHexValueLength>, 256> valueTexts;
    std::array<std::uint8_t, 256> valueTextStarts;
    for (std::size_t value = 0; value < 256; ++value) {
        valueTextStarts[value] = static_cast<std::uint8_t>(
            OutputFile::FormatHexValue(static_cast<std::uint32_t>(value), valueTexts[value]));
    }

    const auto bytesPerRow =
        static_cast<std::size_t>(BytesPerRowFor(image.width, image.bitsPerPixel));
    const std::uint8_t* pixels = image.pixels->data();
    std::array<std::uint8_t, kTileSide> indices;
    // One tile row of text: 8 values of at most "0xFF," and the line break.
    std::array<char, kTileSide * 5 + 1> line;
    std::int64_t tileNumber = 0;
    for (std::int32_t tileTop = 0; tileTop < image.height;
         tileTop += static_cast<std::int32_t>(kTileSide)) {
        for (std::int32_t tileLeft = 0; tileLeft < image.width;
             tileLeft += static_cast<std::int32_t>(kTileSide)) {
            if (textMode) {
                firstFile.Append("//Tile number ");
                firstFile.AppendDecimal(tileNumber++);
                firstFile.Put('\n');
            }
            const std::size_t leftByte =
                static_cast<std::size_t>(tileLeft) * image.bitsPerPixel / 8;
            for (std::size_t row = 0; row < kTileSide; ++row) {
                const std::size_t rowStart =
                    (static_cast<std::size_t>(tileTop) + row) * bytesPerRow;
                UnpackTileRow(pixels + rowStart + leftByte, image.bitsPerPixel, indices);
                if (!textMode) {
                    std::array<std::uint8_t, kTileSide> bytes;
                    for (std::size_t column = 0; column < kTileSide; ++column) {
                        bytes[column] = values[indices[column]];
                    }
                    firstFile.PutBytes(bytes.data(), bytes.size());
                    continue;
                }
                std::size_t length = 0;
                for (const std::uint8_t index : indices) {
                    const std::uint8_t value = values[index];
                    const std::size_t start = valueTextStarts[value];
                    const std::size_t size = OutputFile::kMaxHexValueLength - start;
                    std::memcpy(line.data() + length, valueTexts[value].data() + start, size);
                    length += size;
                }
                line[length++] = '\n';
                firstFile.Append(std::string_view(line.data(), length));
            }
            if (textMode) firstFile.Put('\n');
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
