// SPDX-License-Identifier: MIT
// Packed tiles, de-duplicated tile sets and BGR555 colours, checked by
// rebuilding the picture from the written files with the format's own rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "core/files/export_target.h"
#include "core/plan/export_command.h"
#include "processor_confinement.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Bytes;
using test::Color;
using Tile = std::array<std::uint8_t, 64>;

// Tile contents by letter; lower-case letters mark mirrored uses below.
Tile LetterTile(char letter) {
    // The content depends on the letter alone, so a test can call this again to get the expected
    // tile. For 'A', whose code is 65, pixel 0 is 65 % 16 = 1, pixel 1 is 68 % 16 = 4, and the
    // first pixel of row 1 is 94 % 16 = 14.
    Tile tile{};
    for (int k = 0; k < 64; ++k) {
        // Asymmetric in both directions, and values below 16 for packing.
        tile[static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>((k * (letter - 'A' + 3) + k / 8 * 5 + letter) % 16);
    }
    return tile;
}

// Each output pixel is read from the mirrored position: with horizontal set, out[0] comes from
// tile[7], with vertical from tile[56]. Mirroring twice the same way gives the tile back, so this
// one function both makes the mirrored cells of a picture and undoes them when a map entry is read
// back.
Tile Mirror(const Tile& tile, bool horizontal, bool vertical) {
    Tile out{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            out[static_cast<std::size_t>(y * 8 + x)] = tile[static_cast<std::size_t>(
                (vertical ? 7 - y : y) * 8 + (horizontal ? 7 - x : x))];
        }
    }
    return out;
}

// A 4 x 3 tile picture (not square): each cell is a letter and a mirror form.
struct Cell {
    char letter;
    bool horizontal;
    bool vertical;
};
// Indexed [y / 8][x / 8]. Read row by row, the 12 cells hold 8 different tiles when mirror forms
// count separately and 4 when they are merged. The tile orders and maps expected below follow from
// this table, so a changed cell changes them too.
constexpr Cell kCells[3][4] = {
    {{'A', false, false}, {'B', false, false}, {'A', false, false}, {'B', true, false}},
    {{'A', false, true}, {'B', true, true}, {'C', false, false}, {'A', false, false}},
    {{'B', false, false}, {'C', false, false}, {'C', true, false}, {'D', false, false}},
};

SourceImage RepeatPicture() {
    return test::PictureIndexed(32, 24, 8, [](int x, int y) {
        const Cell& cell = kCells[y / 8][x / 8];
        // The cell's tile is built anew for each pixel, and the position within the cell then
        // picks one value from it.
        const Tile tile = Mirror(LetterTile(cell.letter), cell.horizontal, cell.vertical);
        return tile[static_cast<std::size_t>((y % 8) * 8 + x % 8)];
    });
}

struct Files {
    std::string bin, pal, map;
};

// Takes the picture by value, so a caller can export the same one again under other settings. The
// output kind is forced to binary whatever base says, and the files are looked up under
// image.name.
Files ExportBinary(SourceImage image, const ExportSettings& base) {
    ExportSettings settings = base;
    settings.outputKind = OutputKind::Binary;
    MemoryTarget target;
    const ExportResult result = RunExport(image, image.name, settings, target);
    EXPECT_TRUE(result.written) << result.message;
    // A failed export has already been recorded by the check above. Returning three empty strings
    // lets the caller go on to its own size checks.
    if (!result.written) return {};
    // The name is looked up before Contents is called, so a file the export did not write comes
    // back as an empty string.
    const auto contents = [&](const std::string& name) {
        const std::vector<std::string>& names = target.FileNames();
        return std::find(names.begin(), names.end(), name) != names.end() ? target.Contents(name)
                                                                          : std::string();
    };
    Files files{contents(image.name + ".bin"), contents(image.name + ".pal"),
                contents(image.name + ".map")};
    return files;
}

