// SPDX-License-Identifier: MIT
#include "core/plan/export_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "test_pictures.h"

namespace kestrin {
namespace {

// The length counts elements, not bytes. Six true-colour pixels are 6 when stored as U32 words but
// 18 when stored as U8 bytes.
struct ExpectedArray {
    ArrayRole role;
    ElementType element;
    std::int64_t length;
};

// The numbers are positions in the plan's list of arrays, in the order the file holds them. An
// empty list stands for a file that is still written but defines no array, as pic.h is in most C
// cases.
struct ExpectedFile {
    std::string name;
    std::vector<std::size_t> arrays;
};

// The configure function edits freshly defaulted settings, so a case names only what it changes.
// The defaults are part of the expectations: a case that changes nothing expects a classic C pair,
// and an indexed one a background with a map.
struct PlanCase {
    const char* reason;
    std::function<SourceImage()> picture;
    std::function<void(ExportSettings&)> configure;
    PictureLayout layout;
    std::vector<ExpectedArray> arrays;
    std::vector<ExpectedFile> files;
};

// Gives the direct-colour cases their 6 pixels. The expected file names start with "pic", so they
// depend on the name this helper gives the image.
SourceImage Direct3x2() {
    return test::WorkedExample();
}

// 16 x 8, 8 bits: two tiles, both of index 0.
SourceImage Indexed16x8() {
    return test::PictureIndexed(16, 8, 8, [](int, int) { return std::uint8_t{0}; });
}

// A single tile. Its expected data is 64 bytes and not 8, because the export widens each 1-bit
// pixel to a byte at the default tile depth.
SourceImage OneBit8x8() {
    return test::PictureIndexed(8, 8, 1, [](int, int) { return std::uint8_t{0}; });
}

using enum ArrayRole;
using enum ElementType;

// Lengths worked out by hand from the sizes: 3 x 2 pixels; 16 x 8 pixels are
// 2 tiles of 64 bytes (32 at 4 bits), 2 map entries; a 1-bit sprite's palette
// is its 2 entries after the transparent word; an 8-bit sprite's 256 words
// are the transparent one and entries 0 to 254.
const PlanCase kCases[] = {
    {"RGB565: one array of words in the classic source",
     Direct3x2,
     [](ExportSettings&) {},
     PictureLayout::Bitmap,
     {{Data, U16, 6}},
     {{"pic.c", {0}}, {"pic.h", {}}}},
    {"true colour: the classic header defines the words",
     Direct3x2,
     [](ExportSettings& s) { s.trueColor = true; },
     PictureLayout::Bitmap,
     {{Data, U32, 6}},
     {{"pic.c", {}}, {"pic.h", {0}}}},
    {"true colour in binary: three bytes a pixel",
     Direct3x2,
     [](ExportSettings& s) {
         s.trueColor = true;
         s.outputKind = OutputKind::Binary;
     },
     PictureLayout::Bitmap,
     {{Data, U8, 18}},
     {{"pic.bin", {0}}}},
    {"true colour in assembly: words, as in C",
     Direct3x2,
     [](ExportSettings& s) {
         s.trueColor = true;
         s.outputKind = OutputKind::Assembly;
     },
     PictureLayout::Bitmap,
     {{Data, U32, 6}},
     {{"pic.s", {0}}, {"pic.h", {}}}},
    {"a background's tiles, palette and map, one binary file each",
     Indexed16x8,
     [](ExportSettings& s) { s.outputKind = OutputKind::Binary; },
     PictureLayout::Tiles,
     {{Data, U8, 128}, {Palette, U16, 256}, {Map, U16, 2}},
     {{"pic.bin", {0}}, {"pic.pal", {1}}, {"pic.map", {2}}}},
    {"an 8-bit sprite: no map, 256 palette words",
     Indexed16x8,
     [](ExportSettings& s) { s.imageKind = ImageKind::Sprite; },
     PictureLayout::Tiles,
     {{Data, U8, 128}, {Palette, U16, 256}},
     {{"pic.c", {0, 1}}, {"pic.h", {}}}},
    {"a 1-bit sprite keeps both entries after the transparent word",
     OneBit8x8,
     [](ExportSettings& s) {
         s.imageKind = ImageKind::Sprite;
         // The only case in the modern style. The arrays are expected in the source and none in
         // the header, the same split as for the classic indexed pictures.
         s.output.cStyle = CStyle::Modern;
     },
     PictureLayout::Tiles,
     {{Data, U8, 64}, {Palette, U16, 3}},
     {{"pic.c", {0, 1}}, {"pic.h", {}}}},
    {"4-bit tiles: half the bytes, 16 palette words",
     Indexed16x8,
     [](ExportSettings& s) { s.tiles.depth = TileDepth::Bits4; },
     PictureLayout::Tiles,
     {{Data, U8, 64}, {Palette, U16, 16}, {Map, U16, 2}},
     {{"pic.c", {0, 1, 2}}, {"pic.h", {}}}},
    {"two equal tiles stored once",
     Indexed16x8,
     [](ExportSettings& s) { s.tiles.dedup = TileDedup::Exact; },
     PictureLayout::Tiles,
     {{Data, U8, 64}, {Palette, U16, 256}, {Map, U16, 2}},
     {{"pic.c", {0, 1, 2}}, {"pic.h", {}}}},
    // RLE of 128 zero bytes: a 4-byte header and one run (flag, byte) padded
    // to 8 bytes, 2 words; of the map's 0, 0, 1, 0: the header, a literal
    // flag and 4 bytes, padded to 12 bytes, 3 words. The palette stays raw.
    {"streams are words; the palette is not compressed",
     Indexed16x8,
     [](ExportSettings& s) { s.output.compression = CompressionMethod::Rle; },
     PictureLayout::Tiles,
     {{Data, U32, 2}, {Palette, U16, 256}, {Map, U32, 3}},
     {{"pic.c", {0, 1, 2}}, {"pic.h", {}}}},
    {"the assembly source defines every array",
     Indexed16x8,
     [](ExportSettings& s) { s.outputKind = OutputKind::Assembly; },
     PictureLayout::Tiles,
     {{Data, U8, 128}, {Palette, U16, 256}, {Map, U16, 2}},
     {{"pic.s", {0, 1, 2}}, {"pic.h", {}}}},
};

// Checks the plan alone, without writing anything: first the arrays with their sources, then the
// files that refer to them by position.
TEST(ExportPlan, NamesEveryFileAndArray) {
    for (const PlanCase& c : kCases) {
        SCOPED_TRACE(c.reason);
        const SourceImage image = c.picture();
        ExportSettings settings;
        c.configure(settings);
        const ExportPlan plan = PlanExport(image, settings);
        EXPECT_EQ(plan.layout, c.layout);
        // The counts of arrays and files are asserted, not just expected, since the loops after
        // them index the plan by the positions of the expected lists.
        ASSERT_EQ(plan.arrays.size(), c.arrays.size());
        for (std::size_t k = 0; k < c.arrays.size(); ++k) {
            const PlannedArray& array = plan.arrays[k];
            EXPECT_EQ(array.role, c.arrays[k].role) << k;
            EXPECT_EQ(array.element, c.arrays[k].element) << k;
            EXPECT_EQ(array.length, c.arrays[k].length) << k;
            // The source yields exactly what the plan states.
            EXPECT_EQ(array.source->Element(), array.element) << k;
            // For compressed arrays this also shows that the length of the stream is already known
            // when the plan is made: 128 zero bytes under RLE must give a source of exactly 2
            // words.
            EXPECT_EQ(static_cast<std::int64_t>(array.source->Length()), array.length) << k;
        }
        ASSERT_EQ(plan.files.size(), c.files.size());
        for (std::size_t k = 0; k < c.files.size(); ++k) {
            EXPECT_EQ(plan.files[k].name, c.files[k].name);
            EXPECT_EQ(plan.files[k].arrays, c.files[k].arrays) << c.files[k].name;
        }
    }
}

// Every source's bytes are its values cut to the element, little-endian, and
// a range of items yields what the whole array holds there: the text frames
// read the values, the binary frame and the compression the bytes.
TEST(ExportPlan, SourcesBytesAreTheirValuesAndRangesAgree) {
    // 32-bit pixels whose colour at (1, 0) is the transparent one.
    SourceImage keyed = test::PictureWords(5, 3, 32, [](int x, int y) {
        // The largest sum, at (4, 2), is 0xFE801A, so the colour never carries into the top byte,
        // which stays 0xFF. At (1, 0) the pixel is 0xFF3F1F05, and its lower three bytes are the
        // transparent colour set below.
        return 0xFF000000u | (static_cast<std::uint32_t>(x) * 0x3F1F05u +
                              static_cast<std::uint32_t>(y) * 0x010203u);
    });
    keyed.transparent = {0x3F, 0x1F, 0x05};
    for (const PlanCase& c : kCases) {
        for (const bool bgr555a : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.reason << (bgr555a ? ", BGR555A" : ""));
            // The second pass swaps direct-colour pictures for the keyed one, so that a
            // transparent pixel goes through the sources. Indexed pictures stay as they are. The
            // keyed picture is 5 x 3, so the lengths listed in the case do not apply here and are
            // not compared.
            const SourceImage image = c.picture().IsIndexed() || !bgr555a ? c.picture() : keyed;
            ExportSettings settings;
            c.configure(settings);
            // True-colour cases keep their format; for them the second pass only brings other
            // pixels.
            if (bgr555a && !settings.trueColor) settings.color.format = ColorFormat::Bgr555a;
            // The plan is a temporary, but the loop binds to its member, which keeps the whole
            // plan alive until the loop ends. Calling a function on the plan that returned a
            // reference would not.
            for (const PlannedArray& array : PlanExport(image, settings).arrays) {
                const ValueSource& source = *array.source;
                // Ranges are given in items, and an item may hold several values, so an offset
                // into the values is the item number times ValuesPerItem.
                const std::size_t items = source.ItemCount();
                const std::size_t perItem = source.ValuesPerItem();
                const std::size_t width = ElementBytes(source.Element());
                std::vector<std::uint32_t> values(source.Length());
                source.Values(0, items, values.data());
                std::vector<std::uint8_t> bytes(source.Length() * width);
                source.Bytes(0, items, bytes.data());
                for (std::size_t k = 0; k < values.size(); ++k) {
                    for (std::size_t b = 0; b < width; ++b) {
                        // For a two-byte element with the value 0x1234, b = 0 expects 0x34 and b =
                        // 1 expects 0x12. The assertion ends the test at the first wrong byte
                        // instead of reporting each one after it.
                        ASSERT_EQ(bytes[k * width + b],
                                  static_cast<std::uint8_t>(values[k] >> (8 * b)))
                            << "value " << k;
                    }
                }
                // The last item alone, and all but the first.
                for (const std::size_t first : {items - 1, std::size_t{1}}) {
                    // With a single item the start at 1 would be an empty range and is skipped,
                    // while items - 1 is 0 and reads the whole array again. With no items, items -
                    // 1 wraps to a huge number and is skipped here too.
                    if (first >= items) continue;
                    std::vector<std::uint32_t> part((items - first) * perItem);
                    // The second argument is the end of the range, not a count: from 1 to 6 yields
                    // 5 items. The output starts at the front of the buffer whatever the first
                    // item is, hence the shifted start in the comparison.
                    source.Values(first, items, part.data());
                    EXPECT_TRUE(
                        std::equal(part.begin(), part.end(),
                                   values.begin() + static_cast<std::ptrdiff_t>(first * perItem)))
                        << "from item " << first;
                }
            }
        }
    }
}

// Planning one of these kinds is an error of the caller and throws. RunExport has to answer them
// with a message before it plans, as its own tests expect.
TEST(ExportPlan, TheDialogsKindsThatWriteNothingHaveNoPlan) {
    for (const OutputKind kind : {OutputKind::Compressed, OutputKind::None}) {
        ExportSettings dialogOnly;
        dialogOnly.outputKind = kind;
        EXPECT_THROW(PlanExport(Indexed16x8(), dialogOnly), std::logic_error);
    }
}

}  // namespace
}  // namespace kestrin
