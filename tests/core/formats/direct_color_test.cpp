// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/files/output_file.h"
#include "core/picture/picture_check.h"
#include "core/picture/pixel_format.h"
#include "core/plan/export_command.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Bytes;
using test::Color;

// An empty member means that file defines no array, so the pair shows both the array's text and
// which file it went to.
struct TextOutput {
    std::string source;
    std::string header;
};

// What follows the opening of the array that a file defines, or nothing.
std::string ArrayText(const std::string& file) {
    const std::string opening = " = {\n";
    // Only the first array of a file is taken, and everything after its opening is kept, closing
    // brace included.
    const std::size_t start = file.find(opening);
    // The npos check must come first: npos plus the opening's 5 characters would wrap round to 4,
    // and substr would return the file from its fifth character.
    return start == std::string::npos ? "" : file.substr(start + opening.size());
}

// The pixel array's text in the classic pair, and in which file it is. A
// sprite, so that the header declares no map after the array.
TextOutput WriteText(const SourceImage& image, bool trueColor) {
    ExportSettings settings;
    settings.imageKind = ImageKind::Sprite;
    settings.trueColor = trueColor;
    MemoryTarget target;
    WriteFiles(PlanExport(image, settings), target);
    return {ArrayText(target.Contents("pic.c")), ArrayText(target.Contents("pic.h"))};
}

// The raw bytes of the pixel file. The image kind keeps its default here, since no array has to be
// cut out of a header.
std::string WriteBinary(const SourceImage& image, bool trueColor) {
    ExportSettings settings;
    settings.outputKind = OutputKind::Binary;
    settings.trueColor = trueColor;
    MemoryTarget target;
    WriteFiles(PlanExport(image, settings), target);
    return target.Contents("pic.bin");
}

TEST(DirectColorWorkedExample, TextRgb565GoesIntoSourceFileOnly) {
    const TextOutput out = WriteText(test::WorkedExample(), false);
    // Values carry no leading zeros, and each ends with a comma, the last one too. The last pixel
    // is 0x12, 0x34, 0x56: 0x12 >> 3 = 2, 0x34 >> 2 = 13 and 0x56 >> 3 = 10, so 2 << 11 | 13 << 5
    // | 10 = 0x11AA.
    EXPECT_EQ(out.source,
              "//line number 0\n0xF800,0x7E0,0x1F,\n//line number 1\n0xFFFF,0x0,0x11AA,\n};");
    EXPECT_EQ(out.header, "");
}

TEST(DirectColorWorkedExample, TextTrueColorGoesIntoHeaderOnly) {
    const TextOutput out = WriteText(test::WorkedExample(), true);
    EXPECT_EQ(
        out.header,
        "//line number 0\n0xFF0000,0xFF00,0xFF,\n//line number 1\n0xFFFFFF,0x0,0x123456,\n};");
    EXPECT_EQ(out.source, "");
}

TEST(DirectColorWorkedExample, BinaryRgb565IsLittleEndianWords) {
    // The same six words as in the text, low byte first: 0x11AA becomes AA 11. Neither headings
    // nor gaps separate the rows.
    EXPECT_EQ(WriteBinary(test::WorkedExample(), false),
              Bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xAA, 0x11}));
}

TEST(DirectColorWorkedExample, BinaryTrueColorIsRedGreenBlueTriples) {
    // Red comes first in the file, so 0x123456 is stored as 12 34 56, not in the low-byte-first
    // order of the 16-bit words.
    EXPECT_EQ(WriteBinary(test::WorkedExample(), true),
              Bytes({0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                     0x00, 0x00, 0x12, 0x34, 0x56}));
}

// Describes the text as a sequence of line shapes: "H" for a row heading, the
// number of values on a value line (0 for an empty line), "E" for the closing.
std::vector<std::string> LineShapes(const std::string& text) {
    std::vector<std::string> shapes;
    std::istringstream lines(text);
    std::string line;
    // getline also yields a last line that has no newline, which is how the closing is seen.
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("//line number ", 0) == 0) {
            shapes.push_back("H");
        } else if (line == "};") {
            shapes.push_back("E");
        } else {
            // Every value is followed by a comma, so the commas count the values.
            shapes.push_back(std::to_string(std::count(line.begin(), line.end(), ',')));
        }
    }
    return shapes;
}

