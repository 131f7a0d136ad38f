#include "core/tile_writer.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "core/palette_writer.h"
#include "core/parallel_text.h"
#include "core/picture_check.h"
#include "core/pixel_format.h"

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

// "0x%X," of every tile value, padded so that each copy moves 8 bytes.
struct ValueText {
    std::array<char, 16> text;
    std::size_t length;
};

// Eight lines of eight values of at most "0xFF,", their line breaks, the
// empty line, and room for the last padded copy.
constexpr std::size_t kTileTextRoom = kTileSide * (kTileSide * 5 + 1) + 1 + 8;

// Walks the picture's tiles: rows of tiles from the top, each from the left.
class TileWalk {
  public:
    explicit TileWalk(const SourceImage& image)
        : pixels_(image.pixels->data()),
          bitsPerPixel_(image.bitsPerPixel),
          bytesPerRow_(static_cast<std::size_t>(BytesPerRowFor(image.width, image.bitsPerPixel))),
          tilesPerRow_(static_cast<std::size_t>(image.width) / kTileSide),
          tileRows_(static_cast<std::size_t>(image.height) / kTileSide) {}

    std::size_t TilesPerRow() const { return tilesPerRow_; }
    std::size_t TileRows() const { return tileRows_; }

    // The indices of row `row` (0 to 7) of a tile.
    void IndicesOf(std::size_t tileRow, std::size_t tileColumn, std::size_t row,
                   std::array<std::uint8_t, kTileSide>& indices) const {
        // The row starts on a byte boundary since the tile's left column is a multiple of 8.
        const std::uint8_t* source = pixels_ + (tileRow * kTileSide + row) * bytesPerRow_ +
                                     tileColumn * kTileSide * bitsPerPixel_ / 8;
        UnpackIndices(source, bitsPerPixel_, kTileSide, indices.data());
    }

  private:
    const std::uint8_t* pixels_;
    std::uint16_t bitsPerPixel_;
    std::size_t bytesPerRow_;
    std::size_t tilesPerRow_;
    std::size_t tileRows_;
};

void WriteTileText(const TileWalk& walk, const std::array<std::uint8_t, 256>& values,
                   const std::array<ValueText, 256>& valueTexts, std::size_t firstTileRow,
                   std::size_t lastTileRow, OutputFile& file) {
    std::array<std::uint8_t, kTileSide> indices;
    for (std::size_t tileRow = firstTileRow; tileRow < lastTileRow; ++tileRow) {
        for (std::size_t tileColumn = 0; tileColumn < walk.TilesPerRow(); ++tileColumn) {
            file.Append("//Tile number ");
            file.AppendDecimal(
                static_cast<std::int64_t>(tileRow * walk.TilesPerRow() + tileColumn));
            file.Put('\n');
            char* const begin = file.Room(kTileTextRoom);
            char* out = begin;
            for (std::size_t row = 0; row < kTileSide; ++row) {
                walk.IndicesOf(tileRow, tileColumn, row, indices);
                for (const std::uint8_t index : indices) {
                    const ValueText& text = valueTexts[values[index]];
                    std::memcpy(out, text.text.data(), 8);
                    out += text.length;
                }
                *out++ = '\n';
            }
            *out++ = '\n';
            file.Advance(static_cast<std::size_t>(out - begin));
        }
    }
}

void WriteTileBinary(const TileWalk& walk, const std::array<std::uint8_t, 256>& values,
                     std::size_t firstTileRow, std::size_t lastTileRow, OutputFile& file) {
    std::array<std::uint8_t, kTileSide> indices;
    for (std::size_t tileRow = firstTileRow; tileRow < lastTileRow; ++tileRow) {
        for (std::size_t tileColumn = 0; tileColumn < walk.TilesPerRow(); ++tileColumn) {
            char* out = file.Room(kTileSide * kTileSide);
            for (std::size_t row = 0; row < kTileSide; ++row) {
                walk.IndicesOf(tileRow, tileColumn, row, indices);
                for (const std::uint8_t index : indices) *out++ = static_cast<char>(values[index]);
            }
            file.Advance(kTileSide * kTileSide);
        }
    }
}

}  // namespace

void WriteTileData(const SourceImage& image, const ExportSettings& settings, OutputFile& firstFile,
                   [[maybe_unused]] OutputFile* secondFile, bool textMode, ExportTarget& target) {
    // Tiles, palette and map all go into the source file; the header is the pair's.
    CheckConvertible(image);
    if (!image.IsIndexed()) throw std::logic_error("tile writer given a direct-colour picture");

    const std::array<std::uint8_t, 256> values = TileValues(image, settings.imageKind);
    const TileWalk walk(image);
    if (textMode) {
        std::array<ValueText, 256> valueTexts;
        for (std::size_t value = 0; value < 256; ++value) {
            char* start = valueTexts[value].text.data();
            valueTexts[value].length = static_cast<std::size_t>(
                OutputFile::WriteHexValue(start, static_cast<std::uint32_t>(value)) - start);
        }
        // Width and height are whole multiples of 8 (checked), so tiles cover the picture.
        FormatInParallel(firstFile, walk.TileRows(), walk.TilesPerRow() * (kTileTextRoom + 24),
                         [&](std::size_t first, std::size_t last, OutputFile& out) {
                             WriteTileText(walk, values, valueTexts, first, last, out);
                         });
        firstFile.Append("};\n");
    } else {
        FormatInParallel(firstFile, walk.TileRows(), walk.TilesPerRow() * kTileSide * kTileSide,
                         [&](std::size_t first, std::size_t last, OutputFile& out) {
                             WriteTileBinary(walk, values, first, last, out);
                         });
    }

    OutputFile* sourceFile = textMode ? &firstFile : nullptr;
    WritePalette(image, settings, textMode, sourceFile, target);
    if (settings.imageKind == ImageKind::Background) {
        WriteTileMap(image, settings, textMode, sourceFile, target);
    }
}

}  // namespace kestrin
