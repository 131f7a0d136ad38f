// SPDX-License-Identifier: MIT
#include "core/plan/export_command.h"

#include <gtest/gtest.h>

#include <functional>

#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Color;

// Sixteen by sixteen gives 768 bytes of pixels at 3 bytes each, the figure the short-buffer case
// below relies on. The two coordinates go into the colour, so no two pixels are alike.
SourceImage Hero24() {
    return test::Picture24(
        16, 16,
        [](int x, int y) {
            return Color{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7};
        },
        "hero");
}

// The indices are products of the coordinates, at most 15 * 15 = 225, so they fit a byte without
// wrapping. Many of them, such as 4 * 4 = 16, are past what 4 bits hold, and the misfit case at
// the end of the file needs that. Both sides are multiples of 8, so the picture cuts into 4 whole
// tiles.
SourceImage Hero8() {
    return test::PictureIndexed(
        16, 16, 8, [](int x, int y) { return static_cast<std::uint8_t>(x * y); }, {}, "hero");
}

// Fields not set here keep the defaults of ExportSettings. A test that needs another one changes
// it on the returned copy, as fourBits does further down.
ExportSettings Settings(OutputKind output, ImageKind kind, bool depth15 = false) {
    ExportSettings settings;
    settings.outputKind = output;
    settings.imageKind = kind;
    settings.depth15Indicated = depth15;
    return settings;
}

// The picture is a function so that each run builds its own image, because RunExport writes the
// name into the image it is given. The files are compared as an ordered list in the target's
// order, which can differ from the order in the message: the background case reports .bin, .map,
// .pal but expects .bin, .pal, .map.
struct CommandCase {
    const char* reason;
    std::function<SourceImage()> picture;
    std::string nameBox;
    ExportSettings settings;
    bool written;
    std::string message;
    std::vector<std::string> files;
};

// GoogleTest finds this overload through the namespace of CommandCase, so it has to stay beside
// the type. Without it a failing case would be printed as a dump of the struct's bytes instead of
// its reason.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.reason;
}

// Holds no state of its own; it only gives the test body access to the case through GetParam.
class RunExportTest : public testing::TestWithParam<CommandCase> {};

// The image is a local, non-const copy because RunExport may rename it. The commit is checked
// apart from the result, so a refusal that still committed the target would fail here even with
// the right message.
TEST_P(RunExportTest, ReportsAndWrites) {
    const CommandCase& c = GetParam();
    SourceImage image = c.picture();
    MemoryTarget target;
    const ExportResult result = RunExport(image, c.nameBox, c.settings, target);
    EXPECT_EQ(result.message, c.message) << c.reason;
    EXPECT_EQ(result.written, c.written) << c.reason;
    EXPECT_EQ(target.Committed(), c.written) << c.reason;
    EXPECT_EQ(target.FileNames(), c.files) << c.reason;
}

// Says "Load a picture first!". The same text answers several states: no picture at all, missing
// pixels, a missing palette, a buffer too short for the geometry, and an image whose held name is
// empty.
const char kLoadFirst[] = "그림부터 불러오시오!";

// Takes the image by value and drops only the pixels. Name, size, depth and palette stay, so a
// refusal must come from looking at the pixels and not from an empty name.
SourceImage WithoutPixels(SourceImage image) {
    image.pixels.reset();
    return image;
}

// Meant for indexed pictures: the pixels are still there, but their indices no longer stand for
// colours.
SourceImage WithoutPalette(SourceImage image) {
    image.palette.reset();
    return image;
}

// Changes the stated depth and leaves the pixel buffer as it was. At 12 bits a 16 x 16 picture
// needs 384 bytes and Hero24 has more, so that case is refused for its depth and not for a short
// buffer.
SourceImage WithDepth(SourceImage image, std::uint16_t bits) {
    image.bitsPerPixel = bits;
    return image;
}

