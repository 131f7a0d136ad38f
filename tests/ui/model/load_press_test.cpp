// SPDX-License-Identifier: MIT
// The load button's state machine over real files.
#include "ui/model/load_press.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "bmp_fixtures.h"
#include "core/files/file_error.h"
#include "input/bmp_decoder.h"
#include "input/picture_loader.h"
#include "png_fixtures.h"

namespace kestrin {
namespace {

using fixtures::BuildPictureBmp;
using fixtures::RampPalette;
using fixtures::ScratchFolder;

// Presses load on real files in a scratch folder and checks what each press leaves in the picture
// state and the preview. Test pictures are computed from pixel formulas such as this one, written
// to disk by the fixture's constructor, and decoded a second time from memory to give the expected
// values. A table then pairs an optional earlier load with a press that succeeds, fails or is
// cancelled. Later tests cover a press without a preview, reloading, and PNG files.
std::uint32_t Checker(int x, int y, std::uint32_t modulus) {
    return static_cast<std::uint32_t>(x * 5 + y * 3) % modulus;
}

// The pictures the table loads; the names say their depth. All are non-square
// with widths whose rows need padding in the file.
enum class Fixture { Indexed8, Indexed4, Direct24, Direct16, NotBmp, Missing };

// "title.screen.bmp" has two dots on purpose: the picture's name must lose the last extension only
// and stay "title.screen".
std::string FileName(Fixture fixture) {
    switch (fixture) {
        case Fixture::Indexed8:
            return "title.screen.bmp";
        case Fixture::Indexed4:
            return "font4.bmp";
        case Fixture::Direct24:
            return "hero.bmp";
        case Fixture::Direct16:
            return "sky16.bmp";
        case Fixture::NotBmp:
            return "notes.bmp";
        case Fixture::Missing:
            return "missing.bmp";
    }
    return {};
}

std::vector<std::uint8_t> FixtureBytes(Fixture fixture) {
    switch (fixture) {
        // 10 pixels make 10 bytes, padded to 12 in the file. The factor 9 spreads the values: at
        // (9, 2) the checker gives 51, and 459 modulo 256 is 203.
        case Fixture::Indexed8:
            return BuildPictureBmp({10, 3, 8, RampPalette(256),
                                    [](int x, int y) { return Checker(x, y, 256) * 9 % 256; }});
        // 5 pixels of 4 bits take 20 bits, so 3 bytes with a half-used last one, padded to 4.
        case Fixture::Indexed4:
            return BuildPictureBmp(
                {5, 2, 4, RampPalette(16), [](int x, int y) { return Checker(x, y, 16); }});
        // Each column adds 0x102030 and each row adds 1 to all three channels, so pixel (2, 4) is
        // 0x306090 + 0x040404 = 0x346494. No channel overflows into the next.
        case Fixture::Direct24:
            return BuildPictureBmp({3, 5, 24, {}, [](int x, int y) {
                                        return static_cast<std::uint32_t>(0x102030 * (x + 1) +
                                                                          0x010101 * y);
                                    }});
        // A row is 14 bytes, padded to 16. The largest value, at (6, 1), is 0x2AFB and fits in 16
        // bits.
        case Fixture::Direct16:
            return BuildPictureBmp({7, 2, 16, {}, [](int x, int y) {
                                        return static_cast<std::uint32_t>(0x1234 + x * 0x0421 + y);
                                    }});
        case Fixture::NotBmp:
            return {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'};
        // Has no bytes because it is never written; the constructor below leaves it out so that
        // opening it fails.
        case Fixture::Missing:
            return {};
    }
    return {};
}

class PressLoadTest : public ::testing::Test {
  protected:
    // Runs for each test, as GoogleTest builds a new fixture object every time. folder_ is a
    // member and so exists before this body uses it.
    PressLoadTest() {
        for (Fixture fixture : {Fixture::Indexed8, Fixture::Indexed4, Fixture::Direct24,
                                Fixture::Direct16, Fixture::NotBmp}) {
            fixtures::WriteBytes(PathOf(fixture), FixtureBytes(fixture));
        }
    }

    std::string PathOf(Fixture fixture) const { return (folder_ / FileName(fixture)).string(); }

    // Decodes the bytes in memory, without PressLoad or the file, to give an independent
    // expectation. It throws because ASSERT macros cannot be used in a function that returns a
    // value.
    SourceImage Decoded(Fixture fixture) const {
        DecodeResult result = DecodeBmp(FixtureBytes(fixture));
        if (!result.picture) throw std::logic_error("fixture does not decode");
        return *result.picture;
    }

    ScratchFolder folder_;
};

// What the state must look like after the press.
enum class Shows { NoPicture, First, Second };

// Rows must fit together: First needs firstLoad and Second needs pressed, since the test
// dereferences the one that shows names. The paletteCount is the value after the press, which may
// stem from the earlier load.
struct PressCase {
    const char* reason;
    std::optional<Fixture> firstLoad;  // a complete load before the press, if any
    std::optional<Fixture> pressed;    // what the file dialog returns; none: cancelled
    Shows shows;
    bool complete;
    std::int32_t paletteCount;
};

void PrintTo(const PressCase& row, std::ostream* out) {
    *out << row.reason;
}

// Joins the file fixture with GoogleTest's parameter interface, so that plain TEST_F tests can use
// the same files without a parameter.
class PressLoadStateTest : public PressLoadTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressLoadStateTest, FollowsTheLoadRules) {
    const PressCase& row = GetParam();
    SourceImage image;
    std::optional<PreviewImage> preview;
    if (row.firstLoad) {
        ASSERT_TRUE(PressLoad(image, &preview, PathOf(*row.firstLoad)).complete);
        // Gives the press something to clear; without it the transparent-colour check below would
        // pass on an untouched default.
        image.transparent = {12, 34, 56};
    }

