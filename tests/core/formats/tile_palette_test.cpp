// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/files/export_target.h"
#include "core/picture/picture_check.h"
#include "core/plan/export_command.h"
#include "core/support/error.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Bytes;
using test::Color;

// Exports small indexed pictures to an in-memory target and compares the tiles, palette and map,
// as C source text and as raw binary, with values worked out by hand or by formula. A test builds
// a picture from a pixel formula, sends it through PlanExport and WriteFiles by way of TileText or
// WriteTileBinary, and checks the files read back by name. Backgrounds keep their indices and get
// a map; sprites get no map and shift their indices to make room for a transparent word at the
// start of the palette. The refusal test calls RunExport instead, because it needs the result and
// its message.
ExportSettings Kind(ImageKind kind, OutputKind output = OutputKind::CSource) {
    ExportSettings settings;
    settings.outputKind = output;
    settings.imageKind = kind;
    return settings;
}

// The classic source file's text from the tiles on, palette and map included:
// what follows the opening of the data array.
std::string TileText(const SourceImage& image, ImageKind kind) {
    MemoryTarget target;
    WriteFiles(PlanExport(image, Kind(kind)), target);
    // The list is compared in order, so the source must come before the header, and no third file
    // may appear: palette and map stay inside pic.c.
    EXPECT_EQ(target.FileNames(), (std::vector<std::string>{"pic.c", "pic.h"}));
    // The header declares the arrays and defines none.
    EXPECT_EQ(target.Contents("pic.h").find("= {"), std::string::npos);
    const std::string& source = target.Contents("pic.c");
    // The search stops at the first opening, that of the tile array, so the later palette and map
    // arrays keep their own openings in the returned text.
    const std::string opening = " = {\n";
    const std::size_t start = source.find(opening);
    // EXPECT is used because gtest's ASSERT macros return without a value and compile only in
    // functions returning void.
    EXPECT_NE(start, std::string::npos);
    return source.substr(start + opening.size());
}

// The tile bytes are copied out because nearly every binary test reads them; the target is kept
// beside them so that a test can still look up the palette and map.
struct BinaryFiles {
    std::string bin;
    MemoryTarget target;
};

// The tile file is looked up under the picture's own name, while the tests ask for the palette and
// map as pic.pal and pic.map, so those tests rely on the helper naming its pictures pic.
void WriteTileBinary(const SourceImage& image, ImageKind kind, BinaryFiles& files) {
    WriteFiles(PlanExport(image, Kind(kind, OutputKind::Binary)), files.target);
    files.bin = files.target.Contents(image.name + ".bin");
}

// A blank line inside the text comes back as an empty string, but a final newline adds no extra
// element: "a\n\nb\n" gives "a", "", "b". The line counts asserted below depend on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(TileOrder, SixteenByEightBackgroundTakesTilesLeftToRight) {
    const auto image = test::PictureIndexed(
        16, 8, 8, [](int x, int y) { return static_cast<std::uint8_t>(16 * y + x); });
    const std::vector<std::string> lines = Lines(TileText(image, ImageKind::Background));
    EXPECT_EQ(lines[0], "//Tile number 0");
    EXPECT_EQ(lines[1], "0x0,0x1,0x2,0x3,0x4,0x5,0x6,0x7,");
    EXPECT_EQ(lines[2], "0x10,0x11,0x12,0x13,0x14,0x15,0x16,0x17,");
    EXPECT_EQ(lines[8], "0x70,0x71,0x72,0x73,0x74,0x75,0x76,0x77,");
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(lines[10], "//Tile number 1");
    EXPECT_EQ(lines[11], "0x8,0x9,0xA,0xB,0xC,0xD,0xE,0xF,");
    EXPECT_EQ(lines[19], "");
    EXPECT_EQ(lines[20], "};");
}

TEST(TileOrder, SixteenBySixteenGivesFourTilesRowByRow) {
    // Each tile filled with its quadrant's number: top left 1, top right 2, ...
    const auto image = test::PictureIndexed(
        16, 16, 8, [](int x, int y) { return static_cast<std::uint8_t>(1 + x / 8 + 2 * (y / 8)); });
    BinaryFiles files;
    WriteTileBinary(image, ImageKind::Background, files);
    ASSERT_EQ(files.bin.size(), 256u);
    // Tiles are stored one after another at 64 bytes each, so k / 64 is the tile number. Byte 130
    // lies in tile 2, the bottom left quadrant, and must be 3.
    for (std::size_t k = 0; k < 256; ++k) EXPECT_EQ(files.bin[k], static_cast<char>(1 + k / 64));
}