// Several cases pin the order of the checks as well as their results: an incomplete picture asked
// for as Compressed must get the load-first message, not the one for compressed output. GoogleTest
// numbers the cases by position, so one inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Branches, RunExportTest,
    testing::Values(
        CommandCase{"no picture: the held name is empty, the box is not read",
                    [] { return SourceImage{}; },
                    "typed",
                    Settings(OutputKind::CSource, ImageKind::Background),
                    false,
                    kLoadFirst,
                    {}},
        CommandCase{"C source under the name box's name",
                    Hero24,
                    "title",
                    Settings(OutputKind::CSource, ImageKind::Background, true),
                    true,
                    "title.c와 title.h으로 변환이 완료 되었습니다",
                    {"title.c", "title.h"}},
        CommandCase{"an empty name box names the files by their extensions",
                    Hero24,
                    "",
                    Settings(OutputKind::CSource, ImageKind::Sprite, true),
                    true,
                    ".c와 .h으로 변환이 완료 되었습니다",
                    {".c", ".h"}},
        CommandCase{"binary 24-bit: one line",
                    Hero24,
                    "hero",
                    Settings(OutputKind::Binary, ImageKind::Sprite, true),
                    true,
                    "hero.bin으로 변환이 완료 되었습니다",
                    {"hero.bin"}},
        CommandCase{"binary 8-bit sprite lists .bin and .pal",
                    Hero8,
                    "hero",
                    Settings(OutputKind::Binary, ImageKind::Sprite),
                    true,
                    "hero.bin\nhero.pal\n변환이 완료 되었습니다",
                    {"hero.bin", "hero.pal"}},
        CommandCase{"binary 8-bit background lists .bin, .map and .pal",
                    Hero8,
                    "hero",
                    Settings(OutputKind::Binary, ImageKind::Background),
                    true,
                    "hero.bin\nhero.map\nhero.pal\n변환이 완료 되었습니다",
                    {"hero.bin", "hero.pal", "hero.map"}},
        CommandCase{"binary 32-bit: only .bin is written, so only .bin is named",
                    [] {
                        // Constant pixels are enough, since this test compares the message and the
                        // file names and not the contents.
                        return test::PictureWords(
                            8, 8, 32, [](int, int) { return 0u; }, "deep");
                    },
                    "deep",
                    Settings(OutputKind::Binary, ImageKind::Sprite, false),
                    true,
                    "deep.bin으로 변환이 완료 되었습니다",
                    {"deep.bin"}},
        CommandCase{"binary 16-bit background",
                    [] {
                        // The height of 4 is no multiple of 8, yet the export succeeds even for a
                        // background, because 16-bit pixels are direct colour and are not cut into
                        // tiles.
                        return test::PictureWords(
                            12, 4, 16, [](int, int) { return 0u; }, "hi");
                    },
                    "hi",
                    Settings(OutputKind::Binary, ImageKind::Background, true),
                    true,
                    "hi.bin으로 변환이 완료 되었습니다",
                    {"hi.bin"}},
        CommandCase{"compressed is not available",
                    Hero24,
                    "hero",
                    Settings(OutputKind::Compressed, ImageKind::Sprite, true),
                    false,
                    "공사중.. ||orz.. 누가 나에게 박카스를... >_<",
                    {}},
        CommandCase{"no output kind chosen",
                    Hero24,
                    "hero",
                    Settings(OutputKind::None, ImageKind::Sprite, true),
                    false,
                    "ㅡ_ㅡa 무엇으로 출력할지 결정하지 않으면 곤란한데...",
                    {}},
        CommandCase{"cancelled load: name and geometry kept, pixels gone",
                    [] { return WithoutPixels(Hero24()); },
                    "hero",
                    Settings(OutputKind::Binary, ImageKind::Sprite, true),
                    false,
                    kLoadFirst,
                    {}},
        CommandCase{"failed palette read: indexed picture without palette",
                    [] { return WithoutPalette(Hero8()); },
                    "hero",
                    Settings(OutputKind::CSource, ImageKind::Background),
                    false,
                    kLoadFirst,
                    {}},
        CommandCase{"incomplete picture is refused before the compressed branch",
                    [] { return WithoutPixels(Hero8()); },
                    "hero",
                    Settings(OutputKind::Compressed, ImageKind::Background),
                    false,
                    kLoadFirst,
                    {}},
        CommandCase{"pixel buffer shorter than its geometry",
                    [] {
                        // The geometry still asks for 16 * 16 * 3 = 768 bytes, so 100 are too few.
                        // The name and the size are valid, which leaves the length of the buffer
                        // as the only reason to refuse.
                        SourceImage image = Hero24();
                        image.pixels->resize(100);
                        return image;
                    },
                    "hero",
                    Settings(OutputKind::CSource, ImageKind::Background),
                    false,
                    kLoadFirst,
                    {}},
        CommandCase{
            "indexed width not a multiple of 8",
            [] { return test::PictureIndexed(12, 8, 8, [](int, int) { return std::uint8_t{0}; }); },
            "pic",
            Settings(OutputKind::CSource, ImageKind::Background),
            false,
            "그림 크기가 12 x 8입니다. 팔레트 그림은 가로와 세로가 모두 8의 배수여야 "
            "타일로 변환할 수 있습니다.",
            {}},
        CommandCase{"indexed height not a multiple of 8",
                    [] {
                        // The width of 16 passes and only the height fails, as 20 is 2 * 8 + 4.
                        // The case above has it the other way round, so between them each side is
                        // shown to be checked on its own.
                        return test::PictureIndexed(16, 20, 4,
                                                    [](int, int) { return std::uint8_t{0}; });
                    },
                    "pic",
                    Settings(OutputKind::Binary, ImageKind::Sprite),
                    false,
                    "그림 크기가 16 x 20입니다. 팔레트 그림은 가로와 세로가 모두 8의 배수여야 "
                    "타일로 변환할 수 있습니다.",
                    {}},
        CommandCase{"direct colour needs no whole tiles",
                    [] {
                        // Neither 13 nor 5 is a multiple of 8; an indexed picture of this size
                        // would be refused.
                        return test::Picture24(
                            13, 5, [](int, int) { return Color{}; }, "odd");
                    },
                    "odd",
                    Settings(OutputKind::Binary, ImageKind::Background, true),
                    true,
                    "odd.bin으로 변환이 완료 되었습니다",
                    {"odd.bin"}},
        CommandCase{"a size whose byte count would overflow is refused, not multiplied",
                    [] {
                        // The two sides multiply to about 4.6e18 pixels, which a signed 64-bit
                        // number still holds, but 3 bytes for each make about 1.4e19, past its
                        // limit of 9.2e18. The buffer keeps its 16 x 16 pixels, so a wrapped
                        // product could pass for a small size and let the writers read far beyond
                        // the end.
                        SourceImage image = Hero24();
                        image.width = 0x7FFFFFFF;
                        image.height = 0x7FFFFFFF;
                        return image;
                    },
                    "hero",
                    Settings(OutputKind::Binary, ImageKind::Background, true),
                    false,
                    kLoadFirst,
                    {}},
        CommandCase{
            "a depth the writers cannot walk",
            [] { return WithDepth(Hero24(), 12); },
            "hero",
            Settings(OutputKind::CSource, ImageKind::Background),
            false,
            "12비트 그림은 변환할 수 없습니다. 1, 2, 4, 8, 16, 24, 32비트 그림만 변환합니다.",
            {}},
        CommandCase{"a name with a folder separator",
                    Hero24,
                    "../hero",
                    Settings(OutputKind::CSource, ImageKind::Background),
                    false,
                    "이름에는 '/'와 NUL 문자를 쓸 수 없습니다. 출력 파일은 출력 폴더 안에만 "
                    "만듭니다.",
                    {}},
        CommandCase{"a name with a NUL",
                    Hero24,
                    std::string("he\0ro", 5),
                    Settings(OutputKind::Binary, ImageKind::Background),
                    false,
                    "이름에는 '/'와 NUL 문자를 쓸 수 없습니다. 출력 파일은 출력 폴더 안에만 "
                    "만듭니다.",
                    {}},
        CommandCase{"a name with the temporaries' prefix",
                    Hero24,
                    ".kestrin-4000000-logo",
                    Settings(OutputKind::CSource, ImageKind::Background),
                    false,
                    "이름 '.kestrin-4000000-logo'은(는) 쓸 수 없습니다. '.kestrin-'(으)로 시작하는 "
                    "이름은 내보내는 동안 만드는 임시 파일의 이름입니다.",
                    {}},
        CommandCase{"the prefix alone",
                    Hero24,
                    ".kestrin-",
                    Settings(OutputKind::Binary, ImageKind::Background),
                    false,
                    "이름 '.kestrin-'은(는) 쓸 수 없습니다. '.kestrin-'(으)로 시작하는 이름은 "
                    "내보내는 동안 만드는 임시 파일의 이름입니다.",
                    {}},
        CommandCase{"a hidden name without the prefix's dash is the user's",
                    Hero24,
                    ".kestrin",
                    Settings(OutputKind::Binary, ImageKind::Background, true),
                    true,
                    ".kestrin.bin으로 변환이 완료 되었습니다",
                    {".kestrin.bin"}}));

