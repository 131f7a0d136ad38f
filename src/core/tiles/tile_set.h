// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"

namespace kestrin {

inline constexpr std::size_t kTileSide = 8;
inline constexpr std::size_t kTilePixels = kTileSide * kTileSide;

// Map entry bits of a tile used mirrored, as the handheld's text backgrounds
// read them.
inline constexpr std::uint32_t kMapFlipHorizontal = 0x400;
inline constexpr std::uint32_t kMapFlipVertical = 0x800;

// One picture tile of a set made elsewhere: the stored tile it shows, and
// the bits of its map entry above the tile number (0x400 and 0x800 for its
// mirrors, a quantised tile's bank in bits 12-15).
struct HeldCell {
    std::uint32_t tile = 0;
    std::uint32_t bits = 0;
};

// The tiles an indexed export stores and the map that places them, built once
// from the picture and the settings. Tile values are the indices written
// (after a sprite's shift), packed to the tile depth.
//
// Without de-duplication the set is a view: tile n is the picture's n-th tile
// (or, for a sprite sheet, the n-th in frame order), made from the pixels when
// asked for, and entry n of the map is n. With it, the distinct tiles are
// held, in order of first use, after the blank tile when one is asked for.
//
// A set shared by several pictures numbers their tiles one picture after
// another, as if they were one picture: map entry n is for the n-th tile of
// them all.
class TileSet {
  public:
    // Throws Error with the user's text when the picture's values do not fit
    // the tile depth, or a mirrored set needs more tile numbers than a map
    // entry holds. `image` must be convertible and indexed, and outlive the
    // set; `settings` must pass the validation (validate.h).
    static TileSet Build(const SourceImage& image, const ExportSettings& settings);
    // The same for one set over several pictures of one palette.
    static TileSet Build(std::span<const SourceImage* const> images,
                         const ExportSettings& settings);
    // A set made elsewhere (a quantised picture's): `tiles` holds the stored
    // tiles' values, one byte a pixel, 64 a tile; `cells` one a picture tile,
    // in the picture's tile order, `tilesAcross` a row. It is then arranged as
    // Build arranges a picture's tiles under `settings`: a sprite sheet's
    // tiles in frame order; with de-duplication, like (or mirrored) stored
    // tiles held once, after the blank tile when one is asked for, each
    // cell's entry keeping its own bits; the tile numbers checked. Throws as
    // Build does. Expects a sprite sheet's cells to show stored tile n at
    // picture tile n, unmirrored.
    static TileSet Held(TileDepth depth, std::vector<std::uint8_t> tiles,
                        const std::vector<HeldCell>& cells, std::size_t tilesAcross,
                        const ExportSettings& settings);

    std::size_t TileCount() const { return tileCount_; }
    // 64 bytes at 8 bits a pixel, 32 at 4.
    std::size_t BytesPerTile() const {
        return depth_ == TileDepth::Bits4 ? kTilePixels / 2 : kTilePixels;
    }
    // Writes tile `tile`'s BytesPerTile() bytes at `out`, rows from the top.
    void TileBytes(std::size_t tile, std::uint8_t* out) const;

    // One entry per picture tile, in the picture's tile order.
    std::size_t MapLength() const { return mapLength_; }
    std::uint32_t MapEntry(std::size_t pictureTile) const {
        return map_.empty() ? static_cast<std::uint32_t>(pictureTile) : map_[pictureTile];
    }

  private:
    // One picture's tiles in the set.
    struct Part {
        const SourceImage* image;
        std::array<std::uint8_t, 256> values;
        // A background's values are its indices: nothing to look up.
        bool identityValues;
        std::size_t tilesPerRow;
        std::size_t firstTile;
        std::size_t tileCount;
    };

    explicit TileSet(TileDepth depth) : depth_(depth) {}
    void AddPart(const SourceImage& image, const std::array<std::uint8_t, 256>& values);
    // Stored tiles in frame order: those of the picture whose tiles are
    // `firstTile` on, `tilesAcross` x `tilesDown` of them.
    void AddFrameOrder(std::size_t firstTile, std::size_t tilesAcross, std::size_t tilesDown,
                       FrameSize frame);
    // The written values of a picture tile, one byte a pixel.
    void PictureTileValues(std::size_t pictureTile, std::uint8_t* out) const;
    // Holds each of the set's tiles (the picture's, or a held set's stored
    // ones) once, and returns for each the entry that shows it: the tile
    // number it now has and the mirror bits.
    std::vector<std::uint32_t> Deduplicate(bool mirrors, bool blankTile);

    std::vector<Part> parts_;
    TileDepth depth_;
    std::size_t mapLength_ = 0;
    std::size_t tileCount_ = 0;
    // Only for a sprite sheet's frames: the picture tile (or held tile) each
    // stored tile is.
    std::vector<std::uint32_t> order_;
    // Only when de-duplicated or held: the stored tiles' values, one byte a pixel, and the map.
    std::vector<std::uint8_t> tiles_;
    std::vector<std::uint32_t> map_;
};

// The value written for each source index: a sprite keeps 0 for its
// transparent colour and moves every other index up by one; 255 has nowhere
// to go and shares 254 with index 253.
std::array<std::uint8_t, 256> TileValues(const SourceImage& image, ImageKind imageKind);

// The largest map entry a mirrored set may hold: tile numbers have 10 bits.
inline constexpr std::size_t kMaxMirroredTiles = 1024;

}  // namespace kestrin