TEST(TileOrder, NonSquarePictureWalksRowsOfTilesByItsOwnWidth) {
    // 24 x 16: three tiles per row of tiles; a walk that steps by the height
    // would mix up tiles 2 and 3.
    const auto image = test::PictureIndexed(
        24, 16, 8, [](int x, int y) { return static_cast<std::uint8_t>(x / 8 + 3 * (y / 8)); });
    BinaryFiles files;
    WriteTileBinary(image, ImageKind::Background, files);
    ASSERT_EQ(files.bin.size(), 384u);
    // The fill value equals the expected tile number, 0 to 5. Byte 192 starts tile 3, the first
    // tile of the second row of tiles, so it must be 3.
    for (std::size_t k = 0; k < 384; ++k) EXPECT_EQ(files.bin[k], static_cast<char>(k / 64));
}

// The entries in paletteEntries replace colours of a base palette, and indexToValue pairs a source
// index with the byte expected for it. The k-th pair becomes pixel k of a single tile, so a case
// can hold at most 64 pairs.
struct MappingCase {
    const char* reason;
    ImageKind kind;
    TransparentColor transparent;
    std::vector<std::pair<int, Color>> paletteEntries;
    std::vector<std::pair<int, int>> indexToValue;
};

// gtest finds this overload through the namespace of MappingCase; without it a failing case would
// be shown as a dump of the struct's bytes.
void PrintTo(const MappingCase& c, std::ostream* os) {
    *os << c.reason;
}

class SpriteMappingTest : public testing::TestWithParam<MappingCase> {};

TEST_P(SpriteMappingTest, WritesTheValueOfEachIndex) {
    const MappingCase& c = GetParam();
    std::vector<Color> colors(256);
    for (int i = 0; i < 256; ++i) {
        // Green is 0x80 in every base entry, while the transparent colours of the cases have green
        // 0 or 40. Only an entry that a case sets itself can therefore match.
        colors[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 0x80,
                                               static_cast<std::uint8_t>(255 - i)};
    }
    for (const auto& [entry, color] : c.paletteEntries)
        colors[static_cast<std::size_t>(entry)] = color;
    // One 8 x 8 tile: pixel k holds the k-th index of the case, the rest index 100.
    auto image = test::PictureIndexed(
        8, 8, 8,
        [&](int x, int y) {
            const auto k = static_cast<std::size_t>(8 * y + x);
            return static_cast<std::uint8_t>(k < c.indexToValue.size() ? c.indexToValue[k].first
                                                                       : 100);
        },
        colors);
    // Set for backgrounds too, so the background case shows that the image kind, not a missing
    // colour, is what leaves index 5 unchanged.
    image.transparent = c.transparent;
    BinaryFiles files;
    WriteTileBinary(image, c.kind, files);
    for (std::size_t k = 0; k < c.indexToValue.size(); ++k) {
        // The cast to an unsigned byte matters where char is signed: there a stored 254 would
        // compare as -2 and never equal the expected int.
        EXPECT_EQ(static_cast<std::uint8_t>(files.bin[k]), c.indexToValue[k].second)
            << c.reason << ": index " << c.indexToValue[k].first;
    }
}

const TransparentColor kPink{255, 0, 255};

