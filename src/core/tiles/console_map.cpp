// SPDX-License-Identifier: MIT
#include "core/tiles/console_map.h"

#include <string>

#include "core/support/error.h"
#include "core/support/text_format.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

namespace {

// Turns the entries of a tile set into the numbers a background map stores, and lists a picture's
// tiles in screenblock or frame order. MapEntries picks the order, then the form: entries as the
// set gives them when no console option is chosen, otherwise with the offset added and, for text
// maps, the bank. It checks no range, so CheckTileNumbers has to pass first: a text tile number
// above 1023 would run into the bits above it.
constexpr std::uint32_t kTileNumberBits = 0x3FF;
constexpr std::uint32_t kMirrorBits = kMapFlipHorizontal | kMapFlipVertical;

[[noreturn]] void Refuse(const std::string& text) {
    throw Error(ErrorKind::OptionMisfit, text);
}

}  // namespace

// Names only the first option set, in this order, though several may be; null when none is.
const char* MapOptionChosen(const ExportSettings& settings) {
    if (settings.map.paletteBank) return "--palette-bank";
    if (settings.map.tileOffset) return "--tile-offset";
    if (settings.tiles.blankTile) return "--blank-tile";
    if (settings.map.layout != MapLayout::Rows) return "--map-layout screenblocks";
    if (settings.map.format != MapFormat::Text) return "--map-format affine";
    return nullptr;
}

// Decides both whether MapEntries adjusts the set's entries and whether CheckTileNumbers applies
// its limit, so an option added here changes both.
bool ConsoleOptionsChosen(const ExportSettings& settings) {
    return settings.color.format != ColorFormat::Rgb565 ||
           settings.tiles.depth == TileDepth::Bits4 || settings.tiles.dedup != TileDedup::None ||
           MapOptionChosen(settings) != nullptr || settings.tiles.frame.has_value();
}

// For example, 0x2005 with offset 16 and bank 3 gives tile 21 in sub-palette 5, 0x5015. The bank
// sum must stay below 16 for the result to fit a text entry's two bytes.
std::uint32_t TextMapEntry(std::uint32_t setEntry, int tileOffset, int paletteBank) {
    const std::uint32_t number =
        (setEntry & kTileNumberBits) + static_cast<std::uint32_t>(tileOffset);
    // A quantised set's entries carry their sub-palette: banks count from
    // `paletteBank` on.
    const std::uint32_t bank = (setEntry >> 12) + static_cast<std::uint32_t>(paletteBank);
    return number | (setEntry & kMirrorBits) | bank << 12;
}

// Lists row-by-row tile positions block after block, so the whole first block comes before any
// tile of the second. Both sides must be multiples of kScreenblockSide: the inner loops run
// through whole blocks and would otherwise list tiles outside the map.
std::vector<std::uint32_t> ScreenblockOrder(std::size_t tilesAcross, std::size_t tilesDown) {
    std::vector<std::uint32_t> order;
    order.reserve(tilesAcross * tilesDown);
    for (std::size_t blockTop = 0; blockTop < tilesDown; blockTop += kScreenblockSide) {
        for (std::size_t blockLeft = 0; blockLeft < tilesAcross; blockLeft += kScreenblockSide) {
            for (std::size_t row = blockTop; row < blockTop + kScreenblockSide; ++row) {
                for (std::size_t column = blockLeft; column < blockLeft + kScreenblockSide;
                     ++column) {
                    order.push_back(static_cast<std::uint32_t>(row * tilesAcross + column));
                }
            }
        }
    }
    return order;
}

