// SPDX-License-Identifier: MIT
// The rebuild from exported arrays, on arrays written out by hand: each pixel
// below is worked out from the format, not from the code.
#include "core/preview/picture_rebuild.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/support/error.h"

namespace kestrin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

Rgba PixelAt(const PreviewImage& picture, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                            static_cast<std::size_t>(x)) *
                           4;
    return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2], picture.rgba[at + 3]};
}

Bytes Words(std::initializer_list<std::uint16_t> words) {
    Bytes bytes;
    for (const std::uint16_t word : words) {
        bytes.push_back(static_cast<std::uint8_t>(word));
        bytes.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return bytes;
}

// An 8-bit tile whose pixel (x, y) is y * 8 + x.
Bytes CountingTile() {
    Bytes tile(64);
    for (std::size_t i = 0; i < tile.size(); ++i) tile[i] = static_cast<std::uint8_t>(i);
    return tile;
}

// 64 RGB565 words, black but for 7 red, 56 green and 63 blue.
Bytes MarkedPalette() {
    Bytes palette(128, 0);
    const auto put = [&](std::size_t entry, std::uint16_t word) {
        palette[entry * 2] = static_cast<std::uint8_t>(word);
        palette[entry * 2 + 1] = static_cast<std::uint8_t>(word >> 8);
    };
    put(7, 0xF800);
    put(56, 0x07E0);
    put(63, 0x001F);
    return palette;
}

ExportedLayout Tiles(std::int32_t width, std::int32_t height, ImageKind kind, TileDepth depth) {
    ExportedLayout layout;
    layout.width = width;
    layout.height = height;
    layout.layout = PictureLayout::Tiles;
    layout.imageKind = kind;
    layout.tileDepth = depth;
    return layout;
}

ExportedLayout Bitmap(std::int32_t width, std::int32_t height, DirectValue pixels,
                      bool rgbBytes = false) {
    ExportedLayout layout;
    layout.width = width;
    layout.height = height;
    layout.pixels = pixels;
    layout.rgbBytes = rgbBytes;
    return layout;
}

constexpr Rgba kRed = {255, 0, 0, 255};
constexpr Rgba kGreen = {0, 255, 0, 255};
constexpr Rgba kBlue = {0, 0, 255, 255};
constexpr Rgba kClear = {0, 0, 0, 0};

TEST(PictureRebuildTest, MirroredTilesReadTheirPixelsFromTheOtherSide) {
    // One stored tile three times: as it is, mirrored left to right (0x400),
    // and turned both ways (0xC00).
    const Bytes tile = CountingTile();
    const Bytes palette = MarkedPalette();
    const Bytes map = Words({0x0000, 0x0400, 0x0C00});
    ExportedLayout layout = Tiles(24, 8, ImageKind::Background, TileDepth::Bits8);
    layout.textMapEntries = true;
    const std::vector<ExportedArray> arrays = {
        {ArrayRole::Data, CompressionMethod::None, tile},
        {ArrayRole::Palette, CompressionMethod::None, palette},
        {ArrayRole::Map, CompressionMethod::None, map}};
    const PreviewImage picture = RebuildPicture(layout, arrays);
    ASSERT_EQ(picture.width, 24);
    ASSERT_EQ(picture.height, 8);
    EXPECT_EQ(PixelAt(picture, 7, 0), kRed);     // value 7 where it is
    EXPECT_EQ(PixelAt(picture, 0, 7), kGreen);   // value 56
    EXPECT_EQ(PixelAt(picture, 8, 0), kRed);     // (7, 0) mirrored to the tile's left edge
    EXPECT_EQ(PixelAt(picture, 15, 7), kGreen);  // (0, 7) mirrored to the right edge
    EXPECT_EQ(PixelAt(picture, 16, 0), kBlue);   // (7, 7) turned to the top left
    EXPECT_EQ(PixelAt(picture, 23, 0), kGreen);  // (0, 7) turned to the top right
    EXPECT_EQ(PixelAt(picture, 1, 0), (Rgba{0, 0, 0, 255}));

    // Without text entries 0x400 is tile 1024, which is not there.
    layout.textMapEntries = false;
    EXPECT_THROW(RebuildPicture(layout, arrays), Error);
}

TEST(PictureRebuildTest, SpriteIndexZeroIsClearAndFourBitPairsPutTheLeftPixelLow) {
    // Bytes 0x10 and 0x32: pixels 0, 1, 2, 3 from the left. BGR555 words:
    // 1 red, 2 green, 3 blue; word 0 is white but index 0 is never drawn.
    Bytes tile(32, 0x11);
    tile[0] = 0x10;
    tile[1] = 0x32;
    const Bytes palette = Words({0x7FFF, 0x001F, 0x03E0, 0x7C00});
    ExportedLayout layout = Tiles(8, 8, ImageKind::Sprite, TileDepth::Bits4);
    layout.paletteFormat = ColorFormat::Bgr555;
    const std::vector<ExportedArray> arrays = {
        {ArrayRole::Data, CompressionMethod::None, tile},
        {ArrayRole::Palette, CompressionMethod::None, palette}};
    const PreviewImage picture = RebuildPicture(layout, arrays);
    EXPECT_EQ(PixelAt(picture, 0, 0), kClear);
    EXPECT_EQ(PixelAt(picture, 1, 0), kRed);
    EXPECT_EQ(PixelAt(picture, 2, 0), kGreen);
    EXPECT_EQ(PixelAt(picture, 3, 0), kBlue);
    EXPECT_EQ(PixelAt(picture, 4, 0), kRed);
    EXPECT_EQ(PixelAt(picture, 7, 7), kRed);
}

TEST(PictureRebuildTest, ASpriteOfASharedSetStartsAtItsFirstTile) {
    // Three 8-bit tiles filled with 1, 2 and 3 (red, green, blue): a 16x8
    // sprite from tile 1 shows green beside blue.
    Bytes tiles(64, 1);
    tiles.insert(tiles.end(), 64, 2);
    tiles.insert(tiles.end(), 64, 3);
    const Bytes palette = Words({0, 0x001F, 0x03E0, 0x7C00});
    ExportedLayout layout = Tiles(16, 8, ImageKind::Sprite, TileDepth::Bits8);
    layout.paletteFormat = ColorFormat::Bgr555;
    layout.firstSpriteTile = 1;
    const std::vector<ExportedArray> arrays = {
        {ArrayRole::Data, CompressionMethod::None, tiles},
        {ArrayRole::Palette, CompressionMethod::None, palette}};
    const PreviewImage picture = RebuildPicture(layout, arrays);
    EXPECT_EQ(PixelAt(picture, 0, 0), kGreen);
    EXPECT_EQ(PixelAt(picture, 15, 7), kBlue);
    // From tile 2 the second tile is not there.
    layout.firstSpriteTile = 2;
    EXPECT_THROW(RebuildPicture(layout, arrays), Error);
}

TEST(PictureRebuildTest, FourBitTilesTakeTheirEntrysPaletteBank) {
    // Entry 0x1000: tile 0 in bank 1, so value 1 is palette word 17.
    const Bytes tile(32, 0x11);
    Bytes palette(18 * 2, 0);
    palette[17 * 2 + 1] = 0x7C;  // 0x7C00: blue in BGR555
    ExportedLayout layout = Tiles(8, 8, ImageKind::Background, TileDepth::Bits4);
    layout.paletteFormat = ColorFormat::Bgr555;
    layout.textMapEntries = true;
    const Bytes map = Words({0x1000});
    const std::vector<ExportedArray> arrays = {
        {ArrayRole::Data, CompressionMethod::None, tile},
        {ArrayRole::Palette, CompressionMethod::None, palette},
        {ArrayRole::Map, CompressionMethod::None, map}};
    EXPECT_EQ(PixelAt(RebuildPicture(layout, arrays), 3, 3), kBlue);
}

TEST(PictureRebuildTest, NarrowChannelsRepeatTheirBits) {
    // RGB565 0x8410: red 16, green 32, blue 16, widened to 16 << 3 | 16 >> 2
    // = 132 and 32 << 2 | 32 >> 4 = 130. BGR555 0x7FFF is full white, and
    // BGR555 0x0421 is 1 in each channel: 1 << 3 | 1 >> 2 = 8.
    struct Case {
        DirectValue pixels;
        bool rgbBytes;
        Bytes data;
        Rgba expected;
    };
    const Case cases[] = {
        {DirectValue::Rgb565, false, Words({0x8410}), {132, 130, 132, 255}},
        {DirectValue::Rgb565, false, Words({0xFFFF}), {255, 255, 255, 255}},
        {DirectValue::Bgr555, false, Words({0x7FFF}), {255, 255, 255, 255}},
        {DirectValue::Bgr555, false, Words({0x0421}), {8, 8, 8, 255}},
        // Bit 15 draws the pixel; without it the pixel is clear.
        {DirectValue::Bgr555a, false, Words({0x801F}), kRed},
        {DirectValue::Bgr555a, false, Words({0x001F}), kClear},
        {DirectValue::Rgb24, true, {0x12, 0x34, 0x56}, {0x12, 0x34, 0x56, 255}},
        {DirectValue::Rgb24, false, {0x56, 0x34, 0x12, 0x00}, {0x12, 0x34, 0x56, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pixels));
        const std::vector<ExportedArray> arrays = {
            {ArrayRole::Data, CompressionMethod::None, c.data}};
        EXPECT_EQ(PixelAt(RebuildPicture(Bitmap(1, 1, c.pixels, c.rgbBytes), arrays), 0, 0),
                  c.expected);
    }
}

TEST(PictureRebuildTest, StreamsAreUnpackedFirst) {
    // RLE: a run of 130 and a run of 126 bytes of 0x1F: 128 RGB565 words
    // 0x1F1F (red 3, green 56, blue 31).
    const Bytes stream = {0x30, 0x00, 0x01, 0x00, 0xFF, 0x1F, 0xFB, 0x1F};
    const std::vector<ExportedArray> arrays = {{ArrayRole::Data, CompressionMethod::Rle, stream}};
    const PreviewImage picture = RebuildPicture(Bitmap(16, 8, DirectValue::Rgb565), arrays);
    EXPECT_EQ(PixelAt(picture, 15, 7), (Rgba{3 << 3 | 3 >> 2, 56 << 2 | 56 >> 4, 255, 255}));
}

// Arrays that do not make the picture are refused, never read past.
TEST(PictureRebuildTest, ArraysThatDoNotFitAreRefused) {
    const Bytes tile = CountingTile();
    const Bytes palette = MarkedPalette();
    const Bytes shortPalette = Words({0, 0});
    const Bytes oddPalette = {0, 0, 0};
    const Bytes map = Words({0x0000});
    const Bytes farMap = Words({0x0001});
    const Bytes longMap = Words({0x0000, 0x0000});
    const Bytes badStream = {0x10, 0x40, 0x00, 0x00, 0x00};
    struct Case {
        const char* name;
        ExportedLayout layout;
        std::vector<ExportedArray> arrays;
        ErrorKind kind;
    };
    const ExportedLayout background = Tiles(8, 8, ImageKind::Background, TileDepth::Bits8);
    const ExportedLayout bitmap = Bitmap(2, 1, DirectValue::Rgb565);
    const ExportedArray data{ArrayRole::Data, CompressionMethod::None, tile};
    const ExportedArray colors{ArrayRole::Palette, CompressionMethod::None, palette};
    const auto mapOf = [](const Bytes& bytes) {
        return ExportedArray{ArrayRole::Map, CompressionMethod::None, bytes};
    };
    const Case cases[] = {
        {"no map", background, {data, colors}, ErrorKind::Malformed},
        {"no palette", background, {data, mapOf(map)}, ErrorKind::Malformed},
        {"no data", bitmap, {}, ErrorKind::Malformed},
        {"tile past the set", background, {data, colors, mapOf(farMap)}, ErrorKind::Malformed},
        {"map of two entries for one tile",
         background,
         {data, colors, mapOf(longMap)},
         ErrorKind::Malformed},
        {"value 63 past a palette of two",
         background,
         {data, {ArrayRole::Palette, CompressionMethod::None, shortPalette}, mapOf(map)},
         ErrorKind::Malformed},
        {"palette of an odd length",
         background,
         {data, {ArrayRole::Palette, CompressionMethod::None, oddPalette}, mapOf(map)},
         ErrorKind::Malformed},
        {"half a tile",
         background,
         {{ArrayRole::Data, CompressionMethod::None, std::span(tile).first(32)},
          colors,
          mapOf(map)},
         ErrorKind::Malformed},
        {"one pixel short",
         bitmap,
         {{ArrayRole::Data, CompressionMethod::None, map}},
         ErrorKind::Malformed},
        {"a stream cut short",
         bitmap,
         {{ArrayRole::Data, CompressionMethod::Lz77, badStream}},
         ErrorKind::Truncated},
        {"a stream of another codec",
         bitmap,
         {{ArrayRole::Data, CompressionMethod::Huffman8, badStream}},
         ErrorKind::Malformed},
        {"a width of no whole tiles",
         Tiles(12, 8, ImageKind::Sprite, TileDepth::Bits8),
         {data, colors},
         ErrorKind::Malformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            RebuildPicture(c.layout, c.arrays);
            ADD_FAILURE() << "rebuilt";
        } catch (const Error& error) {
            EXPECT_EQ(error.Kind(), c.kind) << error.what();
        }
    }
}

}  // namespace
}  // namespace kestrin
