// SPDX-License-Identifier: MIT
// One tile set and one palette for several pictures: the set's files read
// back, palettes merged by hand, and the refusals that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "core/files/export_target.h"
#include "core/plan/shared_export.h"
#include "core/tiles/shared_palette.h"
#include "exported_files.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Bytes;
using test::Color;

// A picture of tiles each filled with one index, `fill[k]` for tile k.
SourceImage FilledTiles(const std::string& name, std::vector<int> fill, std::uint16_t bits = 8,
                        const std::vector<Color>& colors = {}) {
    // The picture is one row of tiles, fill.size() * 8 pixels wide and 8 high, and x / 8 picks the
    // entry. With {1, 2, 1} it is 24 pixels wide and columns 8 to 15 hold 2. The lambda captures
    // fill by value, so it doesn't depend on the parameter's lifetime.
    return test::PictureIndexed(
        static_cast<std::int32_t>(fill.size()) * 8, 8, bits,
        [fill](int x, int) {
            return static_cast<std::uint8_t>(fill[static_cast<std::size_t>(x / 8)]);
        },
        colors, name);
}

// The result and the files of one run, kept together so that a test can check the outcome first
// and then read the files back. RunShared fills the target in place on the heap and hands over
// ownership, so the target itself is not moved.
struct SharedRun {
    ExportResult result;
    MemoryTarget target;
    std::string File(const std::string& name) const { return test::ContentsOrEmpty(target, name); }
};

std::unique_ptr<SharedRun> RunShared(std::vector<SourceImage> images, ExportSettings settings,
                                     OutputKind kind = OutputKind::Binary) {
    // The kind argument overrides whatever outputKind the caller's settings hold, so a test can
    // pass the same settings for binary files and for C source.
    settings.outputKind = kind;
    auto run = std::make_unique<SharedRun>();
    // The set's own files take the base name "set", while maps and previews are named after the
    // pictures. The images are this function's own copies.
    run->result = RunSharedExport(images, "set", settings, run->target);
    return run;
}

unsigned Word16(const std::string& bytes, std::size_t index) {
    // The index counts 16-bit words, not bytes, and the low byte comes first: E0 03 reads as
    // 0x03E0. The casts to uint8_t keep a char of 0x80 or more from being sign-extended into the
    // upper bits, and at() throws if the file is too short.
    return static_cast<std::uint8_t>(bytes.at(2 * index)) |
           static_cast<unsigned>(static_cast<std::uint8_t>(bytes.at(2 * index + 1))) << 8;
}

// Tile k of an 8-bit set, as its single fill value.
int Fill(const std::string& bin, std::size_t tile) {
    // An 8-bit tile is 64 bytes, so tile 2 starts at byte 128. A tile cut short by the end of the
    // file has fewer than 64 matching bytes and fails the check below; a start beyond the end
    // makes substr throw.
    const std::string bytes = bin.substr(tile * 64, 64);
    // A mixed tile is reported here but the function still returns its first byte, so the caller's
    // comparison runs as well.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), bytes[0]), 64) << "tile " << tile;
    return static_cast<std::uint8_t>(bytes[0]);
}

