// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/files/export_target.h"
#include "core/formats/c_identifier.h"
#include "core/plan/export_command.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Color;

// The full text of the two files from one export, kept as strings so the tests can compare them
// character by character.
struct Pair {
    std::string source;
    std::string header;
};

Pair WritePair(const SourceImage& image, ImageKind kind, bool trueColor,
               CStyle style = CStyle::Classic) {
    ExportSettings settings;
    settings.imageKind = kind;
    settings.trueColor = trueColor;
    settings.output.cStyle = style;
    MemoryTarget target;
    WriteFiles(PlanExport(image, settings), target);
    // Checks that the export leaves exactly these two files, named after the picture unchanged. It
    // has to be EXPECT: a fatal ASSERT needs a function returning void, and this one returns the
    // pair.
    EXPECT_EQ(target.FileNames(), (std::vector<std::string>{image.name + ".c", image.name + ".h"}));
    return {target.Contents(image.name + ".c"), target.Contents(image.name + ".h")};
}

// An 8 x 8 one-bit checkerboard sprite: indices 0 and 1 are written as 1 and 2.
SourceImage CheckerSprite() {
    // The index is 0 where x + y is even, so row 0 begins 0,1 and row 1 begins 1,0. With both
    // sides 8 the picture is a single tile.
    return test::PictureIndexed(
        8, 8, 1, [](int x, int y) { return static_cast<std::uint8_t>((x + y) % 2); },
        {{0, 0, 0}, {255, 255, 255}}, "spr");
}

// 16 x 8, two bits: index (x + y) % 4, palette red, green, blue, white.
SourceImage StripedBackground() {
    // Two tiles side by side. As 8 is a multiple of 4, (x + 8 + y) % 4 equals (x + y) % 4, so both
    // tiles have the same rows and the tests can use one expected string twice.
    return test::PictureIndexed(
        16, 8, 2, [](int x, int y) { return static_cast<std::uint8_t>((x + y) % 4); },
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}, "bg");
}

// Expected sprite rows, already raised by one: index 0 at the top left is written as 0x1.
const std::string kCheckerRows[2] = {"0x1,0x2,0x1,0x2,0x1,0x2,0x1,0x2,\n",
                                     "0x2,0x1,0x2,0x1,0x2,0x1,0x2,0x1,\n"};
// Expected background rows, with the indices as they are: row 1 starts at (0 + 1) % 4 = 1, hence
// 0x1.
const std::string kStripeRows[4] = {
    "0x0,0x1,0x2,0x3,0x0,0x1,0x2,0x3,\n", "0x1,0x2,0x3,0x0,0x1,0x2,0x3,0x0,\n",
    "0x2,0x3,0x0,0x1,0x2,0x3,0x0,0x1,\n", "0x3,0x0,0x1,0x2,0x3,0x0,0x1,0x2,\n"};

// Builds the eight lines of one tile by cycling through the first rows. The pointer carries no
// length, so period must not exceed the size of the array passed: 2 for the checkerboard, 4 for
// the stripes.
std::string Repeat(const std::string* rows, int period) {
    std::string tile;
    for (int r = 0; r < 8; ++r) tile += rows[r % period];
    return tile;
}

TEST(CSourcePair, IndexedSprite) {
    const Pair pair = WritePair(CheckerSprite(), ImageKind::Sprite, false);
    // A sprite palette has one entry more than the picture. Entry 0 is an extra 0x0000, black
    // follows at 1 and white at 2, which is why the data indices are one higher than in the
    // picture.
    EXPECT_EQ(pair.source,
              "#include \"spr.h\"\n"
              "#define spr_WIDTH 8\n"
              "#define spr_HEIGHT 8\n"
              "\n"
              "const u8 spr_data[64] = {\n"
              "//Tile number 0\n" +
                  Repeat(kCheckerRows, 2) +
                  "\n"
                  "};\n"
                  "\n"
                  "extern const u16 spr_pal[3] = {\n"
                  "0x0000,0x0,0xFFFF,};\n");
    // The header defines u16 but not u8, so the unit that includes it must define u8 first. A
    // sprite gets no map declaration.
    EXPECT_EQ(pair.header,
              "#define spr_WIDTH 8\n"
              "#define spr_HEIGHT 8\n"
              "\n"
              "typedef unsigned short u16;\n"
              "extern const u8 spr_data[64];\n"
              "extern const u16 spr_pal[3];\n");
}

