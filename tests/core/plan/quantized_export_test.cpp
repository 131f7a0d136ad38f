// SPDX-License-Identifier: MIT
// An export's choices into the quantiser's settings, and its result into the
// tile set that the files are written from.
#include "core/plan/quantized_export.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/support/error.h"
#include "processor_confinement.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

TEST(QuantizeSettingsFor, UnsetChoicesTakeTheirDefaultsByDepthAndKind) {
    SourceImage image = test::Picture24(16, 8, [](int, int) { return test::Color{}; });
    image.transparent = {1, 2, 3};
    ExportSettings settings;
    settings.color.quantize.enabled = true;

    const QuantizeSettings eight = QuantizeSettingsFor(image, settings);
    EXPECT_EQ(eight.tileBits, 8);
    EXPECT_EQ(eight.paletteCount, 1);
    EXPECT_EQ(eight.colors, 256);
    EXPECT_EQ(eight.colorFormat, ColorFormat::Rgb565);
    EXPECT_EQ(eight.ditherStrength, 100);
    // A background's transparent colour means nothing.
    EXPECT_TRUE(eight.transparent.IsNone());

    settings.tiles.depth = TileDepth::Bits4;
    settings.color.format = ColorFormat::Bgr555a;
    const QuantizeSettings four = QuantizeSettingsFor(image, settings);
    EXPECT_EQ(four.tileBits, 4);
    EXPECT_EQ(four.paletteCount, 16);
    EXPECT_EQ(four.colors, 16);
    // Palettes never carry bit 15: both BGR555 forms choose alike.
    EXPECT_EQ(four.colorFormat, ColorFormat::Bgr555);

    settings.imageKind = ImageKind::Sprite;
    const QuantizeSettings sprite = QuantizeSettingsFor(image, settings);
    EXPECT_EQ(sprite.paletteCount, 1);
    EXPECT_EQ(sprite.transparent, image.transparent);

    // A fixed palette of 3 sub-palettes gives the count; given ones win.
    settings.imageKind = ImageKind::Background;
    settings.color.quantize.fixedPalette = std::vector<std::uint16_t>(48, 7);
    EXPECT_EQ(QuantizeSettingsFor(image, settings).paletteCount, 3);
    settings.color.quantize.palettes = 5;
    settings.color.quantize.colors = 9;
    settings.color.quantize.ditherStrength = 0;
    settings.color.quantize.dither = DitherMethod::Ordered;
    settings.color.quantize.maxTiles = 3;
    settings.color.quantize.backdrop = Backdrop{RgbColor{4, 5, 6}};
    const QuantizeSettings given = QuantizeSettingsFor(image, settings);
    EXPECT_EQ(given.paletteCount, 5);
    EXPECT_EQ(given.colors, 9);
    EXPECT_EQ(given.ditherStrength, 0);
    EXPECT_EQ(given.dither, DitherMethod::Ordered);
    EXPECT_EQ(given.maxTiles, 3u);
    EXPECT_EQ(given.backdrop, (Backdrop{RgbColor{4, 5, 6}}));
    EXPECT_EQ(given.fixedPalette, settings.color.quantize.fixedPalette);
}

TEST(QuantizedTileSet, PacksTheTilesAndPutsMirrorsAndBanksInTheMap) {
    QuantizedPicture q;
    q.tileBits = 4;
    q.tilesAcross = 3;
    q.tilesDown = 1;
    q.tiles.resize(128);
    for (std::size_t i = 0; i < 64; ++i) q.tiles[i] = static_cast<std::uint8_t>(i % 16);
    for (std::size_t i = 64; i < 128; ++i) q.tiles[i] = 15;
    q.map = {{0, false, false, 2}, {1, true, false, 15}, {0, true, true, 2}};
    const TileSet set = QuantizedTileSet({&q, 1}, {});
    ASSERT_EQ(set.TileCount(), 2u);
    ASSERT_EQ(set.BytesPerTile(), 32u);
    std::array<std::uint8_t, 32> bytes{};
    set.TileBytes(0, bytes.data());
    // Pixels 0 and 1 in one byte, the left one low: 0x10, then 0x32, ...
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[1], 0x32);
    EXPECT_EQ(bytes[7], 0xFE);
    EXPECT_EQ(bytes[8], 0x10);
    set.TileBytes(1, bytes.data());
    EXPECT_EQ(bytes[31], 0xFF);
    ASSERT_EQ(set.MapLength(), 3u);
    EXPECT_EQ(set.MapEntry(0), 0x2000u);
    EXPECT_EQ(set.MapEntry(1), 0xF401u);
    EXPECT_EQ(set.MapEntry(2), 0x2C00u);

    // 8-bit tiles are bytes as they are, and their entries carry no bank.
    q.tileBits = 8;
    q.tiles[5] = 200;
    const TileSet eight = QuantizedTileSet({&q, 1}, {});
    std::array<std::uint8_t, 64> wide{};
    eight.TileBytes(0, wide.data());
    EXPECT_EQ(wide[5], 200);
    EXPECT_EQ(wide[6], 6);
    EXPECT_EQ(eight.MapEntry(1), 0x401u);
}

