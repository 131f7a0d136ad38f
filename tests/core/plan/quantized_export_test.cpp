// SPDX-License-Identifier: MIT
// An export's choices into the quantiser's settings, and its result into the
// tile set that the files are written from.
#include "core/plan/quantized_export.h"

#include <gtest/gtest.h>

#include <array>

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
    settings.color.quantize.backdrop = RgbColor{4, 5, 6};
    const QuantizeSettings given = QuantizeSettingsFor(image, settings);
    EXPECT_EQ(given.paletteCount, 5);
    EXPECT_EQ(given.colors, 9);
    EXPECT_EQ(given.ditherStrength, 0);
    EXPECT_EQ(given.dither, DitherMethod::Ordered);
    EXPECT_EQ(given.maxTiles, 3u);
    EXPECT_EQ(given.backdrop, (RgbColor{4, 5, 6}));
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
    const TileSet set = QuantizedTileSet(q, {});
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
    const TileSet eight = QuantizedTileSet(q, {});
    std::array<std::uint8_t, 64> wide{};
    eight.TileBytes(0, wide.data());
    EXPECT_EQ(wide[5], 200);
    EXPECT_EQ(wide[6], 6);
    EXPECT_EQ(eight.MapEntry(1), 0x401u);
}

}  // namespace
}  // namespace kestrin