TEST(CSourcePair, IndexedBackground) {
    const Pair pair = WritePair(StripedBackground(), ImageKind::Background, false);
    const std::string tile = Repeat(kStripeRows, 4);
    // Background indices aren't shifted, so the palette keeps its four entries. Red (255, 0, 0)
    // becomes 31 << 11 = 0xF800, green 63 << 5 = 0x7E0 and blue 31 = 0x1F. The two equal tiles are
    // both written, and the map simply counts them: 0, 1. Unlike the sprite source, this text ends
    // without a newline.
    EXPECT_EQ(pair.source,
              "#include \"bg.h\"\n"
              "#define bg_WIDTH 16\n"
              "#define bg_HEIGHT 8\n"
              "\n"
              "const u8 bg_data[128] = {\n"
              "//Tile number 0\n" +
                  tile +
                  "\n"
                  "//Tile number 1\n" +
                  tile +
                  "\n"
                  "};\n"
                  "\n"
                  "extern const u16 bg_pal[4] = {\n"
                  "0xF800,0x7E0,0x1F,0xFFFF,};\n"
                  "\n"
                  "extern const u16 bg_map[2] = {\n"
                  "0x0,0x1,\n"
                  "};");
    // The map has one entry for each 8 x 8 tile: (16 / 8) * (8 / 8) = 2.
    EXPECT_EQ(pair.header,
              "#define bg_WIDTH 16\n"
              "#define bg_HEIGHT 8\n"
              "\n"
              "typedef unsigned short u16;\n"
              "extern const u8 bg_data[128];\n"
              "extern const u16 bg_pal[4];\n"
              "\n"
              "extern const u16 bg_map[2];\n");
}

// For a picture with a palette the true colour setting must have no effect. The two exports are
// compared with each other, so this test stays valid if the format itself changes.
TEST(CSourcePair, TrueColorDoesNotChangeAnIndexedPair) {
    for (const ImageKind kind : {ImageKind::Sprite, ImageKind::Background}) {
        const Pair plain = WritePair(StripedBackground(), kind, false);
        const Pair ticked = WritePair(StripedBackground(), kind, true);
        EXPECT_EQ(plain.source, ticked.source);
        EXPECT_EQ(plain.header, ticked.header);
    }
}

TEST(CSourcePair, Rgb565Sprite) {
    const Pair pair = WritePair(test::WorkedExample("ex"), ImageKind::Sprite, false);
    // Direct colour is written by picture line, not by tile, with one u16 per pixel: 3 * 2 = 6.
    // The last pixel, 0x123456, shows the truncation to 5, 6 and 5 bits: 0x12 >> 3 = 2, 0x34 >> 2
    // = 13 and 0x56 >> 3 = 10 combine to 0x1000 + 0x1A0 + 0xA = 0x11AA.
    EXPECT_EQ(pair.source,
              "#include \"ex.h\"\n"
              "#define ex_WIDTH 3\n"
              "#define ex_HEIGHT 2\n"
              "\n"
              "const u16 ex_data[6] = {\n"
              "//line number 0\n"
              "0xF800,0x7E0,0x1F,\n"
              "//line number 1\n"
              "0xFFFF,0x0,0x11AA,\n"
              "};");
    EXPECT_EQ(pair.header,
              "#define ex_WIDTH 3\n"
              "#define ex_HEIGHT 2\n"
              "\n"
              "typedef unsigned short u16;\n"
              "extern const u16 ex_data[6];\n");
}

// A size that isn't a multiple of 8 shows how the map length is rounded. The data covers all 20 *
// 9 = 180 pixels, while the map counts whole tiles only: (20 / 8) * (9 / 8) = 2 * 1 = 2.
TEST(CSourcePair, DirectColourBackgroundDeclaresAMapItNeverDefines) {
    const auto image = test::Picture24(
        20, 9,
        [](int, int) {
            return Color{0, 0, 0};
        },
        "wide");
    const Pair pair = WritePair(image, ImageKind::Background, false);
    EXPECT_EQ(pair.header,
              "#define wide_WIDTH 20\n"
              "#define wide_HEIGHT 9\n"
              "\n"
              "typedef unsigned short u16;\n"
              "extern const u16 wide_data[180];\n"
              "\n"
              "extern const u16 wide_map[2];\n");
    // Searching for the bare suffix rules out a map under any name, as well as a mere mention of
    // one.
    EXPECT_EQ(pair.source.find("_map"), std::string::npos);
    // Pins the missing newline after the closing brace. The subtraction needs a source of at least
    // three characters; on a shorter one it would wrap and substr would throw.
    EXPECT_EQ(pair.source.substr(pair.source.size() - 3), "\n};");
}

