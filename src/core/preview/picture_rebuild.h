// SPDX-License-Identifier: MIT
#pragma once

// The picture an export shows once the console or board has it: made from
// the exported arrays alone, never from the picture they were made from, so
// that it shows what the files hold.

#include <cstdint>
#include <span>

#include "core/compress/compression.h"
#include "core/picture/preview_image.h"
#include "core/picture/row_kernels.h"
#include "core/plan/export_plan.h"
#include "core/plan/export_settings.h"

namespace kestrin {

// The facts about an export that its arrays do not hold themselves.
struct ExportedLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Tiles, a palette and for a background a map, or a bitmap.
    PictureLayout layout = PictureLayout::Bitmap;
    // A sprite's tile value 0 is transparent, and a sprite has no map: its
    // tiles follow one another in reading order.
    ImageKind imageKind = ImageKind::Background;
    TileDepth tileDepth = TileDepth::Bits8;
    // Of the palette words; BGR555A's are BGR555 words.
    ColorFormat paletteFormat = ColorFormat::Rgb565;
    // Map entries as the handheld's text backgrounds read them: the tile
    // number in bits 0-9, mirrors in 10 and 11, the palette bank of 4-bit
    // tiles in 12-15. Otherwise an entry is a tile number and nothing else.
    bool textMapEntries = false;
    // The bank of the palette's first word (--palette-bank), and the number
    // of the data's first tile (--tile-offset): entries count from them.
    int firstBank = 0;
    int tileOffset = 0;
    // Of a sprite of a shared set, whose tiles follow those of the pictures
    // before it: the data's tile that is its first.
    std::size_t firstSpriteTile = 0;
    // Entries in 32x32 screen blocks rather than rows; of one byte, an
    // affine map's, rather than two.
    bool screenblocks = false;
    bool byteEntries = false;
    // Of a bitmap: the value each pixel became, and for 0x00RRGGBB whether
    // the array holds it as red, green and blue bytes, as a binary file does,
    // rather than as a little-endian word, as C and assembly arrays do.
    DirectValue pixels = DirectValue::Rgb565;
    bool rgbBytes = false;
};

// One exported array: its bytes as the binary file holds them (words
// little-endian, as a C array lies in memory), or the stream they are packed
// into.
struct ExportedArray {
    ArrayRole role = ArrayRole::Data;
    CompressionMethod compression = CompressionMethod::None;
    std::span<const std::uint8_t> bytes;
};

// The picture that `arrays` make under `layout`: one data array, and for
// tiles a palette and a background's map. Streams are unpacked with the
// core's decoders; 5- and 6-bit channels are widened by repeating their bits.
// Throws Error (Malformed, or the decoders' kinds) when an array is missing,
// has the wrong length, or refers to a tile or palette word that is not there.
PreviewImage RebuildPicture(const ExportedLayout& layout, std::span<const ExportedArray> arrays);

}  // namespace kestrin