// Stored tile `number` read back from the tile data: one byte a pixel, or two
// a byte with the left pixel in the low nibble.
Tile StoredTile(const std::string& bin, std::size_t number, int tileBits) {
    Tile tile{};
    // A 4-bit tile is 32 bytes and an 8-bit one 64. For tile 1 and k = 5 at 4 bits, the byte is 32
    // + 2 = 34 and the odd k takes its high nibble.
    const std::size_t size = tileBits == 4 ? 32 : 64;
    for (std::size_t k = 0; k < 64; ++k) {
        const auto byte =
            static_cast<std::uint8_t>(bin.at(number * size + (tileBits == 4 ? k / 2 : k)));
        tile[k] =
            tileBits == 4 ? static_cast<std::uint8_t>(k % 2 == 0 ? byte & 0xF : byte >> 4) : byte;
    }
    return tile;
}

unsigned Word(const std::string& bytes, std::size_t index) {
    // Low byte first, with index counting words: 01 0C reads as 0xC01. The casts to uint8_t
    // prevent sign extension of bytes from 0x80 up.
    return static_cast<std::uint8_t>(bytes.at(2 * index)) |
           static_cast<unsigned>(static_cast<std::uint8_t>(bytes.at(2 * index + 1))) << 8;
}

TEST(TileSet, EveryDepthAndModeRebuildsThePlainTiles) {
    const SourceImage image = RepeatPicture();
    // The reference for the comparisons below: without options the tiles are stored one byte a
    // pixel in picture order, so stored tile n is picture tile n.
    const Files plain = ExportBinary(image, {});
    for (const int tileBits : {8, 4}) {
        for (const TileDedup dedup : {TileDedup::None, TileDedup::Exact, TileDedup::Flips}) {
            // Adds the depth and mode to a failure message, which would otherwise not say which of
            // the six combinations broke.
            SCOPED_TRACE(testing::Message()
                         << "tile bits " << tileBits << ", mode " << static_cast<int>(dedup));
            ExportSettings settings;
            settings.tiles.depth = tileBits == 4 ? TileDepth::Bits4 : TileDepth::Bits8;
            settings.tiles.dedup = dedup;
            const Files files = ExportBinary(image, settings);
            // Two bytes for each of the 12 cells, however few tiles the set holds.
            ASSERT_EQ(files.map.size(), 24u);
            for (std::size_t n = 0; n < 12; ++n) {
                const unsigned entry = Word(files.map, n);
                // Bit 10 mirrors left to right and bit 11 top to bottom; the low ten bits are the
                // tile number. An entry of 0xC01 is tile 1 mirrored both ways.
                const bool horizontal = (entry & 0x400) != 0;
                const bool vertical = (entry & 0x800) != 0;
                if (dedup != TileDedup::Flips) {
                    // Without the flip mode a mirrored cell has a stored tile of its own, so a
                    // mirror bit would draw it wrongly.
                    EXPECT_FALSE(horizontal || vertical);
                }
                // The entry is followed as a reader of the map would do it: fetch the numbered
                // tile, then mirror it. The 4-bit tiles compare equal to the 8-bit reference
                // because LetterTile keeps its values below 16.
                const Tile rebuilt =
                    Mirror(StoredTile(files.bin, entry & 0x3FF, tileBits), horizontal, vertical);
                EXPECT_EQ(rebuilt, StoredTile(plain.bin, n, 8)) << "picture tile " << n;
            }
        }
    }
}