TEST(CSourcePair, ThirtyTwoBitOpensItsArrayInTheHeader) {
    for (const ImageKind kind : {ImageKind::Sprite, ImageKind::Background}) {
        const Pair pair = WritePair(test::WorkedExample("ex"), kind, true);
        // With the values in the header, the source is left with the include line, the two size
        // macros and blank lines.
        EXPECT_EQ(pair.source,
                  "#include \"ex.h\"\n"
                  "#define ex_WIDTH 3\n"
                  "#define ex_HEIGHT 2\n"
                  "\n"
                  "\n");
        // Each pixel is one u32 of the form 0xRRGGBB, with no bits dropped, so 0x123456 stays as
        // it is. The repeated u16 typedef names the same type both times, which C11 and C++
        // accept.
        const std::string header =
            "#define ex_WIDTH 3\n"
            "#define ex_HEIGHT 2\n"
            "\n"
            "typedef unsigned short u16;\n"
            "typedef unsigned int        u32;\n"
            "typedef unsigned short      u16;\n"
            "extern const u32 ex_data[6] = {\n"
            "//line number 0\n"
            "0xFF0000,0xFF00,0xFF,\n"
            "//line number 1\n"
            "0xFFFFFF,0x0,0x123456,\n"
            "};";
        // The sprite header stops right after the brace, so the added text starts with the newline
        // that ends that line. At 3 x 2 no whole tile fits, and the map length is 3 / 8 * (2 / 8)
        // = 0.
        EXPECT_EQ(pair.header,
                  kind == ImageKind::Sprite ? header : header + "\nextern const u16 ex_map[0];\n");
    }
}

// The name has spaces and a leading digit, so any clean-up in the classic style would show. This
// compares text only and doesn't ask whether the result compiles.
TEST(CSourcePair, NamesAreUsedUnchanged) {
    const Pair pair =
        WritePair(test::PictureIndexed(
                      320, 200, 8, [](int, int) { return std::uint8_t{1}; }, {}, "2 my pic"),
                  ImageKind::Background, false);
    EXPECT_TRUE(pair.source.starts_with(
        "#include \"2 my pic.h\"\n#define 2 my pic_WIDTH 320\n#define 2 my pic_HEIGHT 200\n\n"));
    // 320 * 200 = 64000 indices; the map checked below has 40 * 25 = 1000 tiles.
    EXPECT_NE(pair.source.find("const u8 2 my pic_data[64000] = {\n"), std::string::npos);
    EXPECT_NE(pair.header.find("\nextern const u16 2 my pic_map[1000];\n"), std::string::npos);
}

// The block that chooses an alignment keyword: C++11 first, then C11, then the GNU attribute, else
// nothing. The outer #ifndef lets two generated sources share one unit and lets a project supply
// its own definition. The text begins with a newline because it directly follows the #include
// line.
constexpr const char* kAlignment =
    "\n#ifndef KESTRIN_ALIGN4\n"
    "#if defined(__cplusplus) && __cplusplus >= 201103L\n"
    "#define KESTRIN_ALIGN4 alignas(4)\n"
    "#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L\n"
    "#define KESTRIN_ALIGN4 _Alignas(4)\n"
    "#elif defined(__GNUC__) || defined(__clang__)\n"
    "#define KESTRIN_ALIGN4 __attribute__((aligned(4)))\n"
    "#else\n"
    "#define KESTRIN_ALIGN4\n"
    "#endif\n"
    "#endif\n";

// Closes the extern "C" block and then the include guard, the reverse of the order in which the
// header opens them.
constexpr const char* kHeaderEnd = "\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n";