// 64 values, one a pixel, rows from the top.
using Tile = std::array<std::uint8_t, 64>;

Tile Mirrored(const Tile& tile, bool horizontal, bool vertical) {
    Tile out{};
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 8; ++x) {
            out[y * 8 + x] = tile[(vertical ? 7 - y : y) * 8 + (horizontal ? 7 - x : x)];
        }
    }
    return out;
}

// Tile `number` of `set` unpacked from its 4-bit bytes, the left pixel low.
Tile StoredTile(const TileSet& set, std::size_t number) {
    std::array<std::uint8_t, 32> bytes{};
    set.TileBytes(number, bytes.data());
    Tile tile{};
    for (std::size_t i = 0; i < 64; ++i) tile[i] = (bytes[i / 2] >> (i % 2 * 4)) & 15;
    return tile;
}

// A budget's result as the quantiser may give it: stored tiles P, P upside
// down, Q, Q again and a tile of index 0, and six cells that show them
// mirrored and through banks of their own.
QuantizedPicture BudgetResult(const Tile& p, const Tile& q) {
    QuantizedPicture picture;
    picture.tileBits = 4;
    picture.tilesAcross = 6;
    picture.tilesDown = 1;
    for (const Tile& tile : {p, Mirrored(p, false, true), q, q, Tile{}}) {
        picture.tiles.insert(picture.tiles.end(), tile.begin(), tile.end());
    }
    picture.map = {{1, true, false, 3}, {0, false, false, 1}, {3, false, true, 2},
                   {2, true, true, 0},  {4, false, false, 5}, {1, false, true, 7}};
    return picture;
}

TEST(QuantizedTileSet, StoresLikeTilesOnceAndEachCellKeepsItsBankAndShownMirror) {
    Tile p{};
    Tile q{};
    for (std::size_t i = 0; i < 64; ++i) {
        p[i] = static_cast<std::uint8_t>(i % 16);
        q[i] = static_cast<std::uint8_t>(1 + i * 7 % 13);
    }
    const Tile blank{};
    const Tile pUpsideDown = Mirrored(p, false, true);
    const struct {
        const char* reason;
        TileDedup dedup;
        bool blankTile;
        std::vector<Tile> stored;
        std::vector<std::uint32_t> entries;
    } cases[] = {
        {"as the quantiser gives them",
         TileDedup::None,
         false,
         {p, pUpsideDown, q, q, blank},
         {0x3401, 0x1000, 0x2803, 0x0C02, 0x5004, 0x7801}},
        // Never more tiles than the budget's: only its repeat of Q goes.
        {"exact",
         TileDedup::Exact,
         false,
         {p, pUpsideDown, q, blank},
         {0x3401, 0x1000, 0x2802, 0x0C02, 0x5003, 0x7801}},
        // P upside down, shown mirrored across, is P mirrored both ways;
        // shown upside down, it is P as it is.
        {"flips",
         TileDedup::Flips,
         false,
         {p, q, blank},
         {0x3C00, 0x1000, 0x2801, 0x0C01, 0x5002, 0x7000}},
        {"flips behind the blank tile",
         TileDedup::Flips,
         true,
         {blank, p, q},
         {0x3C01, 0x1001, 0x2802, 0x0C02, 0x5000, 0x7001}},
        {"exact behind the blank tile",
         TileDedup::Exact,
         true,
         {blank, p, pUpsideDown, q},
         {0x3402, 0x1001, 0x2803, 0x0C03, 0x5000, 0x7802}},
    };
    const QuantizedPicture picture = BudgetResult(p, q);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ExportSettings settings;
        settings.tiles.depth = TileDepth::Bits4;
        settings.tiles.dedup = c.dedup;
        settings.tiles.blankTile = c.blankTile;
        const TileSet set = QuantizedTileSet({&picture, 1}, settings);
        ASSERT_EQ(set.TileCount(), c.stored.size());
        for (std::size_t n = 0; n < c.stored.size(); ++n) {
            EXPECT_EQ(StoredTile(set, n), c.stored[n]) << "tile " << n;
        }
        ASSERT_EQ(set.MapLength(), c.entries.size());
        for (std::size_t cell = 0; cell < c.entries.size(); ++cell) {
            EXPECT_EQ(set.MapEntry(cell), c.entries[cell]) << "cell " << cell;
            // Drawn from the set, each cell shows what the quantiser's does.
            const std::uint32_t entry = set.MapEntry(cell);
            const QuantizedMapCell& given = picture.map[cell];
            const Tile* const givenTile =
                reinterpret_cast<const Tile*>(picture.tiles.data() + given.tile * 64);
            EXPECT_EQ(Mirrored(StoredTile(set, entry & 0x3FF), (entry & 0x400) != 0,
                               (entry & 0x800) != 0),
                      Mirrored(*givenTile, given.flipHorizontal, given.flipVertical));
            EXPECT_EQ(entry >> 12, given.bank);
        }
    }
}

