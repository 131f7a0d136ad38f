// SPDX-License-Identifier: MIT
// The console's map entries, screen blocks, affine maps and sprite-sheet
// frames: the pure functions against entries worked out by hand, and the
// exported files read back with the layouts' own rules.
#include "core/tiles/console_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>

#include "core/files/export_target.h"
#include "core/plan/export_command.h"
#include "exported_files.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Bytes;

// A picture whose tile at (column, row) holds the number id(column, row) in
// binary in its first 11 pixels, and 2 in its last: tiles of equal numbers
// are equal, and no mirror of one equals another.
SourceImage NumberedTiles(int columns, int rows, const std::function<int(int, int)>& id,
                          std::uint16_t bitsPerPixel = 8) {
    // The map from pixel to bit runs along the tile's rows: pixel 0 holds bit 0 and pixel 8, the
    // start of the second row, holds bit 8. For id 5 (binary 101), pixels 0 and 2 of the first row
    // are 1. Numbers from 2048 on lose their high bits, so tile 2048 looks like tile 0.
    return test::PictureIndexed(columns * 8, rows * 8, bitsPerPixel, [&](int x, int y) {
        const int bit = (y % 8) * 8 + x % 8;
        // The value 2 appears nowhere else in the tile, so a mirror moves it to another corner and
        // shows. It also keeps the tile numbered 0 from being blank, which the blank-tile test
        // depends on.
        if (bit == 63) return std::uint8_t{2};
        return std::uint8_t(bit < 11 ? (id(x / 8, y / 8) >> bit) & 1 : 0);
    });
}

// The outcome of one export kept with the target it wrote to, so a test can check the result first
// and then read files by name.
struct Exported {
    ExportResult result;
    MemoryTarget target;

    std::string File(const std::string& name) const { return test::ContentsOrEmpty(target, name); }
};

// `kind` overwrites whatever `settings.outputKind` held, so a test that wants C source must pass
// it as the third argument. The picture's own name becomes the base of the file names, which is
// why the tests look for "pic.map" or "2hero.h".
std::unique_ptr<Exported> Export(SourceImage image, ExportSettings settings,
                                 OutputKind kind = OutputKind::Binary) {
    settings.outputKind = kind;
    auto exported = std::make_unique<Exported>();
    exported->result = RunExport(image, image.name, settings, exported->target);
    return exported;
}

// Reads the 16-bit map entry `index`, low byte first: bytes 0x03 0x20 give 0x2003. The index
// counts entries, not bytes.
unsigned Word(const std::string& bytes, std::size_t index) {
    // `at` throws when the map is too short instead of reading past its end. Each char goes
    // through `uint8_t` first because a signed char such as 0xFC would otherwise widen to a
    // negative number and fill the upper bits.
    return static_cast<std::uint8_t>(bytes.at(2 * index)) |
           static_cast<unsigned>(static_cast<std::uint8_t>(bytes.at(2 * index + 1))) << 8;
}

// BGR555 words alone are enough to make an export subject to the text map's limit of tile number
// 1023. Default-made settings are not, as the 512x512 export further down shows, so the choice
// between the two decides which rules a test runs under.
ExportSettings Console() {
    ExportSettings settings;
    settings.color.format = ColorFormat::Bgr555;
    return settings;
}

TEST(ConsoleMap, TextEntriesOfTheWorkedExamples) {
    struct Case {
        // The entry before offset and bank: tile number in bits 0-9, mirror across in bit 10,
        // mirror upside down in bit 11.
        std::uint32_t setEntry;
        int offset;
        int bank;
        std::uint32_t entry;
    };
    // The fourth case in full: 0xC01 is tile 1 with both mirror bits. The offset makes the tile 1
    // + 16 = 17, or 0x011, the mirrors put back 0xC00 and bank 15 adds 0xF000, which gives 0xFC11.
    // The offset is added to the tile number alone and must not carry into the mirror bits.
    const Case cases[] = {
        {0x005, 0, 0, 0x0005},     // as it stands
        {0x005, 0, 3, 0x3005},     // bank 3 in bits 12-15
        {0x405, 0, 3, 0x3405},     // the mirror across stays in bit 10
        {0xC01, 16, 15, 0xFC11},   // both mirrors, offset 16, the last bank
        {0x3FF, 0, 0, 0x03FF},     // the last tile number
        {1000, 23, 1, 0x13FF},     // an offset up to the last tile number
        {0x800, 1023, 0, 0x0BFF},  // tile 0 offset to 1023, mirrored upside down
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextMapEntry(c.setEntry, c.offset, c.bank), c.entry)
            << std::hex << c.setEntry << " +" << std::dec << c.offset << " bank " << c.bank;
    }
}