TEST(TileSet, HoldsEachDistinctTileOnceInOrderOfFirstUse) {
    const SourceImage image = RepeatPicture();
    ExportSettings exact;
    exact.tiles.dedup = TileDedup::Exact;
    ExportSettings flips;
    flips.tiles.dedup = TileDedup::Flips;
    const Files exactFiles = ExportBinary(image, exact);
    const Files flipFiles = ExportBinary(image, flips);

    // Exact: A B B' A' B'' C B'... every mirror form is a tile of its own.
    const std::vector<Tile> exactOrder = {LetterTile('A'),
                                          LetterTile('B'),
                                          Mirror(LetterTile('B'), true, false),
                                          Mirror(LetterTile('A'), false, true),
                                          Mirror(LetterTile('B'), true, true),
                                          LetterTile('C'),
                                          Mirror(LetterTile('C'), true, false),
                                          LetterTile('D')};
    // Checking the size first keeps the loop below from reading tiles that are not there.
    ASSERT_EQ(exactFiles.bin.size(), exactOrder.size() * 64);
    for (std::size_t k = 0; k < exactOrder.size(); ++k) {
        EXPECT_EQ(StoredTile(exactFiles.bin, k, 8), exactOrder[k]) << k;
    }
    // The first row A B A B' gives the entries 0 1 0 2: the third cell finds tile 0 again, while
    // the mirrored B is new.
    EXPECT_EQ(exactFiles.map,
              Bytes({0, 0, 1, 0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 1, 0, 5, 0, 6, 0, 7, 0}));

    // Flips: A B C D, never stored mirrored, with the mirror bits in the map.
    ASSERT_EQ(flipFiles.bin.size(), 4u * 64);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(StoredTile(flipFiles.bin, k, 8), LetterTile(static_cast<char>('A' + k))) << k;
    }
    // The high byte holds the mirror bits: 1, 0x04 is 0x401, tile 1 mirrored left to right; 0,
    // 0x08 is 0x800, tile 0 mirrored top to bottom; and 1, 0x0C is 0xC01, tile 1 mirrored both
    // ways.
    EXPECT_EQ(flipFiles.map, Bytes({0, 0, 1, 0, 0, 0, 1, 0x04, 0, 0x08, 1, 0x0C,
                                    2, 0, 0, 0, 1, 0, 2, 0,    2, 0x04, 3, 0}));
    // No two stored tiles are equal under any mirror.
    std::set<Tile> forms;
    for (std::size_t k = 0; k < 4; ++k) {
        const Tile tile = StoredTile(flipFiles.bin, k, 8);
        // A tile's four forms are gathered in a set of their own first, so a tile that equals one
        // of its own mirrors would not count as a clash. An insertion into forms then fails only
        // if an earlier tile has the same form.
        std::set<Tile> own;
        for (const bool h : {false, true}) {
            for (const bool v : {false, true}) own.insert(Mirror(tile, h, v));
        }
        for (const Tile& form : own) EXPECT_TRUE(forms.insert(form).second) << k;
    }
}

// 16,384 tiles: the picture's tiles are copied out in several pieces, on as
// many threads as the processors allow, and the set must not show it.
TEST(TileSet, SameSetOnAnyNumberOfProcessors) {
    // The picture is 256 x 64 tiles made from 40 combinations: cell / 4 picks a letter from A to J
    // and the rest a mirror form. Cell 7, for instance, is B mirrored both ways. With at most 40
    // stored tiles, the numbers fit easily in the map's ten bits.
    const SourceImage image = test::PictureIndexed(2048, 512, 8, [](int x, int y) {
        const int cell = (x / 8 * 7 + y / 8 * 13) % 40;
        const Tile tile =
            Mirror(LetterTile(static_cast<char>('A' + cell / 4)), cell % 2 == 1, cell % 4 >= 2);
        return tile[static_cast<std::size_t>((y % 8) * 8 + x % 8)];
    });
    const Files plain = ExportBinary(image, {});
    for (const TileDedup dedup : {TileDedup::Exact, TileDedup::Flips}) {
        ExportSettings settings;
        settings.tiles.dedup = dedup;
        const Files all = ExportBinary(image, settings);
        ASSERT_EQ(all.map.size(), 2u * 256 * 64);
        // A sample of 169 tiles. 97 has no common factor with the 256 tiles of a row, so the
        // sample moves across the columns instead of staying in a few.
        for (std::size_t n = 0; n < 256 * 64; n += 97) {
            const unsigned entry = Word(all.map, n);
            const Tile rebuilt = Mirror(StoredTile(all.bin, entry & 0x3FF, 8), (entry & 0x400) != 0,
                                        (entry & 0x800) != 0);
            EXPECT_EQ(rebuilt, StoredTile(plain.bin, n, 8)) << "picture tile " << n;
        }
        for (const int processors : {1, 2, 3}) {
            // A local of the loop body, so it stays alive through the export below. Where the
            // confinement could not be set up, that count is skipped and is not a failure.
            const test::ProcessorConfinement confinement(processors);
            if (!confinement.Confined()) continue;
            const Files some = ExportBinary(image, settings);
            // The whole files must match byte for byte, numbering included; a set with the same
            // tiles in another order would fail.
            EXPECT_EQ(some.bin, all.bin) << processors;
            EXPECT_EQ(some.map, all.map) << processors;
        }
    }
}