// Uses the same picture as the classic background test, so the tile, palette and map lines can be
// compared between the styles. What differs around them is the types, the comment form, the
// alignment macro and the final newline.
TEST(ModernCSourcePair, IndexedBackgroundKeepsTheValuesAndTheirLines) {
    const SourceImage image = StripedBackground();
    const Pair pair = WritePair(image, ImageKind::Background, false, CStyle::Modern);
    const std::string tile = Repeat(kStripeRows, 4);
    // The std::string is needed because a literal and kAlignment are both character pointers,
    // which can't be added. The definitions carry no extern; in C++ a const array still gets
    // external linkage here, because the included header has declared it extern.
    EXPECT_EQ(pair.source, std::string("#include \"bg.h\"\n") + kAlignment +
                               "\n"
                               "KESTRIN_ALIGN4 const uint8_t bg_data[128] = {\n"
                               "/*Tile number 0*/\n" +
                               tile +
                               "\n"
                               "/*Tile number 1*/\n" +
                               tile +
                               "\n"
                               "};\n"
                               "\n"
                               "KESTRIN_ALIGN4 const uint16_t bg_pal[4] = {\n"
                               "0xF800,0x7E0,0x1F,0xFFFF,};\n"
                               "\n"
                               "KESTRIN_ALIGN4 const uint16_t bg_map[2] = {\n"
                               "0x0,0x1,\n"
                               "};\n");
    // The _SIZE macros count bytes, not elements: 128 * 1 for the data, 4 * 2 = 8 for the palette
    // and 2 * 2 = 4 for the map.
    EXPECT_EQ(pair.header, std::string("#ifndef KESTRIN_bg_H\n"
                                       "#define KESTRIN_bg_H\n"
                                       "\n"
                                       "#include <stdint.h>\n"
                                       "\n"
                                       "#define bg_WIDTH 16\n"
                                       "#define bg_HEIGHT 8\n"
                                       "#define bg_DATA_SIZE 128\n"
                                       "#define bg_PAL_SIZE 8\n"
                                       "#define bg_MAP_SIZE 4\n"
                                       "\n"
                                       "#ifdef __cplusplus\n"
                                       "extern \"C\" {\n"
                                       "#endif\n"
                                       "\n"
                                       "extern const uint8_t bg_data[128];\n"
                                       "extern const uint16_t bg_pal[4];\n"
                                       "extern const uint16_t bg_map[2];\n") +
                               kHeaderEnd);
}

// Covers both points where the modern style departs from the classic one for 32-bit pictures: the
// array is defined in the source, and a background without tiles gets no map in the header.
TEST(ModernCSourcePair, TrueColourIsDefinedInTheSourceAndDeclaresNoMap) {
    const Pair pair =
        WritePair(test::WorkedExample("ex"), ImageKind::Background, true, CStyle::Modern);
    EXPECT_EQ(pair.source, std::string("#include \"ex.h\"\n") + kAlignment +
                               "\n"
                               "KESTRIN_ALIGN4 const uint32_t ex_data[6] = {\n"
                               "/*line number 0*/\n"
                               "0xFF0000,0xFF00,0xFF,\n"
                               "/*line number 1*/\n"
                               "0xFFFFFF,0x0,0x123456,\n"
                               "};\n");
    // Six pixels of four bytes give a data size of 24. There are no size macros for a palette or
    // map, as neither array exists.
    EXPECT_EQ(pair.header, std::string("#ifndef KESTRIN_ex_H\n"
                                       "#define KESTRIN_ex_H\n"
                                       "\n"
                                       "#include <stdint.h>\n"
                                       "\n"
                                       "#define ex_WIDTH 3\n"
                                       "#define ex_HEIGHT 2\n"
                                       "#define ex_DATA_SIZE 24\n"
                                       "\n"
                                       "#ifdef __cplusplus\n"
                                       "extern \"C\" {\n"
                                       "#endif\n"
                                       "\n"
                                       "extern const uint32_t ex_data[6];\n") +
                               kHeaderEnd);
}

// The #include line must match the file on disk and so keeps the space and the dash. Identifiers
// turn both into '_' and get "img_" in front, because they can't start with a digit.
TEST(ModernCSourcePair, IdentifiersComeFromTheNameButFilesKeepIt) {
    const Pair pair =
        WritePair(test::PictureIndexed(
                      8, 8, 8, [](int, int) { return std::uint8_t{1}; }, {}, "2 my-pic"),
                  ImageKind::Sprite, false, CStyle::Modern);
    EXPECT_TRUE(pair.source.starts_with("#include \"2 my-pic.h\"\n"));
    // The search starts at "const", so the alignment macro before it isn't covered by this test.
    EXPECT_NE(pair.source.find("const uint8_t img_2_my_pic_data[64] = {\n"), std::string::npos);
    EXPECT_TRUE(pair.header.starts_with("#ifndef KESTRIN_img_2_my_pic_H\n"));
    EXPECT_NE(pair.header.find("#define img_2_my_pic_WIDTH 8\n"), std::string::npos);
}

