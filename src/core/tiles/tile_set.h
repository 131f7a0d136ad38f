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
    // tiles' values, one byte a pixel, 64 a tile; `map` one entry a picture
    // tile, flags and bank bits included.
    static TileSet Held(TileDepth depth, std::vector<std::uint8_t> tiles,
                        std::vector<std::uint32_t> map);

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
    TileSet(TileDepth depth, std::vector<std::uint8_t> tiles, std::vector<std::uint32_t> map);
    void AddPart(const SourceImage& image, const std::array<std::uint8_t, 256>& values);
    // The written values of a picture tile, one byte a pixel.
    void PictureTileValues(std::size_t pictureTile, std::uint8_t* out) const;
    void Deduplicate(bool mirrors, bool blankTile);

    std::vector<Part> parts_;
    TileDepth depth_;
    std::size_t mapLength_ = 0;
    std::size_t tileCount_ = 0;
    // Only for a sprite sheet's frames: the picture tile each stored tile is.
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