// A sprite index that is not transparent becomes index + 1, so 254 gives 255. Index 255 has no
// byte left above it and gives 254, the same value as index 253. Transparency is decided first, so
// an entry 255 holding the transparent colour still gives 0. In the case with no transparent
// colour, entry 0 is black and must give 1: an unset colour must not act as black.
INSTANTIATE_TEST_SUITE_P(
    Rules, SpriteMappingTest,
    testing::Values(MappingCase{"background keeps indices and ignores the transparent colour",
                                ImageKind::Background,
                                kPink,
                                {{5, {255, 0, 255}}},
                                {{0, 0}, {5, 5}, {254, 254}, {255, 255}}},
                    MappingCase{"sprite without transparent colour shifts every index",
                                ImageKind::Sprite,
                                {},
                                {{0, {0, 0, 0}}},
                                {{0, 1}, {1, 2}, {253, 254}, {254, 255}, {255, 254}}},
                    MappingCase{"entries holding the transparent colour become 0",
                                ImageKind::Sprite,
                                kPink,
                                {{0, {255, 0, 255}}, {5, {255, 0, 255}}},
                                {{0, 0}, {5, 0}, {1, 2}, {6, 7}, {255, 254}}},
                    MappingCase{"a transparent colour no entry holds changes nothing",
                                ImageKind::Sprite,
                                kPink,
                                {},
                                {{0, 1}, {5, 6}, {255, 254}}},
                    MappingCase{"one bit off in one channel is not transparent",
                                ImageKind::Sprite,
                                kPink,
                                {{3, {255, 1, 255}}, {4, {254, 0, 255}}, {7, {255, 0, 255}}},
                                {{3, 4}, {4, 5}, {7, 0}}},
                    MappingCase{"red and blue swapped is not transparent",
                                ImageKind::Sprite,
                                TransparentColor{255, 40, 0},
                                {{2, {0, 40, 255}}, {9, {255, 40, 0}}},
                                {{2, 3}, {9, 0}}},
                    MappingCase{"entry 255 holding the transparent colour is 0",
                                ImageKind::Sprite,
                                kPink,
                                {{255, {255, 0, 255}}},
                                {{255, 0}, {254, 255}}}));

class UnpackTest : public testing::TestWithParam<std::uint16_t> {};

TEST_P(UnpackTest, EveryPixelGetsAByteOfItsOwn) {
    const std::uint16_t bits = GetParam();
    // A depth of n bits has 2^n indices; the modulo in indexAt keeps pixel values inside that
    // range, and the palette size checked at the end follows from the same count.
    const int count = 1 << bits;
    const auto indexAt = [&](int x, int y) {
        return static_cast<std::uint8_t>((3 * x + y) % count);
    };
    const auto image = test::PictureIndexed(16, 8, bits, indexAt);
    BinaryFiles files;
    WriteTileBinary(image, ImageKind::Background, files);
    ASSERT_EQ(files.bin.size(), 128u);
    for (std::size_t k = 0; k < 128; ++k) {
        const int tile = static_cast<int>(k / 64);
        // Turns a position in the output back into picture coordinates. For k = 75 the tile is 1,
        // x is 8 + 3 = 11 and y is 11 / 8 = 1, so at 4 bits the byte must be (33 + 1) % 16 = 2.
        const int x = 8 * tile + static_cast<int>(k % 8);
        const int y = static_cast<int>(k % 64 / 8);
        EXPECT_EQ(files.bin[k], static_cast<char>(indexAt(x, y))) << "bits " << bits << " k " << k;
    }
    // A background palette holds just the source entries at two bytes each, with no added
    // transparent word: 4 bits give 16 entries and 32 bytes.
    EXPECT_EQ(files.target.Contents("pic.pal").size(), 2u * static_cast<std::size_t>(count));
}

INSTANTIATE_TEST_SUITE_P(PackedDepths, UnpackTest, testing::Values(1, 2, 4));

TEST(Unpack, LeftmostPixelIsInTheMostSignificantBits) {
    // Raw bytes, independent of the test helper's packing.
    struct Case {
        std::uint16_t bits;
        std::vector<std::uint8_t> rowBytes;
        std::string expected;
    };
    // Worked by hand: 0x1B is 00 01 10 11 in binary, so at 2 bits it reads 0, 1, 2, 3 from the
    // left. The second byte of the 1-bit row lies past the eight pixels and must not reach the
    // output.
    const Case cases[] = {
        {1, {0xB0, 0x00}, Bytes({1, 0, 1, 1, 0, 0, 0, 0})},
        {2, {0x1B, 0xE4}, Bytes({0, 1, 2, 3, 3, 2, 1, 0})},
        {4, {0x12, 0x34, 0xAB, 0xCD}, Bytes({1, 2, 3, 4, 0xA, 0xB, 0xC, 0xD})},
    };
    for (const Case& c : cases) {
        auto image = test::PictureIndexed(8, 8, c.bits, [](int, int) { return std::uint8_t{0}; });
        for (int y = 0; y < 8; ++y) {
            // Rows are placed by bytesPerRow, not by the length of rowBytes, because a stored row
            // may be longer than its pixels need.
            std::copy(c.rowBytes.begin(), c.rowBytes.end(),
                      image.pixels->begin() + y * image.bytesPerRow);
        }
        BinaryFiles files;
        WriteTileBinary(image, ImageKind::Background, files);
        EXPECT_EQ(files.bin.substr(0, 8), c.expected) << "bits " << c.bits;
        // Bytes 56 to 63 are the bottom row of the tile. Checking it as well as the top row
        // catches a reader that steps between rows by the wrong length.
        EXPECT_EQ(files.bin.substr(56, 8), c.expected) << "bits " << c.bits;
    }
}