TEST(TileSet, CSourceDeclaresTheSetsRealSizes) {
    SourceImage image = RepeatPicture();
    ExportSettings settings;
    settings.tiles.dedup = TileDedup::Flips;
    settings.tiles.depth = TileDepth::Bits4;
    MemoryTarget target;
    ASSERT_TRUE(RunExport(image, "rep", settings, target).written);
    const std::string& header = target.Contents("rep.h");
    // Four stored tiles of 32 bytes make 128, and 4-bit tiles need 16 palette words. The map keeps
    // its 12 entries, one for each cell.
    EXPECT_NE(header.find("extern const u8 rep_data[128];\n"), std::string::npos) << header;
    EXPECT_NE(header.find("extern const u16 rep_pal[16];\n"), std::string::npos) << header;
    EXPECT_NE(header.find("extern const u16 rep_map[12];\n"), std::string::npos) << header;
    const std::string& source = target.Contents("rep.c");
    // The tile comments in the source count from 0, so a set of four ends at number 3.
    EXPECT_NE(source.find("//Tile number 3\n"), std::string::npos);
    EXPECT_EQ(source.find("//Tile number 4\n"), std::string::npos);
    // The same entries as in the binary map, written as whole words. A line takes eleven of them,
    // which puts the twelfth on a line of its own.
    EXPECT_NE(source.find("0x0,0x1,0x0,0x401,0x800,0xC01,0x2,0x0,0x1,0x2,0x402,\n0x3,\n};"),
              std::string::npos)
        << source;
}

TEST(TileSet, PacksFourBitTilesLowNibbleFirst) {
    // Row y of the tile holds the values y, y+1, ..., y+7 (mod 16).
    const SourceImage image = test::PictureIndexed(
        8, 8, 4, [](int x, int y) { return static_cast<std::uint8_t>((x + y) % 16); });
    ExportSettings settings;
    settings.tiles.depth = TileDepth::Bits4;
    const Files files = ExportBinary(image, settings);
    ASSERT_EQ(files.bin.size(), 32u);
    // Row 0 holds 0 1 2 3 and so on; the left pixel goes into the low nibble, so 0 and 1 make
    // 0x10. Row 1 starts with 1 and 2, which make 0x21.
    EXPECT_EQ(files.bin.substr(0, 8), Bytes({0x10, 0x32, 0x54, 0x76, 0x21, 0x43, 0x65, 0x87}));
    // Byte 28 is where row 7 starts, after seven rows of 4 bytes. Its pixels run from 7 to 14, so
    // the last byte is 0xED.
    EXPECT_EQ(files.bin.substr(28), Bytes({0x87, 0xA9, 0xCB, 0xED}));
    EXPECT_EQ(files.pal.size(), 32u);

    MemoryTarget target;
    SourceImage copy = image;
    ASSERT_TRUE(RunExport(copy, "p", settings, target).written);
    EXPECT_NE(target.Contents("p.c").find("//Tile number 0\n0x10,0x32,0x54,0x76,\n0x21,0x43,"),
              std::string::npos);
}