    // Stays empty for a cancelled dialog, which is how PressLoad is told of a cancel.
    std::optional<std::string> chosen;
    if (row.pressed) chosen = PathOf(*row.pressed);
    const LoadOutcome outcome = PressLoad(image, &preview, chosen);

    EXPECT_EQ(outcome.complete, row.complete);
    EXPECT_TRUE(image.transparent.IsNone()) << "every press clears the transparent colour";
    // The count is replaced by an indexed load alone. After the 8-bit picture, a 24-bit one leaves
    // it at 256, while the 4-bit one sets it to 16.
    EXPECT_EQ(image.paletteCount, row.paletteCount);

    if (row.shows == Shows::NoPicture) {
        EXPECT_EQ(image.path, "");
        EXPECT_EQ(image.name, "");
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_EQ(image.bytesPerRow, 0);
        EXPECT_EQ(image.bitsPerPixel, 0);
        EXPECT_FALSE(preview.has_value());
    } else {
        // After a press that was cancelled or failed, the path, size and preview still belong to
        // the earlier picture.
        const Fixture shown = row.shows == Shows::First ? *row.firstLoad : *row.pressed;
        const SourceImage expected = Decoded(shown);
        EXPECT_EQ(image.path, PathOf(shown));
        EXPECT_EQ(image.name, NameFromPath(FileName(shown)));
        EXPECT_EQ(image.width, expected.width);
        EXPECT_EQ(image.height, expected.height);
        EXPECT_EQ(image.bytesPerRow, expected.bytesPerRow);
        EXPECT_EQ(image.bitsPerPixel, expected.bitsPerPixel);
        // A 24-bit picture loaded after a 16-bit one must not keep the earlier masks.
        EXPECT_EQ(image.masks, expected.masks);
        ASSERT_TRUE(preview.has_value());
        EXPECT_EQ(preview->rgba, MakePreview(expected).rgba);
        if (row.complete) {
            ASSERT_TRUE(image.pixels.has_value());
            EXPECT_EQ(*image.pixels, expected.pixels);
            // Pictures of up to 8 bits carry a palette; deeper ones are checked further down to
            // have none.
            if (expected.bitsPerPixel <= 8) {
                ASSERT_TRUE(image.palette.has_value());
                EXPECT_EQ(*image.palette, expected.palette);
            }
        }
    }
    // A press that does not complete drops the pixels even where the earlier picture's size and
    // preview remain, so such a picture can be shown but holds no data to export.
    if (!row.complete) {
        EXPECT_FALSE(image.pixels.has_value());
    }
    // The palette can be gone while paletteCount is still 256, so the count does not tell whether
    // a palette is present.
    if (!row.complete || image.bitsPerPixel > 8) {
        EXPECT_FALSE(image.palette.has_value());
    }

    // An empty optional equals neither fixture, so a cancel ends in the last branch: incomplete,
    // yet without an error.
    if (row.pressed == Fixture::Missing) {
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->Kind(), ErrorKind::FileSystem);
        EXPECT_EQ(outcome.error->what(), FileErrorText(ENOENT, PathOf(Fixture::Missing)));
    } else if (row.pressed == Fixture::NotBmp) {
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->Kind(), ErrorKind::NotThisFormat);
        EXPECT_EQ(outcome.error->what(),
                  PathOf(Fixture::NotBmp) +
                      "은(는) BMP 파일이 아닙니다.\n파일이 BMP 서명(BM)으로 시작하지 않습니다.");
    } else {
        EXPECT_FALSE(outcome.error);
    }
}