// Below 8 bits the shift moves the top index to 2^bpp: the palette must then
// hold the transparent word and every source entry, so each value written
// finds its own colour.
TEST(Unpack, SpritesBelowEightBitsKeepEveryColour) {
    for (const std::uint16_t bits : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{4}}) {
        SCOPED_TRACE(bits);
        const int colourCount = 1 << bits;
        std::vector<Color> colors;
        for (int i = 0; i < colourCount; ++i) {
            // The steps are chosen to survive packing: red loses 3 bits and green 2, leaving i + 1
            // and i, so no two entries share a word and a wrong palette slot cannot pass
            // unnoticed.
            colors.push_back({static_cast<std::uint8_t>(8 * i + 8),
                              static_cast<std::uint8_t>(4 * i),
                              static_cast<std::uint8_t>(255 - 8 * i)});
        }
        const auto image = test::PictureIndexed(
            8, 8, bits,
            [&](int x, int y) { return static_cast<std::uint8_t>((x + 8 * y) % colourCount); },
            colors);
        BinaryFiles files;
        WriteTileBinary(image, ImageKind::Sprite, files);
        const std::string& pal = files.target.Contents("pic.pal");
        // One word more than the source has: at 4 bits, index 15 becomes 16, so the palette needs
        // 17 words, or 34 bytes.
        ASSERT_EQ(pal.size(), 2u * static_cast<std::size_t>(colourCount + 1));
        EXPECT_EQ(pal.substr(0, 2), Bytes({0, 0}));
        for (std::size_t k = 0; k < files.bin.size(); ++k) {
            const auto value = static_cast<std::uint8_t>(files.bin[k]);
            const int source = static_cast<int>(k) % colourCount;
            // ASSERT stops the test before a wrong value is used as an offset into the palette,
            // where substr would throw if the offset lay past the end.
            ASSERT_EQ(value, source + 1);
            const Color& c = colors[static_cast<std::size_t>(source)];
            const int word = ((c.red >> 3) << 11) | ((c.green >> 2) << 5) | (c.blue >> 3);
            // The written value addresses the palette directly, low byte first. Index 3 at any
            // depth that has it is colour (32, 12, 231), packed as 0x207C, so bytes 8 and 9 must
            // be 7C 20.
            EXPECT_EQ(pal.substr(2u * value, 2), Bytes({word & 0xFF, word >> 8}))
                << "value " << int(value);
        }
        // The text form declares the same count.
        const std::string text = TileText(image, ImageKind::Sprite);
        EXPECT_NE(text.find("pic_pal[" + std::to_string(colourCount + 1) + "] = {\n0x0000,"),
                  std::string::npos);
    }
}

TEST(TileBinary, Picture256x192IsOneBytePerPixel) {
    const auto image = test::PictureIndexed(
        256, 192, 8, [](int x, int y) { return static_cast<std::uint8_t>(x + y); });
    BinaryFiles files;
    WriteTileBinary(image, ImageKind::Background, files);
    EXPECT_EQ(files.bin.size(), 49152u);
    EXPECT_EQ(files.target.FileNames(),
              (std::vector<std::string>{"pic.bin", "pic.pal", "pic.map"}));
    EXPECT_EQ(files.target.Contents("pic.pal").size(), 512u);
    const std::string& map = files.target.Contents("pic.map");
    // 256 x 192 is 32 x 24 = 768 tiles, and a map entry takes two bytes.
    ASSERT_EQ(map.size(), 1536u);
    EXPECT_EQ(map.substr(0, 6), Bytes({0, 0, 1, 0, 2, 0}));
    // The last entry is tile 767, 0x02FF, stored low byte first.
    EXPECT_EQ(map.substr(1534), Bytes({0xFF, 0x02}));
}