// The tiles of one frame become neighbours: 4 by 2 tiles in frames of 2 by 2 give 0, 1, 4, 5, 2,
// 3, 6, 7. A frame must measure at least one tile each way, or the outer loops would not advance,
// and whole frames must fill the picture.
std::vector<std::uint32_t> FrameTileOrder(std::size_t tilesAcross, std::size_t tilesDown,
                                          FrameSize frame) {
    const auto frameAcross = static_cast<std::size_t>(frame.width) / kTileSide;
    const auto frameDown = static_cast<std::size_t>(frame.height) / kTileSide;
    std::vector<std::uint32_t> order;
    order.reserve(tilesAcross * tilesDown);
    for (std::size_t frameTop = 0; frameTop < tilesDown; frameTop += frameDown) {
        for (std::size_t frameLeft = 0; frameLeft < tilesAcross; frameLeft += frameAcross) {
            for (std::size_t row = frameTop; row < frameTop + frameDown; ++row) {
                for (std::size_t column = frameLeft; column < frameLeft + frameAcross; ++column) {
                    order.push_back(static_cast<std::uint32_t>(row * tilesAcross + column));
                }
            }
        }
    }
    return order;
}

// Width and height must match in this order: 32 x 8 is listed, 64 x 8 is not.
bool IsSpriteShape(FrameSize frame) {
    static constexpr FrameSize kShapes[] = {{8, 8},  {16, 16}, {32, 32}, {64, 64},
                                            {16, 8}, {32, 8},  {32, 16}, {64, 32},
                                            {8, 16}, {8, 32},  {16, 32}, {32, 64}};
    for (const FrameSize& shape : kShapes) {
        if (shape == frame) return true;
    }
    return false;
}

void CheckTileNumbers(std::size_t tileCount, const ExportSettings& settings) {
    if (settings.imageKind != ImageKind::Background || !ConsoleOptionsChosen(settings)) return;
    const bool affine = settings.map.format == MapFormat::Affine;
    const std::size_t limit = affine ? kAffineMapTiles : kTextMapTiles;
    const auto offset = static_cast<std::size_t>(settings.map.tileOffset.value_or(0));
    // Numbers start at 0, so a sum equal to the limit still fits: 1000 tiles from offset 24 end at
    // 1023.
    if (tileCount + offset <= limit) return;
    const std::string count = Decimal(static_cast<long long>(tileCount));
    std::string text = offset == 0
                           ? "the map needs " + count + " tile numbers"
                           : "the map's " + count + " tiles from --tile-offset " +
                                 Decimal(static_cast<long long>(offset)) + " reach tile number " +
                                 Decimal(static_cast<long long>(tileCount + offset - 1));
    text += affine ? ", but an affine map entry holds tile numbers 0 to 255"
                   : ", but a text map entry holds tile numbers 0 to 1023";
    // Affine maps are pointed to exact matching, as their one-byte entry has no bits left for
    // mirroring.
    if (affine && settings.tiles.dedup == TileDedup::None) text += ": try --dedup exact";
    if (!affine && settings.tiles.dedup != TileDedup::Flips) text += ": try --dedup flips";
    Refuse(text);
}

std::vector<std::uint32_t> MapEntries(const TileSet& tileSet, std::size_t firstTile,
                                      std::size_t tilesAcross, std::size_t tilesDown,
                                      const ExportSettings& settings) {
    std::vector<std::uint32_t> order;
    if (settings.map.layout == MapLayout::Screenblocks) {
        order = ScreenblockOrder(tilesAcross, tilesDown);
    }
    const bool console = ConsoleOptionsChosen(settings);
    const bool affine = settings.map.format == MapFormat::Affine;
    const int offset = settings.map.tileOffset.value_or(0);
    const int bank = settings.map.paletteBank.value_or(0);
    std::vector<std::uint32_t> entries(tilesAcross * tilesDown);
    for (std::size_t at = 0; at < entries.size(); ++at) {
        // An empty order means plain rows. Positions in the order count from the map's own first
        // tile, so firstTile is added after the lookup.
        const std::uint32_t entry = tileSet.MapEntry(firstTile + (order.empty() ? at : order[at]));
        if (!console) {
            entries[at] = entry;
        } else if (affine) {
            // Nothing is masked here, so the set's entries must be bare tile numbers for an affine
            // map.
            entries[at] = entry + static_cast<std::uint32_t>(offset);
        } else {
            entries[at] = TextMapEntry(entry, offset, bank);
        }
    }
    return entries;
}

int MapEntryBytes(const ExportSettings& settings) {
    return settings.map.format == MapFormat::Affine ? 1 : 2;
}

}  // namespace kestrin