struct NameCase {
    // Shown through SCOPED_TRACE when a row fails, so it should tell the rows apart.
    const char* reason;
    std::string name;
    // The stem of the modern pair's identifiers.
    const char* identifier;
    // Whether the classic pair, which uses the name as it stands, compiles.
    bool classicIdentifier;
    // What keeps the modern pair's #include line from compiling, if anything.
    const char* includeBreaker;
};

// Follows one table through three functions: the identifier made from the name, whether the raw
// name is already an identifier, and what in it would break an #include line.
TEST(CIdentifier, MadeFromAnyNameAndNeverReserved) {
    // Runs of replaced characters shrink to one '_', and one at either end is dropped: "a__b"
    // gives "a_b". A stem that lost a leading '_' gets "img_", so "-ball" becomes "img_ball"; if
    // nothing is left, "img" stands alone. Keywords stay, since "int_data" is a valid name. Stems
    // such as UINT16 are prefixed because UINT16_WIDTH would clash with a standard macro. The
    // "?\?" escapes keep this file's own compiler from reading trigraphs.
    const NameCase cases[] = {
        {"a plain name", "ball", "ball", true, ""},
        {"upper case and digits", "Ball_2", "Ball_2", true, ""},
        {"a space", "my ball", "my_ball", false, ""},
        {"a dash and a dot", "my-ball.v2", "my_ball_v2", false, ""},
        {"a dot", "x.y", "x_y", false, ""},
        {"a leading digit", "2field", "img_2field", false, ""},
        {"a keyword is followed by a suffix", "true", "true", false, ""},
        {"another keyword", "int", "int", false, ""},
        {"a keyword's prefix", "interior", "interior", true, ""},
        {"'_' and a capital", "_Bool", "img_Bool", false, ""},
        {"a leading '_'", "_x", "img_x", true, ""},
        {"a leading \"__\"", "__x", "img_x", true, ""},
        {"\"__\" inside, reserved in C++", "a__b", "a_b", true, ""},
        {"a final '_' before the suffix", "ball_", "ball", true, ""},
        {"a leading '_' from a mapped character", "-ball", "img_ball", false, ""},
        {"two spaces", "my  ball", "my_ball", false, ""},
        {"nothing left", "_", "img", true, ""},
        {"empty", "", "img", false, ""},
        {"Korean", "공", "img", false, ""},
        {"Korean inside", "a공b", "a_b", false, ""},
        {"Korean words", "공 튀기기", "img", false, ""},
        {"a tab", "a\tb", "a_b", false, "\t"},
        {"a backslash", "a\\b", "a_b", false, "\\"},
        {"other control characters", std::string("a\x01\x1F\x7F"), "a", false, "\x01"},
        {"DEL", std::string("ab\x7F"), "ab", false, "\x7F"},
        {"an apostrophe", "mario's", "mario_s", false, "'"},
        {"a lone question mark pair", "what??", "what", false, ""},
        {"a double quote", "a\"b", "a_b", false, "\""},
        {"a line feed", "a\nb", "a_b", false, "\n"},
        {"a carriage return", "a\rb", "a_b", false, "\r"},
        {"a trigraph", "why?\?!", "why", false, "?\?!"},
        {"the first breaker", "x?\?=\"y", "x_y", false, "?\?="},
        {"<stdint.h>'s UINT16_WIDTH", "UINT16", "img_UINT16", true, ""},
        {"<stdint.h> keeps INT..._WIDTH", "INTRO", "img_INTRO", true, ""},
        {"<stdint.h>'s SIZE_WIDTH", "SIZE", "img_SIZE", true, ""},
        {"<limits.h>'s CHAR_WIDTH", "CHAR", "img_CHAR", true, ""},
        {"only the whole stem", "CHARS", "CHARS", true, ""},
        {"lower case is not theirs", "uint16", "uint16", true, ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(CIdentifierFor(c.name), c.identifier);
        // Tests the raw name, so it can differ from the line above: "_" is a valid identifier yet
        // gives "img", while "int" stays the stem but fails here as a keyword.
        EXPECT_EQ(IsCIdentifier(c.name), c.classicIdentifier);
        // Also takes the raw name, since the file names keep it. The first breaker wins: x?\?="y
        // reports the trigraph, not the quote. Spaces and Korean text report nothing.
        EXPECT_EQ(IncludeBreaker(c.name), c.includeBreaker);
    }
}

}  // namespace
}  // namespace kestrin