// The box's text goes into the image before the output kind is looked at, so even the refused
// Compressed export leaves the new name behind.
TEST(RunExport, NameTakesTheBoxTextEvenWhenNothingIsWritten) {
    SourceImage image = Hero24();
    MemoryTarget target;
    RunExport(image, "title", Settings(OutputKind::Compressed, ImageKind::Sprite), target);
    EXPECT_EQ(image.name, "title");
}

// The counterpart of the test above: with no picture the export returns before it takes the box's
// text, so "typed" must not reach the image.
TEST(RunExport, NoPictureLeavesTheNameAlone) {
    SourceImage image;
    MemoryTarget target;
    RunExport(image, "typed", Settings(OutputKind::CSource, ImageKind::Sprite), target);
    EXPECT_EQ(image.name, "");
}

// The held name is checked before the box's text replaces it. The first export starts with "hero"
// held, so it succeeds and stores the empty name. The second finds that empty name and refuses,
// although the pixels are intact and the box now says "hero". Swapping the two steps inside
// RunExport would break this test.
TEST(RunExport, AfterAnEmptyNameEveryExportAsksForAPicture) {
    SourceImage image = Hero24();
    MemoryTarget first;
    EXPECT_TRUE(
        RunExport(image, "", Settings(OutputKind::CSource, ImageKind::Sprite), first).written);
    // A separate target, so that the file list checked at the end can only come from the second
    // export.
    MemoryTarget second;
    const ExportResult again =
        RunExport(image, "hero", Settings(OutputKind::CSource, ImageKind::Sprite), second);
    EXPECT_FALSE(again.written);
    EXPECT_EQ(again.message, kLoadFirst);
    EXPECT_TRUE(second.FileNames().empty());
}