TEST(QuantizedTileSet, ASheetsTilesComeFrameByFrame) {
    // A 32x16 sprite sheet, tile n all of index n + 1.
    QuantizedPicture picture;
    picture.tileBits = 4;
    picture.tilesAcross = 4;
    picture.tilesDown = 2;
    for (std::uint8_t n = 0; n < 8; ++n) {
        picture.tiles.insert(picture.tiles.end(), 64, static_cast<std::uint8_t>(n + 1));
        picture.map.push_back({n, false, false, 0});
    }
    ExportSettings settings;
    settings.imageKind = ImageKind::Sprite;
    settings.tiles.depth = TileDepth::Bits4;
    settings.tiles.frame = FrameSize{16, 16};
    const TileSet set = QuantizedTileSet({&picture, 1}, settings);
    ASSERT_EQ(set.TileCount(), 8u);
    const std::uint8_t inFrames[] = {1, 2, 5, 6, 3, 4, 7, 8};
    for (std::size_t n = 0; n < 8; ++n) {
        std::array<std::uint8_t, 32> bytes{};
        set.TileBytes(n, bytes.data());
        EXPECT_EQ(bytes[0], inFrames[n] | inFrames[n] << 4) << n;
        EXPECT_EQ(bytes[31], bytes[0]) << n;
    }
}

TEST(QuantizedTileSet, CountsTheStoredTilesAgainstTheMapsNumbers) {
    // 1,030 tiles of 8 bits, one a cell: tile n all of n % 256, and the
    // first pixel n / 256, so that 1,030 are distinct, or, with the first
    // pixels alike, 256.
    const auto picture = [](bool distinct) {
        QuantizedPicture q;
        q.tileBits = 8;
        q.tilesAcross = 1030;
        q.tilesDown = 1;
        for (std::uint32_t n = 0; n < 1030; ++n) {
            q.tiles.insert(q.tiles.end(), 64, static_cast<std::uint8_t>(n % 256));
            if (distinct) q.tiles[n * 64] = static_cast<std::uint8_t>(n / 256 + 100);
            q.map.push_back({n, false, false, 0});
        }
        return q;
    };
    ExportSettings settings;
    settings.tiles.dedup = TileDedup::Exact;
    const QuantizedPicture alike = picture(false);
    EXPECT_EQ(QuantizedTileSet({&alike, 1}, settings).TileCount(), 256u);
    try {
        const QuantizedPicture distinct = picture(true);
        QuantizedTileSet({&distinct, 1}, settings);
        ADD_FAILURE() << "1,030 tile numbers were taken";
    } catch (const Error& error) {
        EXPECT_EQ(error.Kind(), ErrorKind::OptionMisfit);
        EXPECT_STREQ(error.what(),
                     "the map needs 1030 tile numbers, but a text map entry holds tile numbers 0 "
                     "to 1023: try --dedup flips");
    }
}

// 16,384 stored tiles, as a quantiser gives them without a budget: their
// hashes are worked out in several pieces, on as many threads as the
// processors allow, and the set must not show it.
TEST(QuantizedTileSet, SameSetOnAnyNumberOfProcessors) {
    QuantizedPicture picture;
    picture.tileBits = 4;
    picture.tilesAcross = 128;
    picture.tilesDown = 128;
    for (std::uint32_t n = 0; n < 128 * 128; ++n) {
        // One of 40 patterns a cell, as it is or mirrored, in a bank of its own.
        const std::uint32_t pattern = (n * 7 + n / 128 * 13) % 160;
        Tile tile{};
        // Pixels scrambled by a multiplier of the pattern's own.
        for (std::uint32_t i = 0; i < 64; ++i) {
            tile[i] = static_cast<std::uint8_t>((pattern / 4 + 1) * 2654435761u * (i + 1) >> 28);
        }
        tile = Mirrored(tile, pattern % 2 == 1, pattern % 4 >= 2);
        picture.tiles.insert(picture.tiles.end(), tile.begin(), tile.end());
        picture.map.push_back({n, false, false, static_cast<std::uint8_t>(n % 16)});
    }
    ExportSettings settings;
    settings.tiles.depth = TileDepth::Bits4;
    settings.tiles.dedup = TileDedup::Flips;
    settings.tiles.blankTile = true;
    const auto written = [&] {
        const TileSet set = QuantizedTileSet({&picture, 1}, settings);
        std::vector<std::uint32_t> values;
        for (std::size_t n = 0; n < set.TileCount(); ++n) {
            const Tile tile = StoredTile(set, n);
            values.insert(values.end(), tile.begin(), tile.end());
        }
        for (std::size_t cell = 0; cell < set.MapLength(); ++cell) {
            values.push_back(set.MapEntry(cell));
        }
        return std::pair{set.TileCount(), values};
    };
    const auto all = written();
    EXPECT_EQ(all.first, 41u);
    for (const int processors : {1, 2, 3}) {
        const test::ProcessorConfinement confinement(processors);
        if (!confinement.Confined()) continue;
        EXPECT_EQ(written(), all) << processors;
    }
}

}  // namespace
}  // namespace kestrin
