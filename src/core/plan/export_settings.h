// SPDX-License-Identifier: MIT
#pragma once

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
    // Also NAME.preview.png: the picture rebuilt from the exported arrays.
    bool preview = false;
};

}  // namespace kestrin