// An 8-bit sprite is used because its exported palette is shifted to make room for the transparent
// word; that work must happen on other data than the image's own palette.
TEST(RunExport, ChangesNothingButTheName) {
    SourceImage image = Hero8();
    // Set to a real colour so that an export which reset the field to none would be noticed.
    image.transparent = {1, 2, 3};
    const SourceImage before = image;
    MemoryTarget target;
    RunExport(image, "other", Settings(OutputKind::Binary, ImageKind::Sprite), target);
    EXPECT_EQ(image.name, "other");
    EXPECT_EQ(image.pixels, before.pixels);
    EXPECT_EQ(image.palette, before.palette);
    EXPECT_EQ(image.transparent, before.transparent);
    EXPECT_EQ(image.width, before.width);
}

// Both runs share one image, so anything the first left changed in it, or kept elsewhere, would
// show as a difference in the second. The name is "hero" before and after, which keeps the input
// the same for both.
TEST(RunExport, TwoExportsInARowGiveIdenticalFiles) {
    for (const OutputKind kind : {OutputKind::CSource, OutputKind::Binary}) {
        SourceImage image = Hero8();
        MemoryTarget first;
        MemoryTarget second;
        RunExport(image, "hero", Settings(kind, ImageKind::Sprite), first);
        RunExport(image, "hero", Settings(kind, ImageKind::Sprite), second);
        // Has to stop the test on a mismatch, because the loop below asks the second target for
        // files by the first one's names.
        ASSERT_EQ(first.FileNames(), second.FileNames());
        for (const std::string& name : first.FileNames()) {
            EXPECT_EQ(first.Contents(name), second.Contents(name)) << name;
        }
    }
}

// What a caller acts on, beside the text: the command line's exit status
// tells a misfit from every other failure.
TEST(RunExport, AFailureCarriesItsKind) {
    // Hero8 has indices up to 225 and 4-bit tiles hold values up to 15, so the depth set here
    // cannot fit the picture. The same picture with the default depth is the first, successful
    // case.
    ExportSettings fourBits = Settings(OutputKind::Binary, ImageKind::Background);
    fourBits.tiles.depth = TileDepth::Bits4;
    const struct {
        const char* reason;
        std::function<SourceImage()> picture;
        std::string nameBox;
        ExportSettings settings;
        // Empty means that the export is expected to succeed, so no separate flag for written is
        // needed.
        std::optional<ErrorKind> failure;
    } cases[] = {
        {"written", Hero8, "hero", Settings(OutputKind::Binary, ImageKind::Background),
         std::nullopt},
        {"no picture", [] { return SourceImage{}; }, "hero",
         Settings(OutputKind::Binary, ImageKind::Background), ErrorKind::Malformed},
        {"part tiles",
         [] { return test::PictureIndexed(12, 8, 8, [](int, int) { return std::uint8_t{0}; }); },
         "pic", Settings(OutputKind::Binary, ImageKind::Background), ErrorKind::Unsupported},
        {"a temporary file's name", Hero8, ".kestrin-1-abcdefghij",
         Settings(OutputKind::Binary, ImageKind::Background), ErrorKind::Unsupported},
        {"no output kind", Hero8, "hero", Settings(OutputKind::None, ImageKind::Background),
         ErrorKind::Unsupported},
        {"values past 4 bits", Hero8, "hero", fourBits, ErrorKind::OptionMisfit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        SourceImage image = c.picture();
        MemoryTarget target;
        const ExportResult result = RunExport(image, c.nameBox, c.settings, target);
        // Ties the two fields together: a result is either written with no failure kind, or not
        // written and carrying one. The message is printed to show which refusal was met.
        EXPECT_EQ(result.written, !c.failure.has_value()) << result.message;
        EXPECT_EQ(result.failure, c.failure);
    }
}

}  // namespace
}  // namespace kestrin
