// SPDX-License-Identifier: MIT
#include "ui/model/info_panel.h"

#include <gtest/gtest.h>

#include "ui/model/control_ids.h"

namespace kestrin {
namespace {

// Checks, row by row, the texts, the depth radio and the guessed kind that the info panel derives
// from a picture, and the text for a transparent colour. Each row of the first table goes through
// a SourceImage into ComputePanelView, and the resulting view is compared field by field. No files
// or widgets are involved, as both functions under test work on plain values.
struct PanelCase {
    const char* reason;
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
    const char* widthText;
    const char* heightText;
    const char* depthText;
    std::optional<int> depthRadio;
    ImageKind kind;
};

// GoogleTest finds this by argument-dependent lookup and prints the reason in place of the
// struct's raw bytes.
void PrintTo(const PanelCase& row, std::ostream* out) {
    *out << row.reason;
}

class PanelViewTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelViewTest, ShowsThePicture) {
    const PanelCase& row = GetParam();
    // Name, size and depth are all the view needs here; pixels and palette stay empty.
    SourceImage image;
    image.name = row.name;
    image.width = row.width;
    image.height = row.height;
    image.bitsPerPixel = row.bitsPerPixel;
    // The refresh ignores a colour set before it: the load has just cleared it.
    image.transparent = {200, 100, 50};

    const PanelView view = ComputePanelView(image);
    EXPECT_EQ(view.nameText, row.name);
    EXPECT_EQ(view.widthText, row.widthText);
    EXPECT_EQ(view.heightText, row.heightText);
    EXPECT_EQ(view.depthText, row.depthText);
    // The text for "no transparent colour", expected in each row even though a colour was set
    // above.
    EXPECT_EQ(view.transparentText, "투명색 없음");
    EXPECT_EQ(view.depthRadio, row.depthRadio);
    EXPECT_EQ(view.guessedKind, row.kind);
    // True for depths 16 and 24 alone. An empty depthRadio compares unequal to any number, so 32
    // and 3 must give false.
    EXPECT_EQ(Depth15IndicatedFor(row.bitsPerPixel), row.depthRadio == ids::IDC_DEPTH15);
}

using enum ImageKind;
// An empty optional: no radio button is selected.
constexpr std::optional<int> kNoRadio;

// The kind follows the width: 8, 16, 32 and 64 give a sprite, others such as 24, 48 or 128 a
// background. Depths 1, 2, 4 and 8 have their own radio, 16 and 24 share the 15-bit one. In the
// last row the depth 65535 must not turn into -1, while the width -8 keeps its sign.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PanelViewTest,
    ::testing::Values(PanelCase{"start state: zeros, no radio, background", "", 0, 0, 0, "0", "0",
                                "0", kNoRadio, Background},
                      PanelCase{"8-bit screen", "title", 256, 192, 8, "256", "192", "8",
                                ids::IDC_DEPTH8, Background},
                      PanelCase{"4-bit 64 x 64 sprite", "ball", 64, 64, 4, "64", "64", "4",
                                ids::IDC_DEPTH4, Sprite},
                      PanelCase{"tall 32-wide sprite: the height is not consulted", "s", 32, 256, 8,
                                "32", "256", "8", ids::IDC_DEPTH8, Sprite},
                      PanelCase{"8 x 8 sprite", "s", 8, 8, 2, "8", "8", "2", ids::IDC_DEPTH2,
                                Sprite},
                      PanelCase{"16-wide sprite at 1 bit", "s", 16, 3, 1, "16", "3", "1",
                                ids::IDC_DEPTH1, Sprite},
                      PanelCase{"width 24 is a background", "b", 24, 8, 8, "24", "8", "8",
                                ids::IDC_DEPTH8, Background},
                      PanelCase{"width 48 is a background", "b", 48, 48, 8, "48", "48", "8",
                                ids::IDC_DEPTH8, Background},
                      PanelCase{"128 x 128 is a background", "b", 128, 128, 4, "128", "128", "4",
                                ids::IDC_DEPTH4, Background},
                      PanelCase{"24-bit selects the 15-bit radio", "photo", 320, 240, 24, "320",
                                "240", "24", ids::IDC_DEPTH15, Background},
                      PanelCase{"16-bit selects the 15-bit radio", "photo", 64, 1, 16, "64", "1",
                                "16", ids::IDC_DEPTH15, Sprite},
                      PanelCase{"32-bit selects no radio but shows its depth", "photo", 7, 5, 32,
                                "7", "5", "32", kNoRadio, Background},
                      PanelCase{"a depth no picture has selects no radio", "odd", 9, 9, 3, "9", "9",
                                "3", kNoRadio, Background},
                      PanelCase{"numbers are signed", "neg", -8, -2, 65535, "-8", "-2", "65535",
                                kNoRadio, Background}));

struct ColorCase {
    TransparentColor color;
    const char* text;
};

// Separate from PanelViewTest because each suite takes its own parameter type.
class TransparentColorTextTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(TransparentColorTextTest, NamesTheChannelsInDecimal) {
    EXPECT_EQ(TransparentColorText(GetParam().color), GetParam().text);
}

// The middle row has one, two and three digits, so padding would show, as would swapped channels.
INSTANTIATE_TEST_SUITE_P(Colors, TransparentColorTextTest,
                         ::testing::Values(ColorCase{{255, 0, 255}, "R:255, G:0, B:255"},
                                           ColorCase{{1, 22, 133}, "R:1, G:22, B:133"},
                                           ColorCase{{0, 0, 7}, "R:0, G:0, B:7"}));

}  // namespace
}  // namespace kestrin
