// SPDX-License-Identifier: MIT
#include "core/formats/tile_writer.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "core/formats/c_frame.h"
#include "core/formats/palette_writer.h"
#include "core/picture/picture_check.h"
#include "core/support/parallel_text.h"

namespace kestrin {

namespace {

// "0x%X," of every byte value, padded so that each copy moves 8 bytes.
struct ValueText {
    // WriteTileText reads 8 bytes from here whatever the length, so the array must stay at least
    // that long.
    std::array<char, 16> text;
    std::size_t length;
};

// Built once per text export, so that writing a pixel byte is a copy and not a conversion. The
// length is the distance to the returned end: value 10 becomes "0xA," with length 4, value 255
// "0xFF," with length 5.
std::array<ValueText, 256> ByteValueTexts() {
    std::array<ValueText, 256> texts;
    for (std::size_t value = 0; value < 256; ++value) {
        char* start = texts[value].text.data();
        texts[value].length = static_cast<std::size_t>(
            OutputFile::WriteHexValue(start, static_cast<std::uint32_t>(value)) - start);
    }
    return texts;
}

// Eight lines of at most eight values of at most "0xFF,", their line breaks,
// the empty line, and room for the last padded copy.
constexpr std::size_t kTileTextRoom = kTileSide * (kTileSide * 5 + 1) + 1 + 8;

// Tiles [first, last): a comment with the tile's number, one line per tile
// row, an empty line.
void WriteTileText(const TileSet& tileSet, const CFrame& frame,
                   const std::array<ValueText, 256>& valueTexts, std::size_t first,
                   std::size_t last, OutputFile& file) {
    const std::size_t tileBytes = tileSet.BytesPerTile();
    // One text line holds one tile row: 64 bytes give 8 values a line, and packed 4-bit tiles of
    // 32 bytes give 4.
    const std::size_t bytesPerLine = tileBytes / kTileSide;
    std::array<std::uint8_t, kTilePixels> bytes;
    for (std::size_t tile = first; tile < last; ++tile) {
        file.Append(frame.CommentStart());
        file.Append("Tile number ");
        // The number is the tile's index in the whole set, not in this chunk, so the numbering
        // runs on wherever the chunks are split.
        file.AppendDecimal(static_cast<std::int64_t>(tile));
        file.Append(frame.CommentEnd());
        file.Put('\n');
        tileSet.TileBytes(tile, bytes.data());
        // Room for the whole tile is taken once, so the loops below write through a bare pointer
        // with no size check per value.
        char* const begin = file.Room(kTileTextRoom);
        char* out = begin;
        for (std::size_t at = 0; at < tileBytes; at += bytesPerLine) {
            for (std::size_t k = at; k < at + bytesPerLine; ++k) {
                const ValueText& text = valueTexts[bytes[k]];
                // A fixed 8-byte copy avoids a variable-length one. At most 5 of the bytes count;
                // the next copy or line break starts right after them and overwrites the padding,
                // and the 8 spare bytes in kTileTextRoom take the overhang of the last copy.
                std::memcpy(out, text.text.data(), 8);
                out += text.length;
            }
            *out++ = '\n';
        }
        *out++ = '\n';
        // Only the bytes up to `out` count as written; the padding and the unused room are left
        // out.
        file.Advance(static_cast<std::size_t>(out - begin));
    }
}

void WriteTileBinary(const TileSet& tileSet, std::size_t first, std::size_t last,
                     OutputFile& file) {
    const std::size_t tileBytes = tileSet.BytesPerTile();
    for (std::size_t tile = first; tile < last; ++tile) {
        // The tile's bytes are produced straight in the file's buffer, with no copy in between;
        // Advance then counts them as written.
        tileSet.TileBytes(tile, reinterpret_cast<std::uint8_t*>(file.Room(tileBytes)));
        file.Advance(tileBytes);
    }
}

}  // namespace

// For callers that have no tile set yet. The picture is checked before TileSet::Build walks its
// pixels, and the set lives until the call below returns.
void WriteTileData(const SourceImage& image, const ExportSettings& settings, OutputFile& firstFile,
                   [[maybe_unused]] OutputFile* secondFile, bool textMode, ExportTarget& target) {
    // Tiles, palette and map all go into the source file; the header is the pair's.
    CheckConvertible(image);
    if (!image.IsIndexed()) throw std::logic_error("tile writer given a direct-colour picture");
    WriteTileData(image, settings, TileSet::Build(image, settings), firstFile, textMode, target);
}

// The order is fixed: tile data, palette, then the map for a background. In text form all three go
// into `firstFile`, so the data array has to be closed before WritePalette opens its own.
void WriteTileData(const SourceImage& image, const ExportSettings& settings, const TileSet& tileSet,
                   OutputFile& firstFile, bool textMode, ExportTarget& target) {
    const std::size_t tileCount = tileSet.TileCount();
    if (textMode) {
        const CFrame& frame = FrameFor(settings.output.cStyle);
        // Shared by all chunks, which only read it.
        const std::array<ValueText, 256> valueTexts = ByteValueTexts();
        FormatInParallel(firstFile, tileCount, kTileTextRoom + 24,
                         [&](std::size_t first, std::size_t last, OutputFile& out) {
                             WriteTileText(tileSet, frame, valueTexts, first, last, out);
                         });
        // The element count is in bytes, not pixels: 10 packed tiles of 32 bytes make 320.
        frame.CloseArray(
            firstFile,
            CArray{CArrayRole::Data, CElement::U8,
                   static_cast<std::int64_t>(tileCount * tileSet.BytesPerTile()), false});
    } else {
        FormatInParallel(firstFile, tileCount, tileSet.BytesPerTile(),
                         [&](std::size_t first, std::size_t last, OutputFile& out) {
                             WriteTileBinary(tileSet, first, last, out);
                         });
    }

    // Null in binary form, where the palette and map writers create their own files in `target`.
    OutputFile* sourceFile = textMode ? &firstFile : nullptr;
    WritePalette(image, settings, textMode, sourceFile, target);
    if (settings.imageKind == ImageKind::Background) {
        WriteTileMap(image, settings, tileSet, textMode, sourceFile, target);
    }
}

}  // namespace kestrin