TEST(DirectColorLineBreaks, SixteenWideRowsEndWithAnEmptyLine) {
    const auto image = test::Picture24(16, 2, [](int, int) { return Color{1, 2, 3}; });
    // A break follows every eighth value and another ends each row. At 16 values both fall on the
    // same spot, which leaves the empty line.
    EXPECT_EQ(LineShapes(WriteText(image, false).source),
              (std::vector<std::string>{"H", "8", "8", "0", "H", "8", "8", "0", "E"}));
}

// The count of eight is not reset at a new row. Row 0 breaks after 8 and leaves 2; row 1 starts at
// 10 and reaches 16 after 6 values; row 2 starts at 20 and reaches 24 after 4; row 3 starts at 30
// and reaches 32 after 2. It ends at 40, a multiple of 8, hence the empty line and the same
// pattern for the next four rows.
TEST(DirectColorLineBreaks, CounterRunsAcrossRowsOfTen) {
    const auto image = test::Picture24(10, 8, [](int x, int y) {
        return Color{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0};
    });
    std::vector<std::string> expected;
    for (int repeat = 0; repeat < 2; ++repeat) {
        expected.insert(expected.end(),
                        {"H", "8", "2", "H", "6", "4", "H", "4", "6", "H", "2", "8", "0"});
    }
    expected.push_back("E");
    const std::string text = WriteText(image, false).source;
    EXPECT_EQ(LineShapes(text), expected);
    // LineShapes gives the same result with or without a newline after the closing, so the exact
    // ending is checked here.
    EXPECT_EQ(text.substr(text.size() - 3), "\n};");
}

TEST(DirectColorWalk, SkipsTheFillerByteOfOddRows) {
    // 3 pixels: 9 bytes and a filler byte (0xEE) that must not become a pixel.
    const auto image = test::Picture24(3, 3, [](int x, int y) {
        // Red holds the row in its high digit and the column in its low one, so a skipped,
        // repeated or shifted pixel shows up in the expected bytes.
        return Color{static_cast<std::uint8_t>(0x10 * y + x), 0, 0};
    });
    EXPECT_EQ(WriteBinary(image, true),
              Bytes({0x00, 0,    0, 0x01, 0,    0, 0x02, 0,    0, 0x10, 0,    0, 0x11, 0,
                     0,    0x12, 0, 0,    0x20, 0, 0,    0x21, 0, 0,    0x22, 0, 0}));
}

TEST(DirectColorBinary, Picture320x240HoldsEveryPixelLowByteFirst) {
    const auto colorAt = [](int x, int y) {
        // Columns past 255 wrap in the cast: x = 300 gives red 44.
        return Color{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                     static_cast<std::uint8_t>(x ^ y)};
    };
    const std::string bin = WriteBinary(test::Picture24(320, 240, colorAt), false);
    // 320 * 240 pixels of 2 bytes each. This has to be an ASSERT, because the loop below indexes
    // the string up to that size.
    ASSERT_EQ(bin.size(), 153600u);
    for (int k = 0; k < 320 * 240; ++k) {
        const Color c = colorAt(k % 320, k / 320);
        const std::uint16_t word = PackRgb565(c.red, c.green, c.blue);
        // char may be signed, so the byte is cast before it is compared with a value from 0 to
        // 255.
        ASSERT_EQ(static_cast<std::uint8_t>(bin[2 * static_cast<std::size_t>(k)]), word & 0xFF)
            << k;
        ASSERT_EQ(static_cast<std::uint8_t>(bin[2 * static_cast<std::size_t>(k) + 1]), word >> 8)
            << k;
    }
}

// The mask picks one channel out of the pixel; expected is that channel scaled to 0..255.
struct ChannelCase {
    const char* reason;
    std::uint32_t mask;
    std::uint32_t pixel;
    std::uint8_t expected;
};

// GoogleTest finds this overload through the argument's namespace and prints the reason instead of
// the struct's raw bytes.
void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << c.reason;
}