TEST(TileSet, FourBitSpritePaletteIsTheTransparentWordAndFifteenEntries) {
    // The palette has 256 entries, of which the first 16 are reds from 8 to 248 in steps of 16.
    // Their top five bits all differ, so a palette word shifted by one place would show.
    std::vector<Color> colors(256, Color{0, 0, 0});
    for (int i = 0; i < 16; ++i)
        colors[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(16 * i + 8), 0, 0};
    const SourceImage image = test::PictureIndexed(
        8, 8, 8, [](int x, int) { return static_cast<std::uint8_t>(x); }, colors);
    ExportSettings settings;
    settings.tiles.depth = TileDepth::Bits4;
    settings.imageKind = ImageKind::Sprite;
    const Files files = ExportBinary(image, settings);
    // 16 words, although the picture brings 256 colours.
    ASSERT_EQ(files.pal.size(), 32u);
    EXPECT_EQ(Word(files.pal, 0), 0u);
    // Word i holds colour i - 1, because word 0 is the transparent one; colour 15 has no place
    // left. Red's top five bits are in bits 11 to 15 here: word 1 is (8 >> 3) << 11 = 0x0800.
    for (std::size_t i = 1; i < 16; ++i)
        EXPECT_EQ(Word(files.pal, i), ((16 * (i - 1) + 8) >> 3) << 11) << i;
    // The pixels 0 to 7 are written as 1 to 8, in step with the shifted palette.
    EXPECT_EQ(files.bin.substr(0, 4), Bytes({0x21, 0x43, 0x65, 0x87}));
}

struct RefusalCase {
    // Labels the case in failure output; the message field is what the export must report,
    // compared in full.
    const char* reason;
    SourceImage image;
    ExportSettings settings;
    const char* message;
};

TEST(TileSet, RefusesWhatItCannotHold) {
    ExportSettings fourBits;
    fourBits.tiles.depth = TileDepth::Bits4;
    // Starts as a copy of the 4-bit settings, so the sprite cases keep that depth.
    ExportSettings fourBitSprite = fourBits;
    fourBitSprite.imageKind = ImageKind::Sprite;
    ExportSettings flips;
    flips.tiles.dedup = TileDedup::Flips;
    // The positions in the messages are those of the first misfit, reading rows from the top. In
    // the second case the pixels with x + y == 9 hold 15; row 1 would need x = 8, outside the
    // picture, so (7, 2) is the first.
    const RefusalCase cases[] = {
        {"a value of 16 at (5, 9)",
         test::PictureIndexed(16, 16, 8,
                              [](int x, int y) { return std::uint8_t(x == 5 && y == 9 ? 16 : 3); }),
         fourBits, "(5, 9) 픽셀의 값이 16입니다. 4비트 타일에는 0부터 15까지의 값만 들어갑니다."},
        {"a sprite's shift takes index 15 to 16",
         test::PictureIndexed(8, 8, 4,
                              [](int x, int y) { return std::uint8_t(x + y == 9 ? 15 : 0); }),
         fourBitSprite,
         "(7, 2) 픽셀의 색은 팔레트 15번입니다. 스프라이트는 0번을 투명색에 내주어 모든 번호가 "
         "하나씩 올라가므로 15번은 16번이 되어 4비트 타일에 들어가지 않습니다. 4비트 "
         "스프라이트에는 팔레트 0번부터 14번까지만 쓸 수 있습니다."},
        {"an 8-bit sprite's index 20, written as 21",
         test::PictureIndexed(
             16, 8, 8, [](int x, int y) { return std::uint8_t(x == 12 && y == 3 ? 20 : 14); }),
         fourBitSprite,
         "(12, 3) 픽셀의 색은 팔레트 20번입니다. 스프라이트는 0번을 투명색에 내주어 모든 번호가 "
         "하나씩 올라가므로 20번은 21번이 되어 4비트 타일에 들어가지 않습니다. 4비트 "
         "스프라이트에는 팔레트 0번부터 14번까지만 쓸 수 있습니다."},
        {"1025 distinct tiles with mirrors",
         test::PictureIndexed(8 * 1025, 8, 8,
                              [](int x, int y) {
                                  // Tile t holds t in its top pixels, in binary, and a
                                  // corner mark that no mirror of another tile has.
                                  const int tile = x / 8;
                                  const int bit = (y % 8) * 8 + x % 8;
                                  // The mark 2 sits in the last pixel. Mirroring moves it to
                                  // another corner, where an unmirrored tile holds 0 or 1, so a
                                  // mirrored tile cannot match another one.
                                  if (bit == 63) return std::uint8_t{2};
                                  // Eleven bits reach 2047, enough for the tile numbers 0 to 1024,
                                  // so the 1025 tiles all differ, one more than ten bits can
                                  // number.
                                  return std::uint8_t(bit < 11 ? (tile >> bit) & 1 : 0);
                              }),
         flips,
         "같은 타일을 합쳐도 타일이 1025개입니다. 뒤집기를 쓰는 타일 맵에는 타일 번호가 10비트라 "
         "1024개까지만 들어갑니다."},
    };
    for (const RefusalCase& c : cases) {
        // The cases are const, so the export gets a copy of the picture, and a fresh target shows
        // whether this case committed anything.
        SourceImage image = c.image;
        MemoryTarget target;
        const ExportResult result = RunExport(image, "pic", c.settings, target);
        EXPECT_FALSE(result.written) << c.reason;
        EXPECT_EQ(result.message, c.message) << c.reason;
        EXPECT_FALSE(target.Committed()) << c.reason;
    }
}