TEST(SharedSet, TilesOnceAcrossThePicturesAndAMapForEach) {
    ExportSettings settings;
    // Worked through: a's fills 1 2 1 store tiles 0 and 1 and map to 0 1 0. b's 2 is found again
    // as tile 1 and its 3 becomes tile 2, so b maps to 1 2.
    settings.tiles.dedup = TileDedup::Exact;
    const auto run = RunShared({FilledTiles("a", {1, 2, 1}), FilledTiles("b", {2, 3})}, settings);
    ASSERT_TRUE(run->result.written) << run->result.message;
    EXPECT_EQ(run->target.FileNames(),
              (std::vector<std::string>{"set.bin", "set.pal", "a.map", "b.map"}));
    // The message lists the names in a different order from FileNames(): here the maps come before
    // the set's files. Both orders are pinned.
    EXPECT_EQ(run->result.message, "a.map\nb.map\nset.bin\nset.pal\n변환이 완료 되었습니다");
    const std::string bin = run->File("set.bin");
    ASSERT_EQ(bin.size(), 3u * 64);
    EXPECT_EQ(Fill(bin, 0), 1);
    EXPECT_EQ(Fill(bin, 1), 2);
    EXPECT_EQ(Fill(bin, 2), 3);
    // A map entry is two bytes, low byte first, so these six bytes are the entries 0, 1, 0.
    EXPECT_EQ(run->File("a.map"), Bytes({0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(run->File("b.map"), Bytes({1, 0, 2, 0}));
    EXPECT_TRUE(run->target.Committed());

    // Without de-duplication the second picture's tiles follow the first's.
    const auto plain = RunShared({FilledTiles("a", {1, 2, 1}), FilledTiles("b", {2, 3})}, {});
    ASSERT_TRUE(plain->result.written);
    // 3 + 2 tiles are stored, repeats included, so b's numbering starts at 3.
    EXPECT_EQ(plain->File("set.bin").size(), 5u * 64);
    EXPECT_EQ(plain->File("b.map"), Bytes({3, 0, 4, 0}));
}

TEST(SharedSet, OnePaletteStaysAsTheFirstPicturesOwn) {
    // Neither picture is given colours, so both get the same palette from the helper and there is
    // nothing to merge. The set's palette must then equal, byte for byte, the one a gets when
    // exported alone.
    const auto run = RunShared({FilledTiles("a", {1}), FilledTiles("b", {5})}, {});
    ASSERT_TRUE(run->result.written);
    SourceImage alone = FilledTiles("a", {1});
    MemoryTarget target;
    ExportSettings settings;
    // RunExport is called directly here, without RunShared to choose the kind, and a.pal is read
    // from the binary output.
    settings.outputKind = OutputKind::Binary;
    ASSERT_TRUE(RunExport(alone, "a", settings, target).written);
    EXPECT_EQ(run->File("set.pal"), target.Contents("a.pal"));
    // Tile 1 is b's single tile. It still holds 5, which shows that b's indices were not
    // renumbered.
    EXPECT_EQ(Fill(run->File("set.bin"), 1), 5);
}

// a: red, green at 1 bit; b: green, blue. The union is red 0, green 1 and
// blue in the first index a leaves free, 2; b's indices become 1 and 2.
TEST(SharedSet, PalettesThatDifferAreMergedKeepingTheFirstsOrder) {
    const Color red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    std::vector<SourceImage> images = {FilledTiles("a", {0, 1}, 1, {red, green}),
                                       FilledTiles("b", {1, 0, 1}, 1, {green, blue})};
    ExportSettings settings;
    // In BGR555 red is 0x001F, green 0x03E0 and blue 0x7C00, which gives the bytes 1F 00, E0 03
    // and 00 7C expected below.
    settings.color.format = ColorFormat::Bgr555;
    settings.tiles.dedup = TileDedup::Exact;
    const auto run = RunShared(images, settings);
    ASSERT_TRUE(run->result.written) << run->result.message;
    const std::string pal = run->File("set.pal");
    // The pictures have 1 bit per pixel, yet the palette is written at the full 256 words of the
    // 8-bit tiles. The fourth word, which no colour of the union takes, is zero.
    ASSERT_EQ(pal.size(), 2u * 256);
    EXPECT_EQ(pal.substr(0, 8), Bytes({0x1F, 0x00, 0xE0, 0x03, 0x00, 0x7C, 0, 0}));
    const std::string bin = run->File("set.bin");
    ASSERT_EQ(bin.size(), 3u * 64);
    EXPECT_EQ(Fill(bin, 0), 0);
    EXPECT_EQ(Fill(bin, 1), 1);
    EXPECT_EQ(Fill(bin, 2), 2);
    EXPECT_EQ(run->File("a.map"), Bytes({0, 0, 1, 0}));
    // b's fills 1 0 1 mean blue, green, blue. After the merge they are 2 1 2, and the green tile
    // is the one a already stored as tile 1.
    EXPECT_EQ(run->File("b.map"), Bytes({2, 0, 1, 0, 2, 0}));
}

TEST(SharedSet, AColourTheFirstPaletteHoldsUnusedTakesThatIndex) {
    const Color red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
    // a holds blue at index 2 without using it; b's blue goes there.
    std::vector<SourceImage> images = {FilledTiles("a", {0, 1}, 2, {red, green, blue, white}),
                                       FilledTiles("b", {0}, 1, {blue, white})};
    // The merge is called directly, without an export, and rewrites the pictures in place.
    MergePalettes(images, {});
    // b came in at 1 bit per pixel, where index 2 could not be held, and leaves the merge at 8.
    ASSERT_EQ(images[1].bitsPerPixel, 8);
    EXPECT_EQ(images[1].pixels->at(0), 2);
    EXPECT_EQ(images[0].pixels->at(0), 0);
    // Pixel 8 is the first of a's second tile; the first picture's own indices stay 0 and 1.
    EXPECT_EQ(images[0].pixels->at(8), 1);
}

TEST(SharedSet, RefusesAUnionPastTheTileDepth) {
    std::vector<Color> first(16), second(16);
    for (int i = 0; i < 16; ++i) {
        // The two palettes share no colour: the first has green 0 throughout, while the second's
        // greens run from 8 to 248. Any overlap would lower the counts in the messages below.
        first[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 16), 0, 0};
        second[static_cast<std::size_t>(i)] = {0, static_cast<std::uint8_t>(i * 16 + 8), 0};
    }
    std::vector<int> all(16);
    for (int i = 0; i < 16; ++i) all[static_cast<std::size_t>(i)] = i;
    ExportSettings settings;
    settings.tiles.depth = TileDepth::Bits4;
    const auto run =
        RunShared({FilledTiles("a", all, 4, first), FilledTiles("b", {3, 4}, 4, second)}, settings);
    EXPECT_FALSE(run->result.written);
    EXPECT_EQ(run->result.message,
              "the pictures' palettes together need 18 colours, but 4-bit background tiles take "
              "at most 16");
    EXPECT_EQ(run->result.failure, ErrorKind::OptionMisfit);
    EXPECT_FALSE(run->target.Committed());

    // A sprite gives one up to its transparent word.
    settings.imageKind = ImageKind::Sprite;
    // These are the 14 indices 0 to 13. With b's two the union is 16, which would fit a
    // background's 16 entries but is one more than a sprite's 15.
    std::vector<int> fifteen(all.begin(), all.begin() + 14);
    const auto sprite = RunShared(
        {FilledTiles("a", fifteen, 4, first), FilledTiles("b", {1, 2}, 4, second)}, settings);
    EXPECT_EQ(sprite->result.message,
              "the pictures' palettes together need 16 colours, but 4-bit sprite tiles take at "
              "most 15");
}

TEST(SharedSet, ARefusalOfAnyPictureWritesNothing) {
    // The 24-bit picture goes second, after one that is acceptable, so the check that nothing is
    // committed also covers a refusal caused by a later picture. The message names the picture at
    // fault, c.
    const SourceImage direct = test::Picture24(
        8, 8,
        [](int, int) {
            return Color{1, 2, 3};
        },
        "c");
    const auto run = RunShared({FilledTiles("a", {1}), direct}, {});
    EXPECT_FALSE(run->result.written);
    EXPECT_EQ(run->result.message, "--shared is for indexed pictures; c has 24 bits per pixel");
    EXPECT_FALSE(run->target.Committed());

    ExportSettings settings;
    settings.map.layout = MapLayout::Screenblocks;
    // Here both pictures are indexed and alike; the refusal comes with the screenblock layout and
    // is reported as an option misfit.
    const auto misfit = RunShared({FilledTiles("a", {1}), FilledTiles("b", {1})}, settings);
    EXPECT_FALSE(misfit->target.Committed());
    EXPECT_EQ(misfit->result.failure, ErrorKind::OptionMisfit);
}

TEST(SharedSet, APreviewOfEachPictureIsWrittenBesideItsMap) {
    for (const ImageKind kind : {ImageKind::Background, ImageKind::Sprite}) {
        ExportSettings settings;
        settings.imageKind = kind;
        settings.output.preview = true;
        const auto run = RunShared({FilledTiles("a", {1, 2}), FilledTiles("b", {2})}, settings);
        ASSERT_TRUE(run->result.written) << run->result.message;
        const std::vector<std::string> names = run->target.FileNames();
        for (const std::string name : {"a.preview.png", "b.preview.png"}) {
            // The names are searched for rather than compared as a whole list, because the other
            // files written depend on the image kind.
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
            EXPECT_FALSE(run->File(name).empty()) << name;
        }
        EXPECT_TRUE(run->target.Committed());
    }
}

TEST(SharedSet, TheCPairHoldsEveryArrayAndEachPicturesSize) {
    ExportSettings settings;
    // b's tile 2 is already in the set, so the set holds 2 tiles, 128 bytes, and b's one map entry
    // is 1.
    settings.tiles.dedup = TileDedup::Exact;
    const auto classic =
        RunShared({FilledTiles("a", {1, 2}), FilledTiles("b", {2})}, settings, OutputKind::CSource);
    ASSERT_TRUE(classic->result.written) << classic->result.message;
    EXPECT_EQ(classic->result.message, "set.c와 set.h으로 변환이 완료 되었습니다");
    // The whole header is compared, so order, blank lines and types are fixed too. Array lengths
    // count elements: 256 palette words, 2 entries for a and 1 for b.
    EXPECT_EQ(classic->File("set.h"),
              "#define a_WIDTH 16\n#define a_HEIGHT 8\n#define b_WIDTH 8\n#define b_HEIGHT 8\n\n"
              "typedef unsigned short u16;\nextern const u8 set_data[128];\n"
              "extern const u16 set_pal[256];\n\nextern const u16 a_map[2];\n"
              "extern const u16 b_map[1];\n");
    const std::string source = classic->File("set.c");
    EXPECT_NE(source.find("extern const u16 a_map[2] = {\n0x0,0x1,\n};"), std::string::npos)
        << source;
    EXPECT_NE(source.find("extern const u16 b_map[1] = {\n0x1,\n};"), std::string::npos);

    settings.output.cStyle = CStyle::Modern;
    const auto modern =
        RunShared({FilledTiles("a", {1, 2}), FilledTiles("b", {2})}, settings, OutputKind::CSource);
    ASSERT_TRUE(modern->result.written);
    const std::string header = modern->File("set.h");
    // The modern style's size macros count bytes, not elements: 256 palette words are 512 bytes
    // and a's two map entries are 4.
    EXPECT_NE(header.find("#define a_WIDTH 16\n#define a_HEIGHT 8\n#define b_WIDTH 8\n"
                          "#define b_HEIGHT 8\n#define set_DATA_SIZE 128\n#define set_PAL_SIZE "
                          "512\n#define a_MAP_SIZE 4\n#define b_MAP_SIZE 2\n"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("extern const uint16_t b_map[1];\n"), std::string::npos);
}

// A quantised set worked by hand: a (16x8) is two tiles of reds, b (8x16) two
// of blues, 15 shades each, exact at 5 bits. With two sub-palettes the reds
// take one and the blues the other: every entry of a's map carries one bank
// in bits 12-15 and b's the other, b's tiles follow a's, and both pictures
// come back exactly from the files. They are 24-bit pictures, which no
// palette merge could have taken.
TEST(SharedSet, QuantisedPicturesShowTheirTilesThroughTheSetsSubPalettes) {
    // Widens a 5-bit level to 8 bits by repeating its top three bits at the bottom: 10 becomes 80
    // | 2 = 82 and 31 becomes 255. Shifting right by 3 gives the level back, so BGR555 loses
    // nothing of these colours.
    const auto level = [](int v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); };
    const auto red = [&](int x, int y) {
        return Color{level(10 + (x + 7 * y) % 15), level(2), level(2)};
    };
    const auto blue = [&](int x, int y) {
        return Color{level(2), level(2), level(10 + (3 * x + y) % 15)};
    };
    ExportSettings settings;
    settings.color.format = ColorFormat::Bgr555;
    settings.tiles.depth = TileDepth::Bits4;
    settings.color.quantize.enabled = true;
    // The pictures have 30 shades between them, more than one bank of 16 can hold, so an exact
    // result needs both banks.
    settings.color.quantize.palettes = 2;
    const auto run =
        RunShared({test::Picture24(16, 8, red, "a"), test::Picture24(8, 16, blue, "b")}, settings);
    ASSERT_TRUE(run->result.written) << run->result.message;
    EXPECT_EQ(run->target.FileNames(),
              (std::vector<std::string>{"set.bin", "set.pal", "a.map", "b.map"}));
    const std::string bin = run->File("set.bin");
    const std::string pal = run->File("set.pal");
    const std::string a = run->File("a.map");
    const std::string b = run->File("b.map");
    ASSERT_EQ(bin.size(), 4u * 32);
    ASSERT_EQ(pal.size(), 2u * 16 * 2);
    ASSERT_EQ(a.size(), 2u * 2);
    ASSERT_EQ(b.size(), 2u * 2);
    // Which picture gets which bank is left open; the test reads the bank from the first entry and
    // requires only that the two differ.
    const unsigned reds = Word16(a, 0) >> 12;
    const unsigned blues = Word16(b, 0) >> 12;
    EXPECT_NE(reds, blues);
    // Tile numbers in bits 0-9 and no mirrors: a's tiles are 0 and 1, b's 2 and 3.
    EXPECT_EQ(Word16(a, 0), reds << 12);
    EXPECT_EQ(Word16(a, 1), reds << 12 | 1);
    EXPECT_EQ(Word16(b, 0), blues << 12 | 2);
    EXPECT_EQ(Word16(b, 1), blues << 12 | 3);
    // A pixel as the console draws it: 4-bit tiles, the left pixel in the low
    // nibble, through the entry's bank of BGR555 words.
    const auto shown = [&](const std::string& map, std::size_t cell, int x, int y) {
        const unsigned entry = Word16(map, cell);
        // A tile takes 32 bytes and two pixels share one. Pixel (3, 1) is number 11 of its tile,
        // so it lies in byte 5, and as x is odd it is the high nibble.
        const auto byte = static_cast<std::uint8_t>(
            bin.at((entry & 0x3FFu) * 32 + static_cast<std::size_t>(y * 8 + x) / 2));
        const unsigned index = x % 2 == 0 ? byte & 15u : byte >> 4;
        // A bank is 16 words, so index 5 in bank 1 is palette word 21.
        const unsigned word = Word16(pal, (entry >> 12) * 16 + index);
        return std::array<int, 3>{level(static_cast<int>(word & 31)),
                                  level(static_cast<int>((word >> 5) & 31)),
                                  level(static_cast<int>((word >> 10) & 31))};
    };
    const auto channels = [](const Color& c) { return std::array<int, 3>{c.red, c.green, c.blue}; };
    for (std::size_t cell = 0; cell < 2; ++cell) {
        // a's two tiles lie side by side and b's one above the other, so the same offset is added
        // to x for a and to y for b.
        const int along = static_cast<int>(cell) * 8;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(shown(a, cell, x, y), channels(red(along + x, y))) << x << "," << y;
                EXPECT_EQ(shown(b, cell, x, y), channels(blue(x, along + y))) << x << "," << y;
            }
        }
    }
}

