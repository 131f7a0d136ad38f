// SPDX-License-Identifier: MIT
// What a decoded picture promises (IsWellFormed), what the export still
// refuses (ConversionRefusal), and the one reader of direct-colour rows.
#include "core/picture/picture_check.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "core/picture/rgb_row.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Color;
using test::Picture24;
using test::PictureIndexed;
using test::PictureWords;
using Rgb = std::array<std::uint8_t, 3>;

// Three small builders each make one acceptable picture (4-bit indexed, 24-bit and 16-bit with
// masks), and the tests derive their inputs from them. Changed wraps a builder and spoils one
// field, which gives kForms its rejected rows. The refusal and row-reading tests reuse the same
// builders, so a change to a builder's size or pixel formula also changes the messages and colours
// expected there.
SourceImage Masked16() {
    SourceImage picture = PictureWords(
        3, 2, 16, [](int x, int y) { return static_cast<std::uint32_t>(0x7C00 >> (5 * x) | y); });
    picture.masks = DefaultMasks(16);
    return picture;
}

// The picture is held as a function, so it is built when the test runs and each row works on a
// picture of its own.
struct FormCase {
    const char* reason;
    std::function<SourceImage()> picture;
    bool wellFormed;
};

void PrintTo(const FormCase& row, std::ostream* out) {
    *out << row.reason;
}

class WellFormed : public ::testing::TestWithParam<FormCase> {};

TEST_P(WellFormed, HoldsExactlyForThePromisedFields) {
    EXPECT_EQ(IsWellFormed(GetParam().picture()), GetParam().wellFormed);
}

// Five 4-bit pixels end halfway through a byte, so the row length has to be rounded up. The 5 x 3
// size is well formed yet cannot be cut into tiles, which the refusal test relies on.
SourceImage Indexed4() {
    return PictureIndexed(5, 3, 4, [](int x, int y) { return static_cast<std::uint8_t>(x + y); });
}