// Covers a cancel, a file of the wrong format and a missing file, then complete loads in different
// orders, where state left over from the earlier picture would show.
INSTANTIATE_TEST_SUITE_P(
    Presses, PressLoadStateTest,
    ::testing::Values(
        PressCase{"cancel before any load leaves no picture", {}, {}, Shows::NoPicture, false, 0},
        PressCase{"cancel after a load keeps the earlier picture, incomplete",
                  Fixture::Indexed8,
                  {},
                  Shows::First,
                  false,
                  256},
        PressCase{"a file that is no BMP, after a load, keeps the earlier picture",
                  Fixture::Indexed8, Fixture::NotBmp, Shows::First, false, 256},
        PressCase{"a missing file, after a load, keeps the earlier picture", Fixture::Direct24,
                  Fixture::Missing, Shows::First, false, 0},
        PressCase{"a missing file before any load leaves no picture",
                  {},
                  Fixture::Missing,
                  Shows::NoPicture,
                  false,
                  0},
        PressCase{
            "first load of an indexed picture", {}, Fixture::Indexed8, Shows::Second, true, 256},
        PressCase{"first load of a direct-colour picture keeps paletteCount 0",
                  {},
                  Fixture::Direct24,
                  Shows::Second,
                  true,
                  0},
        PressCase{"a direct-colour picture after an indexed one keeps its paletteCount",
                  Fixture::Indexed8, Fixture::Direct24, Shows::Second, true, 256},
        PressCase{"two indexed loads in a row take the second's palette", Fixture::Indexed8,
                  Fixture::Indexed4, Shows::Second, true, 16},
        PressCase{"an indexed picture after a direct-colour one", Fixture::Direct24,
                  Fixture::Indexed4, Shows::Second, true, 16},
        PressCase{"a 16-bit picture records its masks", Fixture::Indexed4, Fixture::Direct16,
                  Shows::Second, true, 16},
        PressCase{"a 24-bit picture after a 16-bit one has no masks left over", Fixture::Direct16,
                  Fixture::Direct24, Shows::Second, true, 0}));

// Passing null for the preview is allowed; the picture must be filled just as it is with one.
TEST_F(PressLoadTest, WithoutPreviewFillsThePictureAndLeavesNoPreview) {
    SourceImage image;
    ASSERT_TRUE(PressLoad(image, nullptr, PathOf(Fixture::Indexed8)).complete);
    const SourceImage expected = Decoded(Fixture::Indexed8);
    EXPECT_EQ(image.name, "title.screen");
    ASSERT_TRUE(image.pixels.has_value());
    EXPECT_EQ(*image.pixels, expected.pixels);
}

TEST_F(PressLoadTest, ReloadingTheSamePictureGivesTheSameState) {
    SourceImage first;
    SourceImage again;
    ASSERT_TRUE(PressLoad(first, nullptr, PathOf(Fixture::Indexed4)).complete);
    // The 8-bit picture in between changes size, depth and palette, so anything it left behind
    // would make the final state differ from the first.
    ASSERT_TRUE(PressLoad(again, nullptr, PathOf(Fixture::Indexed8)).complete);
    ASSERT_TRUE(PressLoad(again, nullptr, PathOf(Fixture::Indexed4)).complete);
    EXPECT_EQ(again.name, first.name);
    EXPECT_EQ(again.bytesPerRow, first.bytesPerRow);
    EXPECT_EQ(again.pixels, first.pixels);
    EXPECT_EQ(again.palette, first.palette);
}

// The dialog's press reads BMP files only; the command line's load reads PNG too.
TEST(PressLoadFormats, OnlyTheCommandLinesLoadTakesAPng) {
    const ScratchFolder folder;
    const std::string path = (folder / "tiles.png").string();
    // Each row is 8 pixels of 2 bits, thus 2 bytes. 0x1B is 00 01 10 11 in binary, the indices 0,
    // 1, 2, 3. The palette lists only two colours, so indices 2 and 3 lie past its end.
    const fixtures::PngBytes png = fixtures::BuildPng(
        {.width = 8,
         .height = 8,
         .bitDepth = 2,
         .colorType = 3,
         .palette = {1, 2, 3, 4, 5, 6},
         .rows = fixtures::UnfilteredRows(std::vector<fixtures::PngBytes>(8, {0x1B, 0x1B}))});
    fixtures::WriteBytes(path, png);

    SourceImage image;
    // Refused by content: the message says the file does not start with the BMP signature.
    const LoadOutcome dialog = PressLoad(image, nullptr, path);
    EXPECT_FALSE(dialog.complete);
    ASSERT_TRUE(dialog.error);
    EXPECT_EQ(dialog.error->what(),
              path + "은(는) BMP 파일이 아닙니다.\n파일이 BMP 서명(BM)으로 시작하지 않습니다.");
    EXPECT_FALSE(image.pixels);

    // Replaces the whole image, so the failed press above has no part in the values checked next.
    image = LoadPicture(path, LoadFormats::BmpOrPng);
    EXPECT_EQ(image.path, path);
    EXPECT_EQ(image.name, "tiles");
    EXPECT_EQ(image.bitsPerPixel, 2);
    // Four entries, as 2 bits can address, although the file lists two.
    EXPECT_EQ(image.paletteCount, 4);
    // 8 rows of 2 bytes, still packed four pixels to the byte as in the file.
    EXPECT_EQ(image.pixels, std::vector<std::uint8_t>(8 * 2, 0x1B));
}

}  // namespace
}  // namespace kestrin