class ChannelReaderTest : public testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelReaderTest, WidensToEightBits) {
    const ChannelCase& c = GetParam();
    EXPECT_EQ(ChannelReader(c.mask)(c.pixel), c.expected) << c.reason;
}

// Narrow channels fill eight bits by repeating their own: 101 becomes 10110110, or 0xB6, and the
// 5-bit 17 becomes 17 << 3 | 17 >> 2 = 0x8C. Full therefore stays full and zero stays zero. Wider
// channels drop their low bits: 0xABC becomes 0xAB.
INSTANTIATE_TEST_SUITE_P(
    Widths, ChannelReaderTest,
    testing::Values(ChannelCase{"1 bit set is full", 0x1, 0x1, 0xFF},
                    ChannelCase{"1 bit clear is zero", 0x1, 0xFFFFFFFE, 0x00},
                    ChannelCase{"3 bits 101 repeat", 0x70, 0x50, 0xB6},
                    ChannelCase{"5 bits v<<3|v>>2", 0x7C00, 0x4000 | 0x0400, 0x8C},
                    ChannelCase{"5 bits full", 0x001F, 0x001F, 0xFF},
                    ChannelCase{"6 bits 1 becomes 4", 0x07E0, 0x0020, 0x04},
                    ChannelCase{"8 bits unchanged", 0xFF00, 0xAB00, 0xAB},
                    ChannelCase{"10 bits keep the top 8", 0x3FF00000, 0x20000000, 0x80},
                    ChannelCase{"12 bits keep the top 8", 0xFFF, 0xABC, 0xAB},
                    ChannelCase{"32 bits keep the top byte", 0xFFFFFFFF, 0x80FFFFFF, 0x80},
                    ChannelCase{"other bits are ignored", 0x00FF0000, 0xFF12FFFF, 0x12},
                    ChannelCase{"no mask is always zero", 0x0, 0xFFFFFFFF, 0x00}));

// Without masks the depth's default layout applies: 5-5-5 with the top bit unused at 16 bits, and
// 0x00RRGGBB at 32 bits.
struct WordCase {
    const char* reason;
    std::uint16_t bitsPerPixel;
    std::optional<ChannelMasks> masks;
    std::uint32_t pixel;
    Color expected;
};

void PrintTo(const WordCase& c, std::ostream* os) {
    *os << c.reason;
}

class WordPixelTest : public testing::TestWithParam<WordCase> {};

TEST_P(WordPixelTest, ConvertsFromItsOwnEncoding) {
    const WordCase& c = GetParam();
    // With a single pixel, the whole binary file is that pixel's three channels. True colour is
    // used so that they are not narrowed to RGB565 before the comparison.
    auto image = test::PictureWords(1, 1, c.bitsPerPixel, [&](int, int) { return c.pixel; });
    image.masks = c.masks;
    EXPECT_EQ(WriteBinary(image, true), Bytes({c.expected.red, c.expected.green, c.expected.blue}))
        << c.reason;
}

// In the mid grey, 0x4210 holds 16 in each 5-bit field, and 16 << 3 | 16 >> 2 = 132. With 4-4-4
// masks a digit doubles, so 0xA becomes 0xAA.
INSTANTIATE_TEST_SUITE_P(
    Depths, WordPixelTest,
    testing::Values(WordCase{"16-bit default white", 16, std::nullopt, 0x7FFF, {255, 255, 255}},
                    WordCase{"16-bit default red", 16, std::nullopt, 0x7C00, {255, 0, 0}},
                    WordCase{"16-bit default top bit unused", 16, std::nullopt, 0x8000, {0, 0, 0}},
                    WordCase{"16-bit default blue 1", 16, std::nullopt, 0x0001, {0, 0, 8}},
                    WordCase{"16-bit default mid grey", 16, std::nullopt, 0x4210, {132, 132, 132}},
                    WordCase{"16-bit 5-6-5 masks green",
                             16,
                             ChannelMasks{0xF800, 0x07E0, 0x001F},
                             0x07E0,
                             {0, 255, 0}},
                    WordCase{"16-bit 5-6-5 masks green 1",
                             16,
                             ChannelMasks{0xF800, 0x07E0, 0x001F},
                             0x0020,
                             {0, 4, 0}},
                    WordCase{"16-bit 4-4-4 masks",
                             16,
                             ChannelMasks{0x0F00, 0x00F0, 0x000F},
                             0x0A51,
                             {0xAA, 0x55, 0x11}},
                    WordCase{"32-bit default blue green red unused",
                             32,
                             std::nullopt,
                             0xAA123456,
                             {0x12, 0x34, 0x56}},
                    WordCase{"32-bit masks in the top three bytes",
                             32,
                             ChannelMasks{0xFF000000, 0x00FF0000, 0x0000FF00},
                             0x123456AA,
                             {0x12, 0x34, 0x56}},
                    WordCase{"32-bit 10-10-10 masks",
                             32,
                             ChannelMasks{0x3FF00000, 0x000FFC00, 0x000003FF},
                             0x3FF00200,
                             {255, 0, 0x80}}));