TEST(TileBinary, SpritePaletteStartsWithTheTransparentWordAndDropsTheLastEntry) {
    std::vector<Color> colors(256, Color{0, 0, 255});
    colors[0] = {255, 0, 0};
    colors[254] = {0, 255, 0};
    colors[255] = {255, 255, 255};
    const auto image = test::PictureIndexed(
        8, 8, 8, [](int, int) { return std::uint8_t{0}; }, colors);
    BinaryFiles files;
    WriteTileBinary(image, ImageKind::Sprite, files);
    EXPECT_EQ(files.target.FileNames(), (std::vector<std::string>{"pic.bin", "pic.pal"}));
    const std::string& pal = files.target.Contents("pic.pal");
    // The size stays at 256 words, since a byte can address no more: the transparent word takes
    // slot 0, and entries 0 to 254 fill slots 1 to 255.
    ASSERT_EQ(pal.size(), 512u);
    EXPECT_EQ(pal.substr(0, 4), Bytes({0x00, 0x00, 0x00, 0xF8}));
    EXPECT_EQ(pal.substr(510), Bytes({0xE0, 0x07}));  // entry 254; 255 is dropped
}

TEST(PaletteText, FourBitBackgroundHasTwoLinesOfEight) {
    const std::vector<Color> colors = {
        {255, 0, 0},        {0, 255, 0},        {0, 0, 255},  {255, 255, 255},
        {0, 0, 0},          {0x12, 0x34, 0x56}, {8, 4, 8},    {7, 3, 7},
        {0x80, 0, 0},       {0, 0x80, 0},       {0, 0, 0x80}, {0x80, 0x80, 0x80},
        {0xF8, 0xFC, 0xF8}, {0x10, 0x20, 0x30}, {7, 3, 7},    {0x0F, 0x0F, 0x0F}};
    const auto image = test::PictureIndexed(
        8, 8, 4, [](int, int) { return std::uint8_t{0}; }, colors);
    const std::string text = TileText(image, ImageKind::Background);
    // Words print without leading zeros, and channel bits too low for the 5-6-5 word vanish: (8,
    // 4, 8) gives 0x821, while (7, 3, 7) gives 0x0.
    const std::string palette =
        "\nextern const u16 pic_pal[16] = {\n"
        "0xF800,0x7E0,0x1F,0xFFFF,0x0,0x11AA,0x821,0x0,\n"
        "0x8000,0x400,0x10,0x8410,0xFFFF,0x1106,0x0,0x861,\n"
        "};\n";
    // Joining the end of the tiles, the palette and the map into one search string also pins their
    // order and the single blank line between arrays.
    EXPECT_NE(text.find("};\n" + palette + "\nextern const u16 pic_map[1] = {\n0x0,\n};"),
              std::string::npos)
        << text;
}

TEST(PaletteText, EightBitSpriteCountsOnlySourceEntries) {
    std::vector<Color> colors(256, Color{255, 255, 255});
    const auto image = test::PictureIndexed(
        8, 8, 8, [](int, int) { return std::uint8_t{0}; }, colors);
    const std::string text = TileText(image, ImageKind::Sprite);
    const std::string opener = "\nextern const u16 pic_pal[256] = {\n";
    const auto start = text.find(opener);
    ASSERT_NE(start, std::string::npos);
    const std::vector<std::string> lines = Lines(text.substr(start + opener.size()));
    ASSERT_EQ(lines.size(), 32u);
    // The transparent word does not count towards the eight entries of a line, so the first line
    // holds nine values. It is also padded to four digits, unlike a zero from a source entry.
    EXPECT_EQ(lines[0], "0x0000,0xFFFF,0xFFFF,0xFFFF,0xFFFF,0xFFFF,0xFFFF,0xFFFF,0xFFFF,");
    for (std::size_t i = 1; i < 31; ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 8);
    // The 255 remaining entries are 31 lines of eight and seven over. A line breaks only after its
    // eighth entry, so the brace follows the last comma directly.
    EXPECT_EQ(lines[31], "0xFFFF,0xFFFF,0xFFFF,0xFFFF,0xFFFF,0xFFFF,0xFFFF,};");
    EXPECT_EQ(text.substr(text.size() - 3), "};\n");
    EXPECT_EQ(text.find("_map"), std::string::npos);
}

