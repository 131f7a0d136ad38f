// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/files/export_target.h"
#include "core/plan/export_command.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Color;

// The picture is stored by value, so the loop copies it before the export, which writes the name
// into the image it gets.
struct WarningCase {
    const char* reason;
    SourceImage image;
    std::string name;
    ExportSettings settings;
    std::vector<std::string> warnings;
};

ExportSettings Settings(OutputKind output, ImageKind kind, CStyle style = CStyle::Classic) {
    ExportSettings settings;
    settings.outputKind = output;
    settings.imageKind = kind;
    settings.output.cStyle = style;
    return settings;
}

// Each 8 x 8 block is one tile and tiles are not merged by default, so the size alone sets the
// tile count: 2048 x 2048 gives 256 * 256 = 65,536.
SourceImage Uniform(std::int32_t width, std::int32_t height, std::uint8_t index) {
    return test::PictureIndexed(width, height, 8, [=](int, int) { return index; });
}

// In an 8 x 8 picture x + y is 14 only at (7, 7), so a single pixel has index 255. All palette
// entries share one colour, so passing that colour as transparent covers entry 255 as well.
SourceImage UsingIndex255(const TransparentColor& transparent) {
    SourceImage image = test::PictureIndexed(
        8, 8, 8, [](int x, int y) { return std::uint8_t(x + y == 14 ? 255 : 1); },
        std::vector<Color>(256, Color{10, 20, 30}));
    image.transparent = transparent;
    return image;
}

const std::string kNotIdentifier =
    "the name 'my pic' is not a valid C identifier, so the C files will not compile as they "
    "stand";
// In an 8-bit sprite value 0 is the transparent one and index i becomes i + 1. Index 254 takes
// 255, the last value a byte holds, so index 255 would need 256.
const std::string kIndex255 =
    "the sprite uses palette index 255, which has no value of its own: its pixels are written "
    "as 254, the colour of index 253";

// A warning does not stop an export, so each case must be written as well as give its exact list.
// The two largest pictures sit on either side of the map's limit: 65,536 tiles are numbered up to
// 65,535, which 16 bits just hold.
TEST(ExportWarnings, NamesWhatTheTargetProjectWillNotGet) {
    using enum OutputKind;
    using enum ImageKind;
    const WarningCase cases[] = {
        {"a classic C pair named with a space",
         Uniform(8, 8, 1),
         "my pic",
         Settings(CSource, Background),
         {kNotIdentifier}},
        {"the modern pair makes its own identifiers",
         Uniform(8, 8, 1),
         "my pic",
         Settings(CSource, Background, CStyle::Modern),
         {}},
        {"binary files have no identifiers",
         Uniform(8, 8, 1),
         "my pic",
         Settings(Binary, Background),
         {}},
        {"a leading digit",
         test::WorkedExample(),
         "2d",
         Settings(CSource, Sprite),
         {"the name '2d' is not a valid C identifier, so the C files will not compile as they "
          "stand"}},
        {"a keyword",
         test::WorkedExample(),
         "char",
         Settings(CSource, Sprite),
         {"the name 'char' is not a valid C identifier, so the C files will not compile as they "
          "stand"}},
        {"an 8-bit sprite using index 255",
         UsingIndex255({}),
         "spr",
         Settings(Binary, Sprite),
         {kIndex255}},
        {"index 255 as the transparent colour loses nothing",
         UsingIndex255({10, 20, 30}),
         "spr",
         Settings(Binary, Sprite),
         {}},
        {"a background keeps index 255", UsingIndex255({}), "bg", Settings(Binary, Background), {}},
        {"65,536 tiles still fit the map",
         Uniform(2048, 2048, 0),
         "big",
         Settings(Binary, Background),
         {}},
        {"65,792 tiles do not",
         Uniform(2056, 2048, 0),
         "big",
         Settings(Binary, Background),
         {"the map numbers 65792 tiles, but its entries have 16 bits: numbers past 65535 wrap in "
          "the binary map and overflow u16 in C"}},
    };
    for (const WarningCase& c : cases) {
        SourceImage image = c.image;
        MemoryTarget target;
        const ExportResult result = RunExport(image, c.name, c.settings, target);
        ASSERT_TRUE(result.written) << c.reason << ": " << result.message;
        // Compares the whole list, so an extra warning fails a case just as a missing one does.
        EXPECT_EQ(result.warnings, c.warnings) << c.reason;
    }
}

}  // namespace
}  // namespace kestrin