TEST(DirectColorWords, SixteenAndThirtyTwoBitsWriteWhatTwentyFourBitsWrite) {
    // 5-bit channels that widen to the colours of the 24-bit twin.
    const auto channel = [](int x, int y) {
        // The remainder keeps each value within 5 bits, so the shifts below cannot spill into a
        // neighbouring field.
        return static_cast<std::uint32_t>((x * 7 + y * 3) % 32);
    };
    const auto widened = [&](int x, int y) {
        const std::uint32_t v = channel(x, y);
        return static_cast<std::uint8_t>(v << 3 | v >> 2);
    };
    const auto twin = test::Picture24(10, 3, [&](int x, int y) {
        // Swapped and shifted coordinates give the three channels different patterns, so mixed-up
        // channels would not go unnoticed.
        return Color{widened(x, y), widened(y, x), widened(x + 1, y)};
    });
    const auto word16 = test::PictureWords(10, 3, 16, [&](int x, int y) {
        // No masks are set, so these shifts have to match the default 5-5-5 layout.
        return channel(x, y) << 10 | channel(y, x) << 5 | channel(x + 1, y);
    });
    const auto word32 = test::PictureWords(10, 3, 32, [&](int x, int y) {
        // The unused top byte is filled with ones, which must not reach the output.
        return std::uint32_t{widened(x, y)} << 16 | std::uint32_t{widened(y, x)} << 8 |
               widened(x + 1, y) | 0xFF000000u;
    });
    for (bool trueColor : {false, true}) {
        // Both files are compared, so the array must also land in the same file as the twin's.
        const TextOutput expected = WriteText(twin, trueColor);
        EXPECT_EQ(WriteText(word16, trueColor).source, expected.source) << trueColor;
        EXPECT_EQ(WriteText(word16, trueColor).header, expected.header) << trueColor;
        EXPECT_EQ(WriteText(word32, trueColor).source, expected.source) << trueColor;
        EXPECT_EQ(WriteText(word32, trueColor).header, expected.header) << trueColor;
        EXPECT_EQ(WriteBinary(word16, trueColor), WriteBinary(twin, trueColor)) << trueColor;
        EXPECT_EQ(WriteBinary(word32, trueColor), WriteBinary(twin, trueColor)) << trueColor;
    }
}

// The export checks the picture once, before any writer reads it.
TEST(DirectColorWords, ShortPixelBufferIsRefusedNotRead) {
    auto image = test::PictureWords(4, 4, 32, [](int, int) { return 0u; });
    // The buffer shrinks from the 64 bytes that 4 x 4 pixels of 32 bits need to 48, while the
    // declared size and depth stay the same.
    image.pixels->resize(4 * 4 * 3);  // as if walked as 24-bit rows
    ExportSettings settings;
    settings.outputKind = OutputKind::Binary;
    MemoryTarget target;
    const ExportResult result = RunExport(image, "pic", settings, target);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.message, kLoadPictureFirstText);
    // The refusal must leave no file behind, not even an empty one.
    EXPECT_TRUE(target.FileNames().empty());
}

}  // namespace
}  // namespace kestrin
