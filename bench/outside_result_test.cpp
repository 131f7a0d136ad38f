// SPDX-License-Identifier: MIT
// Other programs' indexed pictures turned into the console's files, on
// pictures made here: the bytes expected are worked out by hand from the
// layout, and the picture the files show is checked pixel by pixel.
#include "outside_result.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/support/error.h"

namespace kestrin::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

// An 8-bit indexed picture of the given indices, rows from the top, whose
// colour n is `colours[n]` (red, green, blue) and black past them.
SourceImage Indexed(int width, int height, const Bytes& indices,
                    const std::vector<std::array<std::uint8_t, 3>>& colours) {
    SourceImage picture;
    picture.width = width;
    picture.height = height;
    picture.bitsPerPixel = 8;
    picture.bytesPerRow = static_cast<std::int32_t>(BytesPerRowFor(width, 8));
    picture.paletteCount = 256;
    Bytes palette(256 * 4, 0);
    for (std::size_t n = 0; n < colours.size(); ++n) {
        palette[n * 4] = colours[n][2];
        palette[n * 4 + 1] = colours[n][1];
        palette[n * 4 + 2] = colours[n][0];
    }
    picture.palette = palette;
    Bytes pixels(static_cast<std::size_t>(picture.bytesPerRow * height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(y * picture.bytesPerRow + x)] =
                indices[static_cast<std::size_t>(y * width + x)];
        }
    }
    picture.pixels = pixels;
    return picture;
}

// 16x8: the left tile alternates indices 0x21 and 0x23 (sub-palette 2,
// entries 1 and 3) with a 0x20 at its top left; the right tile is 0x05
// (sub-palette 0, entry 5) throughout.
Bytes TwoTiles() {
    Bytes indices(16 * 8);
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 16; ++x) {
            indices[y * 16 + x] = x >= 8 ? 0x05 : (x % 2 == 0 ? 0x21 : 0x23);
        }
    }
    indices[0] = 0x20;
    return indices;
}

std::vector<std::array<std::uint8_t, 3>> TwoTilesColours() {
    std::vector<std::array<std::uint8_t, 3>> colours(0x24, {0, 0, 0});
    colours[0x00] = {10, 22, 30};  // the backdrop: levels 1, 3, 4 (8, 24, 33 are nearest)
    colours[0x05] = {255, 0, 0};   // 0x001F
    colours[0x20] = {0, 255, 0};   // never shown: index 0 shows the backdrop
    colours[0x21] = {0, 0, 255};   // 0x7C00
    colours[0x23] = {8, 16, 25};   // 25 is nearer 24 than 33: 1 | 2 << 5 | 3 << 10
    return colours;
}

TEST(OutsideResult, IndexedPictureBecomesTheConsoleFiles) {
    const ConsoleFiles files = ConsoleFilesOfIndexed(Indexed(16, 8, TwoTiles(), TwoTilesColours()));

    // The first tile's bytes, then the second's.
    Bytes tiles(64, 0x55);
    std::fill(tiles.begin(), tiles.begin() + 32, std::uint8_t{0x31});
    tiles[0] = 0x30;  // the top-left pixel pair: entry 0, then entry 3
    EXPECT_EQ(files.tiles, tiles);
    EXPECT_EQ(files.TileCount(), 2u);
    EXPECT_EQ(files.map, (Bytes{0x00, 0x20, 0x01, 0x00}));

    ASSERT_EQ(files.palette.size(), 512u);
    const auto word = [&](std::size_t n) {
        return static_cast<unsigned>(files.palette[n * 2] | files.palette[n * 2 + 1] << 8);
    };
    EXPECT_EQ(word(0x00), 0x1061u);
    EXPECT_EQ(word(0x05), 0x001Fu);
    EXPECT_EQ(word(0x21), 0x7C00u);
    EXPECT_EQ(word(0x23), 0x0C41u);
}

TEST(OutsideResult, FilesShowTheirTilesAndTheBackdropAtIndexZero) {
    const ConsoleFiles files = ConsoleFilesOfIndexed(Indexed(16, 8, TwoTiles(), TwoTilesColours()));
    const Bytes rgb = ShownRgb(files, 16, 8);
    ASSERT_EQ(rgb.size(), 16u * 8u * 3u);
    const auto pixel = [&](std::size_t x, std::size_t y) {
        const std::size_t at = (y * 16 + x) * 3;
        return Bytes{rgb[at], rgb[at + 1], rgb[at + 2]};
    };
    EXPECT_EQ(pixel(0, 0), (Bytes{8, 24, 33}));  // widened: 1 -> 8, 3 -> 24, 4 -> 33
    EXPECT_EQ(pixel(1, 0), (Bytes{8, 16, 24}));
    EXPECT_EQ(pixel(2, 0), (Bytes{0, 0, 255}));
    EXPECT_EQ(pixel(7, 7), (Bytes{8, 16, 24}));
    EXPECT_EQ(pixel(8, 0), (Bytes{255, 0, 0}));
    EXPECT_EQ(pixel(15, 7), (Bytes{255, 0, 0}));
}

TEST(OutsideResult, RefusesWhatTheConsoleCouldNotShow) {
    Bytes crossing = TwoTiles();
    crossing[3 * 16 + 5] = 0x13;  // one pixel of the left tile from sub-palette 1
    SourceImage direct = Indexed(16, 8, TwoTiles(), TwoTilesColours());
    direct.bitsPerPixel = 24;
    const Bytes many(264 * 256, 0);  // 33 x 32 tiles
    struct Case {
        const char* why;
        SourceImage picture;
        const char* text;
    };
    const Case cases[] = {
        {"a tile drawing from two sub-palettes", Indexed(16, 8, crossing, TwoTilesColours()),
         "the tile at 0,0 draws from more than one sub-palette"},
        {"not an indexed picture", direct, "the result is not an 8-bit indexed picture"},
        {"a width of no whole tiles", Indexed(12, 8, Bytes(12 * 8, 1), {}),
         "the result is not made of whole 8x8 tiles"},
        {"more tiles than a map entry names", Indexed(264, 256, many, {}),
         "the result has more tiles than a map entry can name"},
    };
    for (const Case& c : cases) {
        try {
            ConsoleFilesOfIndexed(c.picture);
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const Error& error) {
            EXPECT_EQ(error.Kind(), ErrorKind::Malformed) << c.why;
            EXPECT_EQ(std::string(error.what()), c.text) << c.why;
        }
    }
}

TEST(OutsideResult, RefusesFilesThatNameWhatIsNotThere) {
    const ConsoleFiles good = ConsoleFilesOfIndexed(Indexed(16, 8, TwoTiles(), TwoTilesColours()));
    ConsoleFiles missingTile = good;
    missingTile.tiles.resize(32);  // the map's second entry names tile 1
    ConsoleFiles shortMap = good;
    shortMap.map.resize(2);
    for (const ConsoleFiles& files : {missingTile, shortMap}) {
        EXPECT_THROW(ShownRgb(files, 16, 8), Error);
    }
}

}  // namespace
}  // namespace kestrin::bench
