// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/compress/compression.h"

namespace kestrin {

// The dialog's output radios, and the command line's assembly source.
enum class OutputKind { CSource, Binary, Compressed, None, Assembly };
enum class ImageKind { Sprite, Background };

// Whether a front end's `imageKind` was named by the user or guessed from the
// picture's width, as the dialog's panel guesses it: a misfit of the kind
// says which.
enum class KindSource { Given, Guessed };

// Colour stage: how a colour becomes a 16-bit word: the dialog's RGB565, or
// the handheld's own BGR555, optionally with bit 15 (drawn) set on
// direct-colour pixels.
enum class ColorFormat { Rgb565, Bgr555, Bgr555a };

// How a quantised picture's error is spread: not at all, on to the pixels
// not yet chosen, or by a fixed threshold pattern.
enum class DitherMethod { None, Diffusion, Ordered };

struct RgbColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

// A background's colour that index 0 of every sub-palette shows, word 0 of
// bank 0: the one given, or with none, the one Kestrin chooses for the
// picture (--backdrop auto).
struct Backdrop {
    std::optional<RgbColor> color;
    friend bool operator==(const Backdrop&, const Backdrop&) = default;
};

// Any picture, true colour included, made into tiles over palettes that
// Kestrin chooses (--quantize), or over a fixed one. Unset numbers take
// their defaults: 16 sub-palettes of 16 at 4 bits, one of 256 at 8.
struct QuantizeChoices {
    bool enabled = false;
    std::optional<int> palettes;
    // Entries per (sub-)palette, index 0 included.
    std::optional<int> colors;
    std::optional<Backdrop> backdrop;
    DitherMethod dither = DitherMethod::None;
    std::optional<int> ditherStrength;
    // At most this many stored tiles, mirrors shared (--max-tiles).
    std::optional<std::size_t> maxTiles;
    // The words of a fixed palette (--palette-from), as the front end read
    // them; at 4 bits, sub-palettes of 16 one after another.
    std::optional<std::vector<std::uint16_t>> fixedPalette;
    friend bool operator==(const QuantizeChoices&, const QuantizeChoices&) = default;
};

struct ColorSettings {
    ColorFormat format = ColorFormat::Rgb565;
    QuantizeChoices quantize = {};
    friend bool operator==(const ColorSettings&, const ColorSettings&) = default;
};

// Tiles stage: one byte a tile pixel, or two pixels a byte, the left one in
// the low nibble.
enum class TileDepth { Bits8, Bits4 };

// Which repeated tiles of a background are stored once.
enum class TileDedup { None, Exact, Flips };

// One frame of a sprite sheet, in pixels.
struct FrameSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

struct TileSettings {
    TileDepth depth = TileDepth::Bits8;
    TileDedup dedup = TileDedup::None;
    // With de-duplication: tile 0 is all zeros, and every blank tile uses it.
    bool blankTile = false;
    // A sprite sheet's frames: each frame's tiles together, row by row.
    std::optional<FrameSize> frame = {};
    friend bool operator==(const TileSettings&, const TileSettings&) = default;
};

// Map stage: how map entries are laid out. The order of a background's
// entries: the picture's rows, or the console's 32x32-entry screen blocks one
// after another in reading order.
enum class MapLayout { Rows, Screenblocks };

// A text background's 16-bit entries, or an affine background's one byte a tile.
enum class MapFormat { Text, Affine };

struct MapSettings {
    // Bits 12-15 of every text map entry (4-bit tiles only).
    std::optional<int> paletteBank = {};
    // Added to every tile number, for tiles loaded after others.
    std::optional<int> tileOffset = {};
    MapLayout layout = MapLayout::Rows;
    MapFormat format = MapFormat::Text;
    friend bool operator==(const MapSettings&, const MapSettings&) = default;
};

// Output stage: the frame of a C source pair (the dialog's own files, or a
// pair that compiles cleanly under strict C and C++ compilers), and the
// streams the handheld's BIOS unpacks, of the data and the map.
enum class CStyle { Classic, Modern };

struct OutputSettings {
    CStyle cStyle = CStyle::Classic;
    CompressionMethod compression = CompressionMethod::None;
    // Also NAME.preview.png: the picture rebuilt from the exported arrays.
    bool preview = false;
    friend bool operator==(const OutputSettings&, const OutputSettings&) = default;
};

// The user's choices for one export, captured once before the writers run.
// The dialog sets only the first four; the stage groups' defaults keep its
// files as they are.
struct ExportSettings {
    OutputKind outputKind = OutputKind::CSource;
    ImageKind imageKind = ImageKind::Background;
    bool trueColor = false;
    // The 15-bit depth radio: set for 16- and 24-bit pictures.
    bool depth15Indicated = false;

    ColorSettings color = {};
    TileSettings tiles = {};
    MapSettings map = {};
    OutputSettings output = {};
    friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

}  // namespace kestrin