TEST(PaletteText, EightBitBackgroundHas32LinesAndClosesOnItsOwnLine) {
    const auto image = test::PictureIndexed(8, 8, 8, [](int, int) { return std::uint8_t{0}; });
    const std::string text = TileText(image, ImageKind::Background);
    const std::string opener = "\nextern const u16 pic_pal[256] = {\n";
    const auto start = text.find(opener);
    ASSERT_NE(start, std::string::npos);
    // The match starts at the blank line before the map, so the cut text ends right after the
    // palette's closing line and yields no stray empty line.
    const auto end = text.find("\nextern const u16 pic_map", start);
    const std::vector<std::string> lines =
        Lines(text.substr(start + opener.size(), end - start - opener.size()));
    ASSERT_EQ(lines.size(), 33u);
    for (std::size_t i = 0; i < 32; ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 8);
    EXPECT_EQ(lines[32], "};");
}

TEST(MapText, Background256x192Has69FullLinesAndOneOfNine) {
    const auto image = test::PictureIndexed(256, 192, 8, [](int, int) { return std::uint8_t{0}; });
    const std::string text = TileText(image, ImageKind::Background);
    const std::string opener = "\nextern const u16 pic_map[768] = {\n";
    const auto start = text.find(opener);
    ASSERT_NE(start, std::string::npos);
    const std::string map = text.substr(start + opener.size());
    const std::vector<std::string> lines = Lines(map);
    ASSERT_EQ(lines.size(), 71u);
    EXPECT_EQ(lines[0], "0x0,0x1,0x2,0x3,0x4,0x5,0x6,0x7,0x8,0x9,0xA,");
    for (std::size_t i = 0; i < 69; ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), ','), 11);
    EXPECT_EQ(lines[69], "0x2F7,0x2F8,0x2F9,0x2FA,0x2FB,0x2FC,0x2FD,0x2FE,0x2FF,");
    EXPECT_EQ(lines[70], "};");
    // Lines would give the same result with or without a final newline, so the raw end of the text
    // is checked to show that the map closes without one.
    EXPECT_EQ(map.substr(map.size() - 3), "\n};");
}

TEST(MapText, ElevenTilesLeaveAnEmptyLineBeforeTheClose) {
    // 88 / 8 = 11 tiles fill one map line exactly. The break after the eleventh entry and the one
    // before the brace then meet, which leaves the empty line.
    const auto image = test::PictureIndexed(88, 8, 8, [](int, int) { return std::uint8_t{0}; });
    const std::string text = TileText(image, ImageKind::Background);
    const std::string map =
        "\nextern const u16 pic_map[11] = {\n0x0,0x1,0x2,0x3,0x4,0x5,0x6,0x7,0x8,0x9,0xA,\n\n};";
    // Guards the subtraction below, which is unsigned and would wrap if the text were shorter than
    // the expected map.
    ASSERT_GE(text.size(), map.size());
    EXPECT_EQ(text.substr(text.size() - map.size()), map);
}

// The export checks the picture once, before any value is read.
TEST(TileWriter, RefusesWhatItCannotWalk) {
    auto notWhole = test::PictureIndexed(12, 8, 8, [](int, int) { return std::uint8_t{0}; });
    auto noPalette = test::PictureIndexed(8, 8, 8, [](int, int) { return std::uint8_t{0}; });
    noPalette.palette.reset();
    auto shortPixels = test::PictureIndexed(8, 16, 8, [](int, int) { return std::uint8_t{0}; });
    // An 8 x 16 picture at 8 bits needs at least 128 bytes; 64 covers only the first tile, though
    // width, height and palette are in order.
    shortPixels.pixels->resize(64);
    for (SourceImage* image : {&notWhole, &noPalette, &shortPixels}) {
        MemoryTarget target;
        const ExportResult result =
            RunExport(*image, "pic", Kind(ImageKind::Background, OutputKind::Binary), target);
        EXPECT_FALSE(result.written);
        // The message must be the text ConversionRefusal gives for the same picture, and the
        // target must stay empty, so a refused export leaves no partial set of files.
        EXPECT_EQ(result.message, ConversionRefusal(*image)->what());
        EXPECT_TRUE(target.FileNames().empty());
    }
}

}  // namespace
}  // namespace kestrin