// Sprite sheets share a palette: each sheet's frames in turn, the transparent
// word first in the palette, and no map.
TEST(SharedSet, SpriteSheetsKeepTheirFramesOneSheetAfterAnother) {
    ExportSettings settings;
    settings.imageKind = ImageKind::Sprite;
    settings.tiles.frame = FrameSize{8, 16};
    // a: 16x16, tiles 1 2 / 3 4 -> frames (1 3) (2 4); b: 8x16, tiles 5 / 6.
    const auto picture = [](const std::string& name, int columns, std::vector<int> fill) {
        return test::PictureIndexed(
            columns * 8, 16, 8,
            [=](int x, int y) {
                // The fills are given row by row: in a, with two columns, pixel (0, 8) takes entry
                // 2, which is 3.
                return static_cast<std::uint8_t>(
                    fill[static_cast<std::size_t>(y / 8 * columns + x / 8)]);
            },
            {}, name);
    };
    const auto run = RunShared({picture("a", 2, {1, 2, 3, 4}), picture("b", 1, {5, 6})}, settings);
    ASSERT_TRUE(run->result.written) << run->result.message;
    EXPECT_EQ(run->target.FileNames(), (std::vector<std::string>{"set.bin", "set.pal"}));
    const std::string bin = run->File("set.bin");
    ASSERT_EQ(bin.size(), 6u * 64);
    // A sprite writes each index one higher.
    const int order[] = {2, 4, 3, 5, 6, 7};
    // The frames in turn hold 1 3, 2 4 and 5 6, and adding one to each index gives the expected
    // order.
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(Fill(bin, k), order[k]) << k;
    EXPECT_EQ(Word16(run->File("set.pal"), 0), 0u);

    const auto c = RunShared({picture("a", 2, {1, 2, 3, 4}), picture("b", 1, {5, 6})}, settings,
                             OutputKind::CSource);
    ASSERT_TRUE(c->result.written);
    // The frame count covers the whole set, two frames from a and one from b. A frame of 8x16
    // pixels is 2 tiles.
    EXPECT_NE(c->File("set.h").find("#define set_FRAME_WIDTH 8\n#define set_FRAME_HEIGHT 16\n"
                                    "#define set_FRAME_COUNT 3\n#define set_FRAME_TILES 2\n"),
              std::string::npos)
        << c->File("set.h");
}

}  // namespace
}  // namespace kestrin