// Red and green carry x and y, so a colour read back tells which pixel it came from. Three pixels
// take 9 bytes, and the stored row is longer than that.
SourceImage Odd24() {
    return Picture24(3, 2, [](int x, int y) {
        return Color{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
    });
}

template <typename Change>
std::function<SourceImage()> Changed(SourceImage (*make)(), Change change) {
    // Both the builder and the change are captured by value, and each call edits a newly made
    // picture, so one row's damage cannot leak into another.
    return [make, change] {
        SourceImage picture = make();
        change(picture);
        return picture;
    };
}

// Each rejected row differs from an accepted builder in a single field, so a wrong answer points
// at one rule. Examples: 4 bits allow index 15, which a count of 15 leaves without an entry; mask
// 0x5000 sets bits 14 and 12 but not 13, which is a gap.
const FormCase kForms[] = {
    {"an indexed picture of odd width", Indexed4, true},
    {"a 24-bit picture with filler bytes", Odd24, true},
    {"a 16-bit picture with its masks", Masked16, true},
    {"no pixels", Changed(Odd24, [](SourceImage& p) { p.pixels.reset(); }), false},
    {"one byte short", Changed(Odd24, [](SourceImage& p) { p.pixels->pop_back(); }), false},
    {"one byte long", Changed(Odd24, [](SourceImage& p) { p.pixels->push_back(0); }), false},
    {"a row length without the filler byte",
     Changed(Odd24, [](SourceImage& p) { p.bytesPerRow = 9; }), false},
    {"width 0", Changed(Odd24, [](SourceImage& p) { p.width = 0; }), false},
    {"a depth no writer walks", Changed(Odd24, [](SourceImage& p) { p.bitsPerPixel = 12; }), false},
    {"a palette on a direct-colour picture",
     Changed(Odd24, [](SourceImage& p) { p.palette.emplace(4, 0); }), false},
    {"fewer entries than the depth holds",
     Changed(Indexed4, [](SourceImage& p) { p.paletteCount = 15; }), false},
    {"a palette shorter than its count",
     Changed(Indexed4, [](SourceImage& p) { p.palette->resize(60); }), false},
    {"16 bits without masks", Changed(Masked16, [](SourceImage& p) { p.masks.reset(); }), false},
    {"16 bits with a gapped mask", Changed(Masked16, [](SourceImage& p) { p.masks->red = 0x5000; }),
     false},
};

INSTANTIATE_TEST_SUITE_P(Picture, WellFormed, ::testing::ValuesIn(kForms));

TEST(ConversionRefusal, GivesTheKindAndTheDialogsText) {
    SourceImage unloaded = Odd24();
    unloaded.ReleaseBuffers();
    const std::optional<Error> noPicture = ConversionRefusal(unloaded);
    // ASSERT is needed before the optional is dereferenced on the next line.
    ASSERT_TRUE(noPicture);
    EXPECT_EQ(noPicture->Kind(), ErrorKind::Malformed);
    EXPECT_STREQ(noPicture->what(), "그림부터 불러오시오!");

    const std::optional<Error> partTiles = ConversionRefusal(Indexed4());
    ASSERT_TRUE(partTiles);
    EXPECT_EQ(partTiles->Kind(), ErrorKind::Unsupported);
    EXPECT_STREQ(partTiles->what(),
                 "그림 크기가 5 x 3입니다. 팔레트 그림은 가로와 세로가 모두 8의 배수여야 타일로 "
                 "변환할 수 있습니다.");

    // At 3 x 2 this is no multiple of 8 either, but the tile rule applies to palette pictures
    // only, so a direct-colour picture passes.
    EXPECT_FALSE(ConversionRefusal(Odd24()));
    EXPECT_FALSE(ConversionRefusal(PictureIndexed(8, 16, 2, [](int, int) { return 1; })));
}

// Collects what the reader passes to its callback, so comparing the vectors checks the number and
// order of pixels as well as their colours.
std::vector<Rgb> RowOf(const SourceImage& picture, std::int32_t y) {
    std::vector<Rgb> row;
    ReadRgbRow(picture, y, [&row](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        row.push_back({red, green, blue});
    });
    return row;
}

TEST(ReadRgbRow, ReadsEachDepthLeftToRight) {
    // 24 bits: blue, green, red, and the row's filler byte is never read.
    EXPECT_EQ(RowOf(Odd24(), 1), (std::vector<Rgb>{{0, 1, 7}, {1, 1, 7}, {2, 1, 7}}));

    // 5-5-5: red, green, blue in turn at full 5-bit value, widened to 0xFF;
    // the low bit of blue on the second row widens to 0x08.
    EXPECT_EQ(RowOf(Masked16(), 0), (std::vector<Rgb>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
    EXPECT_EQ(RowOf(Masked16(), 1), (std::vector<Rgb>{{255, 0, 8}, {0, 255, 8}, {0, 0, 255}}));

    // 32 bits, default masks (blue, green, red, unused) and masks of its own.
    SourceImage wide =
        PictureWords(2, 1, 32, [](int x, int) { return x == 0 ? 0xAA123456u : 0x00FEDCBAu; });
    wide.masks = DefaultMasks(32);
    EXPECT_EQ(RowOf(wide, 0), (std::vector<Rgb>{{0x12, 0x34, 0x56}, {0xFE, 0xDC, 0xBA}}));
    // The same pixels under other masks: red now comes from the top byte, so 0xAA123456 reads as
    // AA, 12, 34 and its low byte is ignored.
    wide.masks = ChannelMasks{0xFF000000, 0x00FF0000, 0x0000FF00};
    EXPECT_EQ(RowOf(wide, 0), (std::vector<Rgb>{{0xAA, 0x12, 0x34}, {0x00, 0xFE, 0xDC}}));
}

}  // namespace
}  // namespace kestrin
