// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "core/compress/compression.h"

namespace kestrin {

enum class OutputKind { CSource, Binary, Compressed, None };
enum class ImageKind { Sprite, Background };

// The frame of a C source pair: the dialog's own files, or a pair that
// compiles cleanly under strict C and C++ compilers.
enum class CStyle { Classic, Modern };

// How a colour becomes a 16-bit word: the dialog's RGB565, or the handheld's
// own BGR555, optionally with bit 15 (drawn) set on direct-colour pixels.
enum class ColorFormat { Rgb565, Bgr555, Bgr555a };

// Which repeated tiles of a background are stored once.
enum class TileDedup { None, Exact, Flips };

// The order of a background's map entries: the picture's rows, or the
// console's 32x32-entry screen blocks one after another in reading order.
enum class MapLayout { Rows, Screenblocks };

// A text background's 16-bit entries, or an affine background's one byte a tile.
enum class MapFormat { Text, Affine };

// One frame of a sprite sheet, in pixels.
struct FrameSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// The user's choices for one export, captured once before the writers run.
// The dialog sets only the first four; the rest keep its files as they are.
struct ExportSettings {
    OutputKind outputKind = OutputKind::CSource;
    ImageKind imageKind = ImageKind::Background;
    bool trueColor = false;
    // The 15-bit depth radio: set for 16- and 24-bit pictures.
    bool depth15Indicated = false;

    CStyle cStyle = CStyle::Classic;
    ColorFormat colorFormat = ColorFormat::Rgb565;
    // 8: one byte per tile pixel; 4: two pixels a byte, the left one low.
    int tileBits = 8;
    TileDedup dedup = TileDedup::None;
    // Of the data and the map, in the streams the handheld's BIOS unpacks.
    CompressionMethod compression = CompressionMethod::None;

    // Bits 12-15 of every text map entry (4-bit tiles only).
    std::optional<int> paletteBank = {};
    // Added to every tile number, for tiles loaded after others.
    std::optional<int> tileOffset = {};
    // With de-duplication: tile 0 is all zeros, and every blank tile uses it.
    bool blankTile = false;
    MapLayout mapLayout = MapLayout::Rows;
    MapFormat mapFormat = MapFormat::Text;
    // A sprite sheet's frames: each frame's tiles together, row by row.
    std::optional<FrameSize> frame = {};
};

}  // namespace kestrin