TEST(ConsoleMap, ScreenblocksFollowOneAnotherInReadingOrder) {
    struct Case {
        const char* reason;
        // Both sides are in tiles, so 32 is 256 pixels, the side of one block of 32 * 32 = 1024
        // entries.
        std::size_t across, down;
        // Written entry -> picture tile, worked out by hand.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    };
    // Entry 1057 of the 64-wide map, traced: 1057 - 1024 = 33 lies in the second block, at row 1
    // and column 1 of it. That block starts at picture column 32, so the tile is in column 33 of
    // row 1, number 64 + 33 = 97.
    const Case cases[] = {
        {"256x256: one block, the rows", 32, 32, {{0, 0}, {31, 31}, {32, 32}, {1023, 1023}}},
        {"512x256: left block, then right",
         64,
         32,
         {{0, 0},
          {31, 31},
          {32, 64},
          {1023, 31 * 64 + 31},
          {1024, 32},
          {1057, 64 + 33},
          {2047, 2047}}},
        {"256x512: top block, then bottom", 32, 64, {{1023, 1023}, {1024, 1024}, {2047, 2047}}},
        {"512x512: four blocks, the lower two last",
         64,
         64,
         {{1024, 32}, {2048, 32 * 64}, {2049, 32 * 64 + 1}, {3072, 32 * 64 + 32}, {4095, 4095}}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t> order = ScreenblockOrder(c.across, c.down);
        // Stops the test here on a wrong length, since the lookups below index `order` without a
        // bounds check.
        ASSERT_EQ(order.size(), c.across * c.down) << c.reason;
        for (const auto& [written, pictureTile] : c.entries) {
            EXPECT_EQ(order[written], pictureTile) << c.reason << ", entry " << written;
        }
        // The entries listed are only samples. A set as large as the list proves that no tile is
        // named twice anywhere in between.
        EXPECT_EQ(std::set<std::uint32_t>(order.begin(), order.end()).size(), order.size())
            << c.reason << ": every tile once";
    }
}

TEST(ConsoleMap, FramesTakeTheirTilesTogetherRowByRow) {
    struct Case {
        const char* reason;
        // The sheet is measured in tiles but the frame in pixels: 4 by 2 with a 16x16 frame is two
        // frames of 2 by 2 tiles.
        std::size_t across, down;
        FrameSize frame;
        std::vector<std::uint32_t> order;
    };
    // Position k of `order` names the picture tile stored k-th. In the first case the left frame
    // covers columns 0 and 1 of both rows, tiles 0, 1, 4 and 5, and the right frame then takes 2,
    // 3, 6 and 7. Frames one tile high, or as wide as the sheet, leave the order unchanged.
    const Case cases[] = {
        {"32x16 sheet of 16x16 frames", 4, 2, {16, 16}, {0, 1, 4, 5, 2, 3, 6, 7}},
        {"16x32 sheet of 8x16 frames", 2, 4, {8, 16}, {0, 2, 1, 3, 4, 6, 5, 7}},
        {"one frame is the picture's rows", 4, 2, {32, 16}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"frames of one tile are the rows too", 2, 2, {8, 8}, {0, 1, 2, 3}},
        {"32x8 frames stacked", 4, 2, {32, 8}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"16x8 frames, two rows of two", 4, 2, {16, 8}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"8x16 frames across a 32x16 sheet", 4, 2, {8, 16}, {0, 4, 1, 5, 2, 6, 3, 7}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameTileOrder(c.across, c.down, c.frame), c.order) << c.reason;
    }
}

TEST(ConsoleMap, TheTwelveSpriteShapes) {
    // The count covers 36 pairs of sides, among them 24 and 128. A count alone would miss one
    // shape wrongly accepted in place of another, so some shapes near the border are also checked
    // by name below.
    int shapes = 0;
    for (const int width : {8, 16, 24, 32, 64, 128}) {
        for (const int height : {8, 16, 24, 32, 64, 128}) {
            shapes += IsSpriteShape({width, height}) ? 1 : 0;
        }
    }
    EXPECT_EQ(shapes, 12);
    for (const FrameSize shape : {FrameSize{64, 32}, FrameSize{32, 64}, FrameSize{8, 32}}) {
        EXPECT_TRUE(IsSpriteShape(shape)) << shape.width << "x" << shape.height;
    }
    for (const FrameSize shape : {FrameSize{64, 8}, FrameSize{8, 64}, FrameSize{64, 16}}) {
        EXPECT_FALSE(IsSpriteShape(shape)) << shape.width << "x" << shape.height;
    }
}

// Bank 2, offset 3: tile 0 at number 3, tile 1 at 4; the mirror bit stays.
TEST(ConsoleMap, BankAndOffsetInTheBinaryMap) {
    // Columns 0, 1 and 2 hold tiles 0, 1 and 0, so exact de-duplication has a repeat to find and
    // stores two tiles for three map entries.
    const SourceImage image = NumberedTiles(
        3, 1, [](int column, int) { return column == 2 ? 0 : column; }, 4);
    ExportSettings settings = Console();
    settings.tiles.depth = TileDepth::Bits4;
    settings.tiles.dedup = TileDedup::Exact;
    settings.map.paletteBank = 2;
    settings.map.tileOffset = 3;
    const auto exported = Export(image, settings);
    ASSERT_TRUE(exported->result.written) << exported->result.message;
    // Each entry is bank 2 in bits 12-15 plus the stored tile number plus 3: 0x2003, 0x2004 and
    // 0x2003 again, low byte first.
    EXPECT_EQ(exported->File("pic.map"), Bytes({0x03, 0x20, 0x04, 0x20, 0x03, 0x20}));
    // The tiles themselves do not move: the offset is where they are loaded.
    EXPECT_EQ(exported->File("pic.bin").size(), 2u * 32);
}

TEST(ConsoleMap, TheBlankTileComesFirstAndServesEveryBlankTile) {
    // Tiles: numbered 5, blank, numbered 5, numbered 7, blank.
    const SourceImage image = test::PictureIndexed(40, 8, 8, [](int x, int y) {
        const int tile = x / 8;
        if (tile == 1 || tile == 4) return std::uint8_t{0};
        // Three bits are enough for the numbers 5 and 7. The 2 in the last pixel marks the tile's
        // orientation, as in `NumberedTiles`.
        const int bit = y * 8 + x % 8;
        return std::uint8_t(bit == 63 ? 2 : bit < 3 ? ((tile == 3 ? 7 : 5) >> bit) & 1 : 0);
    });
    ExportSettings settings;
    settings.tiles.dedup = TileDedup::Exact;
    const auto plain = Export(image, settings);
    ASSERT_TRUE(plain->result.written);
    // Stored tiles are numbered by first appearance: 5 becomes 0, the blank tile 1 and 7 becomes
    // 2. The map therefore reads 0, 1, 0, 2, 1, two bytes an entry.
    EXPECT_EQ(plain->File("pic.map"), Bytes({0, 0, 1, 0, 0, 0, 2, 0, 1, 0}));

    settings.tiles.blankTile = true;
    const auto blank = Export(image, settings);
    ASSERT_TRUE(blank->result.written) << blank->result.message;
    // With the blank tile fixed at number 0, tile 5 moves to 1 while 7 stays at 2, so the same
    // picture reads 1, 0, 1, 2, 0.
    EXPECT_EQ(blank->File("pic.map"), Bytes({1, 0, 0, 0, 1, 0, 2, 0, 0, 0}));
    const std::string bin = blank->File("pic.bin");
    // Three tiles and not four: the picture's own blank tiles use the reserved one instead of
    // being stored again.
    ASSERT_EQ(bin.size(), 3u * 64);
    EXPECT_EQ(bin.substr(0, 64), std::string(64, '\0'));
    EXPECT_EQ(bin.substr(64, 64), plain->File("pic.bin").substr(0, 64));

    // A picture without a blank tile still gets one, at number 0.
    const auto noBlank = Export(NumberedTiles(2, 1, [](int c, int) { return c; }), settings);
    // The tile numbered 0 is not blank, because its last pixel is 2. Both picture tiles are
    // therefore stored after the added one, as numbers 1 and 2.
    ASSERT_TRUE(noBlank->result.written);
    EXPECT_EQ(noBlank->File("pic.map"), Bytes({1, 0, 2, 0}));
    EXPECT_EQ(noBlank->File("pic.bin").substr(0, 64), std::string(64, '\0'));
}

// 512x256, tile (column, row) numbered column + 64 * row modulo 1024: exact
// de-duplication stores the first 16 rows in reading order, so the entry
// for (column, row) is (column + 64 * row) % 1024.
TEST(ConsoleMap, ScreenblockMapOfA512x256Background) {
    // 2048 map cells show only 1024 different tiles, the most a text map entry can number, so the
    // picture needs de-duplication to be accepted at all.
    const auto id = [](int column, int row) { return (column + 64 * row) % 1024; };
    ExportSettings settings = Console();
    settings.tiles.dedup = TileDedup::Exact;
    settings.map.layout = MapLayout::Screenblocks;
    const auto exported = Export(NumberedTiles(64, 32, id), settings);
    ASSERT_TRUE(exported->result.written) << exported->result.message;
    const std::string map = exported->File("pic.map");
    ASSERT_EQ(map.size(), 2u * 2048);
    // Worked by hand: entry 32 is block 0's second row, entry 1024 the
    // right block's first tile, entry 1057 its second row's second tile.
    EXPECT_EQ(Word(map, 0), 0u);
    EXPECT_EQ(Word(map, 31), 31u);
    EXPECT_EQ(Word(map, 32), 64u);
    EXPECT_EQ(Word(map, 1024), 32u);
    EXPECT_EQ(Word(map, 1057), 97u);
    // The last entry is column 63 of row 31: 63 + 1984 = 2047, which is 1023 modulo 1024.
    EXPECT_EQ(Word(map, 2047), (63u + 64u * 31u) % 1024u);
    // Every entry, rebuilt from the rule: block, then row and column in it.
    for (std::size_t at = 0; at < 2048; ++at) {
        // For entry 1057, block is 1, row is 33 / 32 = 1 and column is 1 + 32 = 33, so the
        // expected tile is 33 + 64 = 97. Two blocks side by side shift only the column; a taller
        // map would need a row shift too.
        const std::size_t block = at / 1024;
        const int row = static_cast<int>(at % 1024 / 32);
        const int column = static_cast<int>(at % 32 + 32 * block);
        ASSERT_EQ(Word(map, at), static_cast<unsigned>(id(column, row))) << at;
    }
    // The rows layout of the same picture: entry 32 is tile (32, 0).
    settings.map.layout = MapLayout::Rows;
    const auto rows = Export(NumberedTiles(64, 32, id), settings);
    EXPECT_EQ(Word(rows->File("pic.map"), 32), 32u);
}

TEST(ConsoleMap, AffineMapsHoldOneByteATile) {
    // 128x128: 256 tiles, numbered in reading order; no de-duplication needed.
    const SourceImage image = NumberedTiles(16, 16, [](int c, int r) { return c + 16 * r; });
    ExportSettings settings;
    settings.map.format = MapFormat::Affine;
    const auto exported = Export(image, settings);
    ASSERT_TRUE(exported->result.written) << exported->result.message;
    // One byte for each of the 256 tiles, 0 to 255. `iota` steps a char, which wraps to negative
    // values after 127 where char is signed, but the stored bytes are the same.
    std::string expected(256, '\0');
    std::iota(expected.begin(), expected.end(), '\0');
    EXPECT_EQ(exported->File("pic.map"), expected);

    // Repeats stored once, and an offset added.
    const SourceImage repeats = NumberedTiles(16, 16, [](int c, int) { return c % 3; });
    // De-duplication is what makes room for the offset: three stored tiles from 250 end at 252,
    // whereas 256 tiles would run far past 255, the last number a byte holds.
    settings.tiles.dedup = TileDedup::Exact;
    settings.map.tileOffset = 250;
    const auto offset = Export(repeats, settings);
    ASSERT_TRUE(offset->result.written) << offset->result.message;
    EXPECT_EQ(offset->File("pic.map").substr(0, 4), Bytes({250, 251, 252, 250}));

    // In C, an array of bytes.
    const auto c = Export(repeats, settings, OutputKind::CSource);
    ASSERT_TRUE(c->result.written);
    // The array length counts entries, and at one byte each it is also the number of tiles; 250 to
    // 252 appear in the source as 0xFA to 0xFC.
    EXPECT_NE(c->File("pic.h").find("extern const u8 pic_map[256];"), std::string::npos)
        << c->File("pic.h");
    EXPECT_NE(c->File("pic.c").find("pic_map[256] = {\n0xFA,0xFB,0xFC,0xFA,"), std::string::npos);
}

TEST(ConsoleMap, SpriteSheetTilesFrameByFrameWithTheirMacros) {
    // 32x16 of 16x16 frames: the picture's tiles 0 1 4 5, then 2 3 6 7.
    const SourceImage image = NumberedTiles(4, 2, [](int c, int r) { return c + 4 * r; });
    ExportSettings settings;
    settings.imageKind = ImageKind::Sprite;
    // Exported before the frame is set, so these tiles are in plain reading order and serve as the
    // reference for the framed file.
    const auto rows = Export(image, settings);
    settings.tiles.frame = FrameSize{16, 16};
    const auto frames = Export(image, settings);
    ASSERT_TRUE(frames->result.written) << frames->result.message;
    const std::string plain = rows->File("pic.bin");
    const std::string framed = frames->File("pic.bin");
    ASSERT_EQ(framed.size(), plain.size());
    const std::size_t order[] = {0, 1, 4, 5, 2, 3, 6, 7};
    for (std::size_t k = 0; k < 8; ++k) {
        // An 8-bit tile is 64 bytes, so tile k of the framed file must equal tile `order[k]` of
        // the plain one. For k = 2 that compares bytes 128-191 with bytes 256-319.
        EXPECT_EQ(framed.substr(k * 64, 64), plain.substr(order[k] * 64, 64)) << k;
    }

    const auto classic = Export(image, settings, OutputKind::CSource);
    ASSERT_TRUE(classic->result.written);
    // Two 16x16 frames fill 32x16, and each is 2 by 2 tiles, hence a count of 2 and 4 tiles a
    // frame.
    EXPECT_TRUE(classic->File("pic.h").starts_with(
        "#define pic_WIDTH 32\n#define pic_HEIGHT 16\n#define pic_FRAME_WIDTH 16\n"
        "#define pic_FRAME_HEIGHT 16\n#define pic_FRAME_COUNT 2\n#define pic_FRAME_TILES 4\n"
        "\ntypedef unsigned short u16;\n"))
        << classic->File("pic.h");
    // The source keeps the size macros alone.
    EXPECT_TRUE(classic->File("pic.c").starts_with(
        "#include \"pic.h\"\n#define pic_WIDTH 32\n#define pic_HEIGHT 16\n\nconst u8 pic_data"));
    settings.output.cStyle = CStyle::Modern;
    SourceImage named = image;
    // A C name cannot begin with a digit, so the macros carry the prefix `img_`, while the file is
    // still called by the picture's own name.
    named.name = "2hero";
    const auto modern = Export(named, settings, OutputKind::CSource);
    ASSERT_TRUE(modern->result.written);
    EXPECT_NE(modern->File("2hero.h").find("#define img_2hero_HEIGHT 16\n"
                                           "#define img_2hero_FRAME_WIDTH 16\n"
                                           "#define img_2hero_FRAME_HEIGHT 16\n"
                                           "#define img_2hero_FRAME_COUNT 2\n"
                                           "#define img_2hero_FRAME_TILES 4\n"),
              std::string::npos)
        << modern->File("2hero.h");
}

TEST(ConsoleMap, WithoutTheNewOptionsTheFilesStayAsTheyWere) {
    // 512x512 without console options: numbers past 1023 as before, in rows.
    const SourceImage image = NumberedTiles(64, 64, [](int c, int r) { return (c + r) % 7; });
    // Default settings do not de-duplicate, so although only seven different tiles occur, each of
    // the 4096 cells keeps a stored tile of its own.
    const auto plain = Export(image, {});
    ASSERT_TRUE(plain->result.written);
    const std::string map = plain->File("pic.map");
    ASSERT_EQ(map.size(), 2u * 4096);
    // Entry and tile number agree all the way. Screen blocks would break this at entry 32, and the
    // console limit would refuse the picture.
    for (std::size_t at = 0; at < 4096; ++at) ASSERT_EQ(Word(map, at), at);
}

struct RefusalCase {
    const char* reason;
    SourceImage image;
    ExportSettings settings;
    std::string message;
};

// Some pictures here break more than one rule, so the expected text also fixes which check answers
// first. The 384x256 picture, for example, has 1,536 different tiles, too many for a text map, yet
// the message must be about its sides.
TEST(ConsoleMap, RefusesWhatTheConsoleWouldMisread) {
    const auto distinct = [](int columns, int rows) {
        return NumberedTiles(columns, rows, [=](int c, int r) { return c + columns * r; });
    };
    // Starts from the console settings and applies one change, so a case spells out only what
    // differs from them.
    const auto with = [](auto change) {
        ExportSettings settings = Console();
        change(settings);
        return settings;
    };
    const SourceImage tiles16 = NumberedTiles(
        2, 2, [](int c, int) { return c; }, 4);
    const RefusalCase cases[] = {
        {"512x512 of BGR555 words without de-duplication", distinct(64, 64), Console(),
         "the map needs 4096 tile numbers, but a text map entry holds tile numbers 0 to 1023: "
         "try --dedup flips"},
        {"2,048 distinct tiles with --dedup exact", distinct(64, 32),
         with([](ExportSettings& s) { s.tiles.dedup = TileDedup::Exact; }),
         "the map needs 2048 tile numbers, but a text map entry holds tile numbers 0 to 1023: "
         "try --dedup flips"},
        {"4-bit tiles alone are a console option", distinct(33, 32), with([](ExportSettings& s) {
             // Replaces the BGR555 set by `Console`, so that 4-bit tiles are the only thing left
             // to bring in the limit. The picture has 33 * 32 = 1056 tiles.
             s.color.format = ColorFormat::Rgb565;
             s.tiles.depth = TileDepth::Bits4;
         }),
         "the map needs 1056 tile numbers, but a text map entry holds tile numbers 0 to 1023: "
         "try --dedup flips"},
        {"an offset past the last tile number", distinct(6, 5), with([](ExportSettings& s) {
             // Thirty tiles from 1000 end at 1000 + 29 = 1029. Flips are already on, so this
             // message ends without suggesting another --dedup.
             s.tiles.dedup = TileDedup::Flips;
             s.map.tileOffset = 1000;
         }),
         "the map's 30 tiles from --tile-offset 1000 reach tile number 1029, but a text map "
         "entry holds tile numbers 0 to 1023"},
        {"a bank with 8-bit tiles", tiles16, with([](ExportSettings& s) { s.map.paletteBank = 1; }),
         "--palette-bank needs --tile-bits 4: 256-colour tiles take the whole palette"},
        {"a blank tile without de-duplication", tiles16,
         with([](ExportSettings& s) { s.tiles.blankTile = true; }),
         "--blank-tile needs --dedup exact or flips"},
        {"screen blocks of a 384-pixel side", distinct(48, 32), with([](ExportSettings& s) {
             s.tiles.dedup = TileDedup::Exact;
             s.map.layout = MapLayout::Screenblocks;
         }),
         "--map-layout screenblocks needs sides that are multiples of 256 pixels; this picture is "
         "384x256"},
        {"an affine map that is not square", distinct(32, 16),
         with([](ExportSettings& s) { s.map.format = MapFormat::Affine; }),
         "--map-format affine needs a square picture of 128, 256, 512 or 1024 pixels a side; "
         "this one is 256x128"},
        {"an affine map of 64 pixels", distinct(8, 8),
         with([](ExportSettings& s) { s.map.format = MapFormat::Affine; }),
         "--map-format affine needs a square picture of 128, 256, 512 or 1024 pixels a side; "
         "this one is 64x64"},
        {"an affine map of 4-bit tiles", distinct(16, 16), with([](ExportSettings& s) {
             // 128x128 is a size an affine map accepts, which leaves the tile depth as the one
             // misfit.
             s.map.format = MapFormat::Affine;
             s.tiles.depth = TileDepth::Bits4;
         }),
         "--map-format affine needs 8-bit tiles, not --tile-bits 4"},
        {"an affine map with mirrors", distinct(16, 16), with([](ExportSettings& s) {
             s.map.format = MapFormat::Affine;
             s.tiles.dedup = TileDedup::Flips;
         }),
         "--map-format affine has no mirror bits: use --dedup exact, not flips"},
        {"an affine map in screen blocks", distinct(32, 32), with([](ExportSettings& s) {
             // 256x256 suits screen blocks and affine maps alike, so the refusal comes from
             // combining them. It is reported ahead of the 1,024 tiles, which are too many for an
             // affine map as well.
             s.map.format = MapFormat::Affine;
             s.map.layout = MapLayout::Screenblocks;
         }),
         "--map-layout screenblocks is for text maps; an affine map is one block in rows"},
        {"an affine map of 1,024 tiles", distinct(32, 32),
         with([](ExportSettings& s) { s.map.format = MapFormat::Affine; }),
         "the map needs 1024 tile numbers, but an affine map entry holds tile numbers 0 to 255: "
         "try --dedup exact"},
        {"an affine map offset past 255", distinct(16, 16), with([](ExportSettings& s) {
             // The 256 tiles fit exactly without an offset; moved up by one, the last becomes 256,
             // which no byte can hold.
             s.map.format = MapFormat::Affine;
             s.map.tileOffset = 1;
         }),
         "the map's 256 tiles from --tile-offset 1 reach tile number 256, but an affine map entry "
         "holds tile numbers 0 to 255: try --dedup exact"},
        {"frames of a background", distinct(4, 2), with([](ExportSettings& s) {
             s.tiles.frame = FrameSize{16, 16};
         }),
         "--frame cuts a sprite sheet into frames: not with --kind background"},
        {"a sheet that is not whole frames", distinct(5, 2), with([](ExportSettings& s) {
             // Five tiles are 40 pixels, two and a half frames of 16.
             s.imageKind = ImageKind::Sprite;
             s.tiles.frame = FrameSize{16, 16};
         }),
         "a picture of 40x16 pixels is not a whole number of 16x16 frames"},
        {"a sprite's map option", tiles16, with([](ExportSettings& s) {
             s.imageKind = ImageKind::Sprite;
             s.map.tileOffset = 4;
         }),
         "--tile-offset is for a background's map, and a sprite has none"},
        {"a direct-colour picture's map option",
         test::Picture24(8, 8,
                         [](int, int) {
                             // The colour does not matter: the refusal depends on the 24 bits per
                             // pixel.
                             return test::Color{1, 2, 3};
                         }),
         with([](ExportSettings& s) { s.map.layout = MapLayout::Screenblocks; }),
         "--map-layout screenblocks is for indexed pictures; this one has 24 bits per pixel"},
    };
    for (const RefusalCase& c : cases) {
        const auto exported = Export(c.image, c.settings);
        EXPECT_FALSE(exported->result.written) << c.reason;
        // The whole text is compared, so rewording a message or changing a number in it means
        // changing the case here too.
        EXPECT_EQ(exported->result.message, c.message) << c.reason;
        EXPECT_EQ(exported->result.failure, ErrorKind::OptionMisfit) << c.reason;
        // A refused export must leave nothing committed to the target, not even some of its files.
        EXPECT_FALSE(exported->target.Committed()) << c.reason;
    }
}

TEST(ConsoleMap, TheLastTileNumbersFit) {
    // 1,024 distinct tiles reach 1023; an offset of 24 on 1,000 reaches 1023.
    const auto distinct = [](int columns, int rows) {
        return NumberedTiles(columns, rows, [=](int c, int r) { return c + columns * r; });
    };
    ExportSettings settings = Console();
    // No de-duplication is set, so the 32 * 32 tiles take numbers 0 to 1023 as they stand.
    EXPECT_TRUE(Export(distinct(32, 32), settings)->result.written);
    settings.map.tileOffset = 24;
    EXPECT_TRUE(Export(distinct(40, 25), settings)->result.written);
    // One step past the limit: the last of 1,000 tiles would be 25 + 999 = 1024, which no longer
    // fits in ten bits.
    settings.map.tileOffset = 25;
    EXPECT_FALSE(Export(distinct(40, 25), settings)->result.written);
}

}  // namespace
}  // namespace kestrin
