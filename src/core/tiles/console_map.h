// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"

namespace kestrin {

class TileSet;

// A text background's entry holds the tile number in bits 0-9, the mirrors
// in bits 10 and 11 and the palette bank in bits 12-15; an affine one is a
// tile number of one byte.
inline constexpr std::size_t kTextMapTiles = 1024;
inline constexpr std::size_t kAffineMapTiles = 256;
inline constexpr int kPaletteBanks = 16;
// A screen block is 32 x 32 entries: 256 pixels a side.
inline constexpr std::size_t kScreenblockSide = 32;

// Whether the settings ask for the console's own data: its colour words,
// packed tiles, de-duplication or one of the map and sprite layouts. Their
// maps are refused where the console would misread them; without any of
// them a map keeps the numbers it always had.
bool ConsoleOptionsChosen(const ExportSettings& settings);

// The text entry for a tile set's entry (tile number, mirror bits and, for a
// quantised set, its sub-palette in bits 12-15), moved up by `tileOffset` and
// placed in palette bank `paletteBank` plus the sub-palette. The tile number
// plus the offset must be at most 1023, the bank at most 15.
std::uint32_t TextMapEntry(std::uint32_t setEntry, int tileOffset, int paletteBank);

// For each written entry, the picture tile (in the picture's reading order)
// it is for: block after block of 32 x 32 tiles in reading order, each block
// row by row. Both counts are multiples of kScreenblockSide.
std::vector<std::uint32_t> ScreenblockOrder(std::size_t tilesAcross, std::size_t tilesDown);

// For each written tile, the picture tile it is: frame after frame in
// reading order, each frame's tiles row by row. The picture's sides are
// whole frames.
std::vector<std::uint32_t> FrameTileOrder(std::size_t tilesAcross, std::size_t tilesDown,
                                          FrameSize frame);

// The twelve sprite shapes of the console, in pixels.
bool IsSpriteShape(FrameSize frame);

// The first of the options that only a background's map takes, as the
// command line names it, or null.
const char* MapOptionChosen(const ExportSettings& settings);

// Throws Error (OptionMisfit) when a background's map would need tile
// numbers past what its entries hold: `tileCount` tiles from the offset on.
// Nothing for a sprite, or without console options.
void CheckTileNumbers(std::size_t tileCount, const ExportSettings& settings);

// The map entries in the order written: those of the picture whose tiles are
// `firstTile` on in `tileSet`, `tilesAcross` x `tilesDown` of them, laid out
// and encoded as the settings say.
std::vector<std::uint32_t> MapEntries(const TileSet& tileSet, std::size_t firstTile,
                                      std::size_t tilesAcross, std::size_t tilesDown,
                                      const ExportSettings& settings);

// 2 for a text map, 1 for an affine one.
int MapEntryBytes(const ExportSettings& settings);

}  // namespace kestrin