// BGR555 words worked out by hand: red's top 5 bits in 0-4, green's in 5-9,
// blue's in 10-14.
TEST(ColorFormat, Bgr555WordsOfTheWorkedExample) {
    struct Case {
        ColorFormat format;
        TransparentColor transparent;
        std::string bin;
    };
    // The last pixel is 0x12, 0x34, 0x56. In RGB565 it is 2 << 11 | 13 << 5 | 10 = 0x11AA; in
    // BGR555 it is 10 << 10 | 6 << 5 | 2 = 0x28C2. Bgr555a adds bit 15 to a drawn pixel, giving
    // 0xA8C2, and writes the picked colour as 0.
    const Case cases[] = {
        {ColorFormat::Rgb565,
         {},
         Bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0, 0, 0xAA, 0x11})},
        {ColorFormat::Bgr555,
         {},
         Bytes({0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F, 0, 0, 0xC2, 0x28})},
        {ColorFormat::Bgr555a,
         {},
         Bytes({0x1F, 0x80, 0xE0, 0x83, 0x00, 0xFC, 0xFF, 0xFF, 0, 0x80, 0xC2, 0xA8})},
        // Only the picked colour is left undrawn; black stays drawn.
        {ColorFormat::Bgr555a,
         {0x12, 0x34, 0x56},
         Bytes({0x1F, 0x80, 0xE0, 0x83, 0x00, 0xFC, 0xFF, 0xFF, 0, 0x80, 0, 0})},
    };
    for (const Case& c : cases) {
        SourceImage image = test::WorkedExample();
        image.transparent = c.transparent;
        ExportSettings settings;
        settings.color.format = c.format;
        EXPECT_EQ(ExportBinary(image, settings).bin, c.bin) << static_cast<int>(c.format);
    }
}

TEST(ColorFormat, PaletteWordsNeverCarryBit15) {
    // One bit per pixel gives a palette of two words. White becomes 0x7FFF and the second colour
    // 0x28C2 under both formats, although Bgr555a sets bit 15 in the pixels of a direct-colour
    // picture.
    const SourceImage image =
        test::PictureIndexed(8, 8, 1, [](int x, int) { return std::uint8_t(x % 2); },
                             {{255, 255, 255}, {0x12, 0x34, 0x56}});
    for (const ColorFormat format : {ColorFormat::Bgr555, ColorFormat::Bgr555a}) {
        ExportSettings settings;
        settings.color.format = format;
        EXPECT_EQ(ExportBinary(image, settings).pal, Bytes({0xFF, 0x7F, 0xC2, 0x28}));
        // The same settings are then used for C source, to show that the words printed there leave
        // bit 15 clear as well.
        settings.outputKind = OutputKind::CSource;
        SourceImage copy = image;
        MemoryTarget target;
        ASSERT_TRUE(RunExport(copy, "pic", settings, target).written);
        EXPECT_NE(target.Contents("pic.c").find("pic_pal[2] = {\n0x7FFF,0x28C2,};"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace kestrin
