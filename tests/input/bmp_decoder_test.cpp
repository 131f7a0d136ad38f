// SPDX-License-Identifier: MIT
#include "input/bmp_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bmp_fixtures.h"
#include "input/preview_image.h"

namespace kestrin {
namespace {

using fixtures::BmpParts;
using fixtures::BuildBmp;
using fixtures::Bytes;
using fixtures::ColorTable;
using fixtures::PaddedRows;
using fixtures::Put16;
using fixtures::Put32;

// Compares what decoding produces, including whether the palette and masks are present at all; the
// picture's name is not looked at.
bool SamePicture(const SourceImage& a, const SourceImage& b) {
    return a.width == b.width && a.height == b.height && a.bytesPerRow == b.bytesPerRow &&
           a.bitsPerPixel == b.bitsPerPixel && a.paletteCount == b.paletteCount &&
           a.palette == b.palette && a.pixels == b.pixels && a.masks == b.masks;
}

// Decodes through both entries: the one that copies out of the file's bytes and
// the one that rearranges them in place must agree.
// Decodes from the first bytes only, reading the rows from `rows`, which
// the file claims to be `file`'s length: what the loader does with a file.
std::optional<DecodeResult> DecodeFromRows(const Bytes& file, const Bytes& rows) {
    const Bytes head(file.begin(),
                     file.begin() + static_cast<std::ptrdiff_t>(
                                        std::min<std::uint64_t>(file.size(), kBmpHeadBytes)));
    return DecodeBmpRows(
        head, file.size(), [&](std::uint64_t offset, std::uint8_t* out, std::size_t size) {
            const std::size_t got =
                offset >= rows.size() ? 0 : std::min<std::size_t>(size, rows.size() - offset);
            std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(offset), got, out);
            return got;
        });
}

bool IsRle(const Bytes& file) {
    return file.size() >= 34 && (file[30] == 1 || file[30] == 2);
}

SourceImage DecodeOk(const Bytes& file) {
    DecodeResult result = DecodeBmp(file);
    EXPECT_FALSE(result.error.has_value()) << (result.error ? result.error->what() : "");
    if (!result.picture) {
        ADD_FAILURE() << "no picture";
        return {};
    }
    DecodeResult inPlace = DecodeBmp(Bytes(file));
    EXPECT_TRUE(inPlace.picture && SamePicture(*inPlace.picture, *result.picture))
        << "decoding in place gave another picture";
    const std::optional<DecodeResult> fromRows = DecodeFromRows(file, file);
    if (fromRows) {
        EXPECT_TRUE(fromRows->picture && SamePicture(*fromRows->picture, *result.picture))
            << "reading the rows gave another picture";
    } else {
        EXPECT_TRUE(IsRle(file)) << "an uncompressed picture not read by its rows";
    }
    return *result.picture;
}

// ---------------------------------------------------------------------------
// Forms no encoder writes, built by hand, with their exact decoded bytes.

struct FormCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    // Shown with any failed check of the case, through SCOPED_TRACE.
    const char* reason;
    // Builds the file on demand.
    std::function<Bytes()> file;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
    // Decoded rows are padded to an even number of bytes, unlike the file's multiples of 4: five
    // 8-bit pixels give 6 here and 8 in the file.
    std::int32_t bytesPerRow;
    Bytes palette;  // the whole expected palette, paletteCount x 4 bytes
    // All rows, top row first, with their filler bytes, which must be zero.
    Bytes pixels;
    // Set for 16 and 32 bits a pixel and empty for every other depth.
    std::optional<ChannelMasks> masks;
};

Bytes Zeros(std::size_t count) {
    return Bytes(count, 0);
}

// Three pixels a row, two rows: the file's rows are 12 bytes, ours 10.
const std::vector<Bytes> kRgbRowsTopFirst = {{10, 11, 12, 13, 14, 15, 16, 17, 18},
                                             {1, 2, 3, 4, 5, 6, 7, 8, 9}};
// Each row is 9 bytes of pixels and one zero of filler. This and the helpers' constants must stay
// above kForms, which copies them while the file's globals are set up in order.
const Bytes kRgbPixels = {10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0};

// Gives one picture in either row order. The rows start top first and are swapped for a positive
// height, so both variants must decode to kRgbPixels.
Bytes Rgb24(bool topDown) {
    std::vector<Bytes> rows = kRgbRowsTopFirst;
    if (!topDown) {
        std::swap(rows[0], rows[1]);
    }
    return BuildBmp({.width = 3, .height = topDown ? -2 : 2, .pixelData = PaddedRows(rows)});
}

// RLE8, 5 x 3: a run, a literal whose last pixel lies past the right edge, an
// end of line, a move that skips the middle row, a run past the edge, the end.
Bytes Rle8Picture() {
    // Traced from the bottom row: 3, 7 writes 7 7 7, then the literal 1 2 3 fills the last two
    // places and its 3 is dropped. After the end of line, the move 2, 1 goes from (0, 1) to (2,
    // 2), where four 9s are cut to three. Top first this reads 0 0 9 9 9, an empty row and 7 7 7 1
    // 2. The file is 80 bytes long, 18 of them stream, and the cuts in kRefusals count on that.
    return BuildBmp({.width = 5,
                     .height = 3,
                     .bitsPerPixel = 8,
                     .compression = 1,
                     .colorsUsed = 2,
                     .colorTable = ColorTable({0x01020300, 0x04050600}),
                     .pixelData = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 4, 9, 0, 1}});
}

// RLE4, 5 x 2: a run of alternating nibbles past the edge, an end of line, a
// literal of five pixels padded to an even byte count, the end.
Bytes Rle4Picture() {
    // The run 6, 0x12 writes 1 2 1 2 1 and drops its sixth pixel. The literal's five pixels 3 4 5
    // 6 7 take three bytes, so a zero byte follows to make the count even before the end code.
    return BuildBmp({.width = 5,
                     .height = 2,
                     .bitsPerPixel = 4,
                     .compression = 2,
                     .colorsUsed = 1,
                     .colorTable = ColorTable({0xAABBCC00}),
                     .pixelData = {6, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 1}});
}

// Extends the given entries with zero bytes to count entries, as a decoded palette has 2 to the
// power of the depth, however few the file supplies.
Bytes PaletteOf(const std::vector<std::uint32_t>& entries, std::size_t count) {
    Bytes palette = ColorTable(entries);
    palette.resize(count * 4, 0);
    return palette;
}

// One row per header size, depth, mask layout or RLE feature. The fields after the builder are the
// expected width, height, depth, row size, palette, pixels and masks; direct-colour rows leave the
// palette empty.
const FormCase kForms[] = {
    {"Rgb24BottomUp",
     "the usual row order: the file's last row is our first; filler zero",
     [] { return Rgb24(false); },
     3,
     2,
     24,
     10,
     {},
     kRgbPixels,
     std::nullopt},
    {"Rgb24TopDown",
     "a negative height stores the top row first; same picture",
     [] { return Rgb24(true); },
     3,
     2,
     24,
     10,
     {},
     kRgbPixels,
     std::nullopt},
    {"Indexed8TopDownShortTable", "three entries given; the rest of the 256 are black",
     [] {
         // The fourth byte of an entry, here 0x7F and 0xFF, is expected back unchanged. As the
         // height is negative, the rows come out in the order given, each cut from 8 bytes to 6.
         return BuildBmp({.width = 5,
                          .height = -2,
                          .bitsPerPixel = 8,
                          .colorsUsed = 3,
                          .colorTable = ColorTable({0x01020300, 0x0405067F, 0x070809FF}),
                          .pixelData = PaddedRows({{0, 1, 2, 1, 0}, {2, 2, 1, 1, 0}})});
     },
     5, 2, 8, 6, PaletteOf({0x01020300, 0x0405067F, 0x070809FF}, 256),
     Bytes{0, 1, 2, 1, 0, 0, 2, 2, 1, 1, 0, 0}, std::nullopt},
    {"Indexed2", "2 bits a pixel, leftmost in the top bits; bits past the edge cleared",
     [] {
         // The first row given is the bottom one. Five pixels use ten bits, so the second byte
         // keeps its top two: 0x7F becomes 0x40 and 0x95 becomes 0x80.
         return BuildBmp(
             {.width = 5,
              .height = 2,
              .bitsPerPixel = 2,
              .colorTable = ColorTable({0x11111100, 0x22222200, 0x33333300, 0x44444400}),
              .pixelData = PaddedRows({{0xF0, 0x95}, {0x1B, 0x7F}})});
     },
     5, 2, 2, 2, ColorTable({0x11111100, 0x22222200, 0x33333300, 0x44444400}),
     Bytes{0x1B, 0x40, 0xF0, 0x80}, std::nullopt},
    {"Indexed1ShortTable", "one entry given at 1 bit; 13 pixels need two bytes",
     [] {
         // Thirteen pixels leave five bits in the second byte, so 0x5F (0101 1111) becomes 0x58
         // (0101 1000).
         return BuildBmp({.width = 13,
                          .height = 1,
                          .bitsPerPixel = 1,
                          .colorsUsed = 1,
                          .colorTable = ColorTable({0x10203040}),
                          .pixelData = PaddedRows({{0xA5, 0x5F}})});
     },
     13, 1, 1, 2, PaletteOf({0x10203040}, 2), Bytes{0xA5, 0x58}, std::nullopt},
    {"Indexed4ShortTable", "five entries at 4 bits; three pixel bytes and a filler byte",
     [] {
         // An entry such as 1u << 8 is a red of 1 in ColorTable's byte order. The fifth pixel is
         // the high nibble of 0x4F and the low one is cleared, giving 0x40.
         return BuildBmp({.width = 5,
                          .height = 1,
                          .bitsPerPixel = 4,
                          .colorsUsed = 5,
                          .colorTable = ColorTable({1u << 8, 2u << 8, 3u << 8, 4u << 8, 5u << 8}),
                          .pixelData = PaddedRows({{0x01, 0x23, 0x4F}})});
     },
     5, 1, 4, 4, PaletteOf({1u << 8, 2u << 8, 3u << 8, 4u << 8, 5u << 8}, 16),
     Bytes{0x01, 0x23, 0x40, 0x00}, std::nullopt},
    {"ColorsUsedAboveDepth", "a count above 2^bpp is capped; only 2 entries are read",
     [] {
         // Taken literally, 300 entries would need 1200 bytes, far more than the file has. With
         // the count capped at 2 the table ends at byte 62, where the pixel offset points.
         return BuildBmp({.width = 2,
                          .height = 1,
                          .bitsPerPixel = 1,
                          .colorsUsed = 300,
                          .colorTable = ColorTable({0x01020304, 0x05060708}),
                          .pixelData = PaddedRows({{0x40}})});
     },
     2, 1, 1, 2, ColorTable({0x01020304, 0x05060708}), Bytes{0x40, 0x00}, std::nullopt},
    {"CoreHeader1", "12-byte header: 3-byte entries, reserved byte 0",
     [] {
         // Two entries of 3 bytes follow the header, and each gains a zero fourth byte when
         // decoded. 0xBF begins with the bits 1 0, the two pixels; the six bits after them are
         // cleared.
         return BuildBmp({.headerSize = 12,
                          .width = 2,
                          .height = 1,
                          .bitsPerPixel = 1,
                          .colorTable = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60},
                          .pixelData = PaddedRows({{0xBF}})});
     },
     2, 1, 1, 2, Bytes{0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0}, Bytes{0x80, 0x00}, std::nullopt},
    {"CoreHeader2", "the 12-byte header takes every depth the others take",
     [] {
         // 0x1B holds the indices 0, 1, 2 and 3. The row is three pixels wide, so the last pair of
         // bits is cleared and 0x18 remains.
         return BuildBmp({.headerSize = 12,
                          .width = 3,
                          .height = 1,
                          .bitsPerPixel = 2,
                          .colorTable = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                          .pixelData = PaddedRows({{0x1B}})});
     },
     3, 1, 2, 2, Bytes{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0}, Bytes{0x18, 0x00},
     std::nullopt},
    {"CoreHeader24",
     "12-byte header, direct colour",
     [] {
         // The depth is the builder's default of 24. A single pixel takes 3 bytes, and here the
         // file and the decoded row both pad it to 4.
         return BuildBmp(
             {.headerSize = 12, .width = 1, .height = 1, .pixelData = PaddedRows({{1, 2, 3}})});
     },
     1,
     1,
     24,
     4,
     {},
     Bytes{1, 2, 3, 0},
     std::nullopt},
    {"Rgb16Defaults",
     "16 bits without masks: 5-5-5 recorded, words as stored",
     [] {
         // The words are 0x7C1F and 0x83E0. The second has bit 15 set, which no default mask
         // covers, and it must still come through unchanged.
         return BuildBmp(
             {.width = 2, .height = 1, .bitsPerPixel = 16, .pixelData = {0x1F, 0x7C, 0xE0, 0x83}});
     },
     2,
     1,
     16,
     4,
     {},
     Bytes{0x1F, 0x7C, 0xE0, 0x83},
     ChannelMasks{0x7C00, 0x03E0, 0x001F}},
    {"Bitfields16AfterInfoHeader",
     "masks follow a 40-byte header; odd width",
     [] {
         // The builder appends the masks behind the header, so the pixels start at 54 + 12 = 66.
         // Three pixels are 6 bytes: padded to 8 in the file, but already even for the decoded
         // row.
         return BuildBmp({.width = 3,
                          .height = 1,
                          .bitsPerPixel = 16,
                          .compression = 3,
                          .masks = {0xF800, 0x07E0, 0x001F},
                          .pixelData = PaddedRows({{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00}})});
     },
     3,
     1,
     16,
     6,
     {},
     Bytes{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00},
     ChannelMasks{0xF800, 0x07E0, 0x001F}},
    {"Bitfields16In52ByteHeader",
     "the 52-byte header holds the three masks",
     [] {
         // The masks lie at byte 54 here as well, but inside the header, so a decoder must not
         // skip another 12 bytes. The two rows are swapped into top-first order and lose two bytes
         // of padding each.
         return BuildBmp({.headerSize = 52,
                          .width = 1,
                          .height = 2,
                          .bitsPerPixel = 16,
                          .compression = 3,
                          .masks = {0x0F00, 0x00F0, 0x000F},
                          .pixelData = PaddedRows({{0x34, 0x12}, {0x78, 0x56}})});
     },
     1,
     2,
     16,
     2,
     {},
     Bytes{0x78, 0x56, 0x34, 0x12},
     ChannelMasks{0x0F00, 0x00F0, 0x000F}},
    {"Bitfields32In56ByteHeader",
     "the 56-byte header adds an alpha mask; 10-10-10",
     [] {
         // Four masks are given and three are expected: the alpha mask is not recorded. The
         // ten-bit channels also show that masks wider than a byte are accepted and the pixel's
         // bytes left as stored.
         return BuildBmp({.headerSize = 56,
                          .width = 1,
                          .height = 1,
                          .bitsPerPixel = 32,
                          .compression = 3,
                          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
                          .pixelData = {1, 2, 3, 4}});
     },
     1,
     1,
     32,
     4,
     {},
     Bytes{1, 2, 3, 4},
     ChannelMasks{0x3FF00000, 0x000FFC00, 0x000003FF}},
    {"AlphaBitfields32",
     "BI_ALPHABITFIELDS: four masks after a 40-byte header",
     [] {
         // Red lies in the lowest byte, the reverse of the usual order, so a decoder that fell
         // back on default masks would fail here. The fourth mask moves the pixels to 54 + 16 =
         // 70.
         return BuildBmp({.width = 1,
                          .height = 1,
                          .bitsPerPixel = 32,
                          .compression = 6,
                          .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
                          .pixelData = {5, 6, 7, 8}});
     },
     1,
     1,
     32,
     4,
     {},
     Bytes{5, 6, 7, 8},
     ChannelMasks{0x000000FF, 0x0000FF00, 0x00FF0000}},
    {"V4Rgb32IgnoresHeaderMasks",
     "masks in a V4 header count only with BI_BITFIELDS",
     [] {
         // Compression is left at 0, so the header's masks 1, 2, 4 and 8 must give way to the
         // default 8-8-8 ones.
         return BuildBmp({.headerSize = 108,
                          .width = 1,
                          .height = 1,
                          .bitsPerPixel = 32,
                          .masks = {0x1, 0x2, 0x4, 0x8},
                          .pixelData = {9, 8, 7, 6}});
     },
     1,
     1,
     32,
     4,
     {},
     Bytes{9, 8, 7, 6},
     ChannelMasks{0xFF0000, 0x00FF00, 0x0000FF}},
    {"V5Bitfields16",
     "the 124-byte header with 4-4-4 masks",
     [] {
         // The header runs to byte 138, well beyond the masks; the expected bytes show that the
         // pixels are found after its full length.
         return BuildBmp({.headerSize = 124,
                          .width = 1,
                          .height = 1,
                          .bitsPerPixel = 16,
                          .compression = 3,
                          .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
                          .pixelData = PaddedRows({{0xAB, 0xCD}})});
     },
     1,
     1,
     16,
     2,
     {},
     Bytes{0xAB, 0xCD},
     ChannelMasks{0x0F00, 0x00F0, 0x000F}},
    {"Rle8", "runs, a literal and a run past the edge dropped, a skipped row of index 0",
     Rle8Picture, 5, 3, 8, 6, PaletteOf({0x01020300, 0x04050600}, 256),
     Bytes{0, 0, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 7, 7, 7, 1, 2, 0}, std::nullopt},
    {"Rle4", "alternating nibbles, a run past the edge, an odd literal with padding", Rle4Picture,
     5, 2, 4, 4, PaletteOf({0xAABBCC00}, 16), Bytes{0x34, 0x56, 0x70, 0x00, 0x12, 0x12, 0x10, 0x00},
     std::nullopt},
    {"Rle8MovePastTheTop", "a move beyond the last row: what follows is dropped, not refused",
     [] {
         // One 5 goes into the bottom left corner, then the move raises the row from 0 to 5 in a
         // picture of two. The run of 9s must write nothing, which leaves the lone 5 in the second
         // decoded row.
         return BuildBmp({.width = 2,
                          .height = 2,
                          .bitsPerPixel = 8,
                          .compression = 1,
                          .colorTable = Zeros(1024),
                          .pixelData = {1, 5, 0, 2, 0, 5, 2, 9, 0, 1}});
     },
     2, 2, 8, 2, Zeros(1024), Bytes{0, 0, 5, 0}, std::nullopt},
    {"Rle4MoveRight", "a move within the row leaves index 0 behind it",
     [] {
         // The move 2, 0 skips two pixels without changing the row, and the run 2, 0xAB then
         // writes A and B.
         return BuildBmp({.width = 4,
                          .height = 1,
                          .bitsPerPixel = 4,
                          .compression = 2,
                          .colorTable = Zeros(64),
                          .pixelData = {0, 2, 2, 0, 2, 0xAB, 0, 1}});
     },
     4, 1, 4, 2, Zeros(64), Bytes{0x00, 0xAB}, std::nullopt},
};

// An empty class of its own gives this table a suite name separate from the other two.
class HandBuiltForms : public ::testing::TestWithParam<FormCase> {};

// Holds every decoded property against the row of kForms, after DecodeOk has made sure that both
// entries agree.
TEST_P(HandBuiltForms, DecodeToExactBytes) {
    const FormCase& form = GetParam();
    SCOPED_TRACE(form.reason);
    const SourceImage picture = DecodeOk(form.file());
    EXPECT_EQ(picture.width, form.width);
    EXPECT_EQ(picture.height, form.height);
    EXPECT_EQ(picture.bitsPerPixel, form.bitsPerPixel);
    EXPECT_EQ(picture.bytesPerRow, form.bytesPerRow);
    // An indexed picture counts 2 to the power of its depth, 256 at 8 bits, whatever the file's
    // table held; direct colour counts 0.
    EXPECT_EQ(picture.paletteCount, form.bitsPerPixel <= 8 ? 1 << form.bitsPerPixel : 0);
    // For direct colour the palette must be absent and not merely empty, so the row's empty list
    // is replaced by nullopt.
    EXPECT_EQ(picture.palette, form.bitsPerPixel <= 8 ? std::optional(form.palette) : std::nullopt);
    EXPECT_EQ(picture.pixels, form.pixels);
    EXPECT_EQ(picture.masks, form.masks);
}

// The lambda turns each row's name into the test's name, so a failure shows the case and not just
// its position.
INSTANTIATE_TEST_SUITE_P(Decoder, HandBuiltForms, ::testing::ValuesIn(kForms),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---------------------------------------------------------------------------
// Harmless oddities: the file decodes exactly as its clean version does.

struct OddityCase {
    // Serves as the test's name, under the same limits as in FormCase.
    const char* name;
    const char* reason;
    // Builds the normal file, whose decoded picture is the expected result.
    std::function<Bytes()> clean;
    // Changes a copy of that file in place; it may also make it longer or shorter.
    std::function<void(Bytes&)> alter;
};

// The base file for most altered and refused cases. Its headers fill bytes 0 to 53, the two
// colours 54 to 61 and two padded rows of 4 bytes 62 to 69, so it is 70 bytes long. The offsets
// and cut lengths in the tables below depend on this layout.
Bytes Indexed8() {
    return BuildBmp({.width = 3,
                     .height = 2,
                     .bitsPerPixel = 8,
                     .colorsUsed = 2,
                     .colorTable = ColorTable({0x01020300, 0x04050600}),
                     .pixelData = PaddedRows({{1, 0, 1}, {0, 1, 0}})});
}

// Inserts six bytes in front of the pixels and moves the offset along by six, from 62 to 68 for
// Indexed8. The filler is 0xEE, so a decoder that read the pixels right after the colour table
// would get a different picture.
Bytes WithGapBeforePixels(Bytes file) {
    // One byte is enough to read the offset as long as it is below 256.
    const std::size_t offset = file[fixtures::kPixelOffsetField];
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(offset), 6, 0xEE);
    Put32(file, fixtures::kPixelOffsetField, static_cast<std::uint32_t>(offset + 6));
    return file;
}

// Each row changes something that the decoded picture must not depend on. Cutting 3 bytes from
// Rgb24 removes just the padding of the last row, as 9 pixel bytes are padded to 12.
const OddityCase kOddities[] = {
    {"PlanesZero", "the planes field is not used", Indexed8,
     [](Bytes& f) { Put16(f, fixtures::kPlanesField, 0); }},
    {"PlanesSeven", "the planes field is not used", Indexed8,
     [](Bytes& f) { Put16(f, fixtures::kPlanesField, 7); }},
    {"Densities", "the densities are not used", Indexed8,
     [](Bytes& f) {
         // The two densities get opposite extremes, so neither a huge value nor a zero may matter.
         Put32(f, fixtures::kDensityField, 0xFFFFFFFF);
         Put32(f, fixtures::kDensityField + 4, 0);
     }},
    {"FileSizeZero", "the file-size field is not trusted", Indexed8,
     [](Bytes& f) { Put32(f, fixtures::kFileSizeField, 0); }},
    {"FileSizeHuge", "the file-size field is not trusted", Indexed8,
     [](Bytes& f) { Put32(f, fixtures::kFileSizeField, 0xFFFFFFFF); }},
    {"ImageSizeHuge", "the image-size field is not trusted", Indexed8,
     [](Bytes& f) { Put32(f, fixtures::kImageSizeField, 0xFFFFFFFF); }},
    {"ImageSizeWrongForRle", "an RLE stream runs to its end code, whatever the field says",
     Rle8Picture, [](Bytes& f) { Put32(f, fixtures::kImageSizeField, 3); }},
    {"ColorsImportant", "the important-colours count is not used", Indexed8,
     [](Bytes& f) { Put32(f, fixtures::kColorsImportantField, 999); }},
    {"LastRowPaddingMissing", "the last row's pixels are all there", [] { return Rgb24(false); },
     [](Bytes& f) { f.resize(f.size() - 3); }},
    {"TrailingBytes", "bytes after the pixels are ignored", [] { return Rgb24(true); },
     [](Bytes& f) {
         // Five more bytes follow the last row, which is complete with its padding.
         f.insert(f.end(), {1, 2, 3, 4, 5});
     }},
    {"GapBeforePixels", "the pixel offset may leave a gap after the colour table", Indexed8,
     [](Bytes& f) { f = WithGapBeforePixels(f); }},
    {"RleAfterEndCode", "anything after the end code is ignored", Rle8Picture,
     [](Bytes& f) {
         // These bytes would read as a further run and an end of line if the decoder went on after
         // the end code.
         f.insert(f.end(), {5, 5, 0, 0, 7});
     }},
    {"RleWithoutEndCode", "every row ended by an end of line: nothing is missing", Rle4Picture,
     [](Bytes& f) {
         f.resize(f.size() - 2);
         f.insert(f.end(), {0, 0});
     }},
};

// Bound to kOddities below.
class Oddities : public ::testing::TestWithParam<OddityCase> {};

// Takes the expected values from decoding the clean file, so a row needs no byte lists of its own.
// Whether the clean picture is itself right is for the other tests to show.
TEST_P(Oddities, DecodeAsTheCleanFile) {
    const OddityCase& oddity = GetParam();
    SCOPED_TRACE(oddity.reason);
    const Bytes clean = oddity.clean();
    // The alteration works on a copy, as the clean bytes are still needed for the comparison and
    // for decoding.
    Bytes odd = clean;
    oddity.alter(odd);
    // Guards against an alteration that changes nothing, which would make the comparison below
    // pass without testing anything.
    ASSERT_NE(odd, clean);
    const SourceImage expected = DecodeOk(clean);
    const SourceImage actual = DecodeOk(odd);
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    EXPECT_EQ(actual.bitsPerPixel, expected.bitsPerPixel);
    EXPECT_EQ(actual.palette, expected.palette);
    EXPECT_EQ(actual.pixels, expected.pixels);
    EXPECT_EQ(actual.masks, expected.masks);
}

INSTANTIATE_TEST_SUITE_P(Decoder, Oddities, ::testing::ValuesIn(kOddities),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// ---------------------------------------------------------------------------
// Refusals: one row per decision, with the kind and a telling part of the reason.

struct RefusalCase {
    const char* name;
    const char* reason;
    std::function<Bytes()> file;
    ErrorKind kind;
    const char* text;  // a part of the reason the user must see
};

// Takes the file by value and returns it, so that a table row can build and alter a file in one
// expression.
Bytes Altered(Bytes file, const std::function<void(Bytes&)>& alter) {
    alter(file);
    return file;
}

// A 70-byte file with its masks in bytes 54 to 65 and a single padded pixel after them. Apart from
// the masks the file is sound, so a refusal must be about them.
Bytes Bitfields16(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return BuildBmp({.width = 1,
                     .height = 1,
                     .bitsPerPixel = 16,
                     .compression = 3,
                     .masks = {red, green, blue},
                     .pixelData = {0, 0, 0, 0}});
}

// Overwrites one 32-bit field of Indexed8, so whatever is refused is due to that field.
Bytes WithField32(std::size_t at, std::uint32_t value) {
    return Altered(Indexed8(), [&](Bytes& f) { Put32(f, at, value); });
}

// Changes both fields together, since several compression numbers mean different things at
// different depths: 4 is JPEG at depth 0 but RLE24 at depth 24. The colour table and pixels stay
// those of the 8-bit file, so the expected error must come from this pair.
Bytes WithDepth(std::uint16_t bits, std::uint32_t compression) {
    return Altered(Indexed8(), [&](Bytes& f) {
        Put16(f, fixtures::kBitsField, bits);
        Put32(f, fixtures::kCompressionField, compression);
    });
}

// Builds the headers and a full colour table, 4 << bits bytes, but no pixels. A size over the
// limit must therefore be refused before the pixel data is looked for, or the error would be
// Truncated.
Bytes Header(std::int32_t width, std::int32_t height, std::uint16_t bits,
             std::uint32_t compression) {
    return BuildBmp({.width = width,
                     .height = height,
                     .bitsPerPixel = bits,
                     .compression = compression,
                     .colorTable = Zeros(bits <= 8 ? 4u << bits : 0)});
}

using Kind = ErrorKind;

// The cuts at a fixed length fall inside one part each: 40 in the header that ends at 54, 58 in
// the colour table from 54 to 62 and 60 in the masks from 54 to 66. The RLE cuts leave 10, 5 or 13
// of the 18 stream bytes: up to the first end of line, after one literal byte of three, and after
// one of the move's two bytes. The pixel limit is 16384 * 8192 = 134217728, which 8193 rows
// exceed.
const RefusalCase kRefusals[] = {
    {"EmptyFile", "nothing to read", [] { return Bytes{}; }, Kind::NotThisFormat, "BM"},
    {"PngFile", "another format's signature", [] { return Bytes{0x89, 'P', 'N', 'G', 13, 10}; },
     Kind::NotThisFormat, "BM"},
    {"OneByte", "half a signature is no signature", [] { return Bytes{'B'}; }, Kind::NotThisFormat,
     "BM"},
    {"FileHeaderCut", "the signature without the rest of the file header",
     [] { return Bytes{'B', 'M', 0, 0, 0, 0, 0, 0}; }, Kind::Truncated, "파일 헤더"},
    {"InfoHeaderCut", "the file ends inside the information header",
     [] { return Altered(Indexed8(), [](Bytes& f) { f.resize(40); }); }, Kind::Truncated,
     "정보 헤더(40바이트)"},
    {"HeaderSizeZero", "no header is that small",
     [] { return WithField32(fixtures::kHeaderSizeField, 0); }, Kind::Malformed, "0바이트"},
    {"HeaderSizeEleven", "no header is that small",
     [] { return WithField32(fixtures::kHeaderSizeField, 11); }, Kind::Malformed, "11바이트"},
    {"HeaderSizeOs2Version2", "the 64-byte OS/2 2.x header is a form we do not read",
     [] { return WithField32(fixtures::kHeaderSizeField, 64); }, Kind::Unsupported, "64바이트"},
    {"HeaderSizeUnknown", "a size no header form has",
     [] { return WithField32(fixtures::kHeaderSizeField, 41); }, Kind::Unsupported, "41바이트"},
    {"WidthZero", "no pixels in a row", [] { return WithField32(fixtures::kWidthField, 0); },
     Kind::Malformed, "너비"},
    {"WidthNegative", "a width has no direction",
     [] { return WithField32(fixtures::kWidthField, static_cast<std::uint32_t>(-3)); },
     Kind::Malformed, "-3"},
    {"HeightZero", "no rows", [] { return WithField32(fixtures::kHeightField, 0); },
     Kind::Malformed, "높이"},
    {"WidthOverLimit", "one pixel past 32768 on a side", [] { return Header(32769, 1, 1, 0); },
     Kind::Unsupported, "32768"},
    {"TopDownHeightOverLimit", "the limit holds for top-down rows too",
     [] { return Header(1, -32769, 1, 0); }, Kind::Unsupported, "32768"},
    {"MostNegativeHeight", "the most negative height must not overflow",
     [] { return Header(1, INT32_MIN, 1, 0); }, Kind::Unsupported, "32768"},
    {"PixelCountOverLimit", "one row past 2^27 pixels, though each side is allowed",
     [] { return Header(16384, 8193, 4, 2); }, Kind::Unsupported, "134217728"},
    {"DepthZero", "no depth without JPEG or PNG", [] { return WithDepth(0, 0); }, Kind::Unsupported,
     "픽셀당 0비트"},
    {"DepthThree", "not a BMP depth", [] { return WithDepth(3, 0); }, Kind::Unsupported,
     "픽셀당 3비트"},
    {"DepthSixtyFour", "a depth some writers use that we do not read",
     [] { return WithDepth(64, 0); }, Kind::Unsupported, "픽셀당 64비트"},
    {"Jpeg", "an embedded JPEG stream", [] { return WithDepth(0, 4); }, Kind::Unsupported, "JPEG"},
    {"Png", "an embedded PNG stream", [] { return WithDepth(0, 5); }, Kind::Unsupported, "PNG"},
    {"Rle24", "OS/2's 24-bit RLE, which shares JPEG's number", [] { return WithDepth(24, 4); },
     Kind::Unsupported, "RLE24"},
    {"Huffman", "OS/2's 1-bit Huffman coding, which shares BI_BITFIELDS' number",
     [] { return WithDepth(1, 3); }, Kind::Unsupported, "허프만"},
    {"Cmyk", "a printer's colour model", [] { return WithDepth(8, 11); }, Kind::Unsupported,
     "CMYK"},
    {"UnknownCompression", "a number no compression has", [] { return WithDepth(8, 99); },
     Kind::Unsupported, "99"},
    {"Rle8AtFourBits", "RLE8 expands to bytes", [] { return WithDepth(4, 1); }, Kind::Malformed,
     "RLE8"},
    {"Rle4AtEightBits", "RLE4 expands to nibbles", [] { return WithDepth(8, 2); }, Kind::Malformed,
     "RLE4"},
    {"BitfieldsAtEightBits", "masks make no sense for indices", [] { return WithDepth(8, 3); },
     Kind::Malformed, "8비트"},
    {"BitfieldsAtTwentyFourBits", "masks are for 16 and 32 bits only",
     [] { return WithDepth(24, 3); }, Kind::Malformed, "24비트"},
    {"TopDownRle", "compressed rows are always stored bottom-up",
     [] {
         // The sign alone changes: the picture still has three rows and the same stream, so the
         // row order is the one thing left to refuse.
         return Altered(Rle8Picture(), [](Bytes& f) {
             Put32(f, fixtures::kHeightField, static_cast<std::uint32_t>(-3));
         });
     },
     Kind::Malformed, "위에서 아래로"},
    {"MaskZero", "a channel without bits", [] { return Bitfields16(0xF800, 0, 0x1F); },
     Kind::Malformed, "초록 비트 마스크가 0"},
    {"MaskWithGap", "a channel's bits must be one run",
     [] { return Bitfields16(0xF0F0, 0x0F00, 0x0F); }, Kind::Malformed, "0xF0F0"},
    {"MasksOverlap", "two channels share a bit", [] { return Bitfields16(0xFC00, 0x07E0, 0x1F); },
     Kind::Malformed, "겹칩니다"},
    {"MaskPastSixteenBits", "a 16-bit pixel has no bit 16",
     [] { return Bitfields16(0x1F0000, 0x07E0, 0x1F); }, Kind::Malformed, "16비트 픽셀 밖"},
    {"MasksCut", "the file ends inside the masks after a 40-byte header",
     [] { return Altered(Bitfields16(0xF800, 0x07E0, 0x1F), [](Bytes& f) { f.resize(60); }); },
     Kind::Truncated, "비트 마스크"},
    {"ColorTableCut", "the file ends inside the colour table",
     [] { return Altered(Indexed8(), [](Bytes& f) { f.resize(58); }); }, Kind::Truncated,
     "색상표(2색)"},
    {"PixelOffsetInsideColorTable", "pixels cannot start inside the colour table",
     [] { return WithField32(fixtures::kPixelOffsetField, 58); }, Kind::Malformed, "58"},
    {"PixelOffsetZero", "pixels cannot start inside the headers",
     [] { return WithField32(fixtures::kPixelOffsetField, 0); }, Kind::Malformed, "헤더나 색상표"},
    {"PixelOffsetPastEnd", "the pixels would start after the file ends",
     [] { return WithField32(fixtures::kPixelOffsetField, 1000); }, Kind::Malformed,
     "파일(70바이트) 밖"},
    {"PixelsCut", "the last row is short of a pixel byte",
     [] { return Altered(Indexed8(), [](Bytes& f) { f.resize(f.size() - 2); }); }, Kind::Truncated,
     "픽셀 데이터"},
    {"RleStreamStops", "the stream stops in the middle of the picture",
     [] { return Altered(Rle8Picture(), [](Bytes& f) { f.resize(f.size() - 8); }); },
     Kind::Truncated, "압축된 픽셀 데이터"},
    {"RleLiteralCut", "a literal promises more bytes than the stream holds",
     [] { return Altered(Rle8Picture(), [](Bytes& f) { f.resize(f.size() - 13); }); },
     Kind::Truncated, "압축된 픽셀 데이터"},
    {"RleMoveCut", "a move without its two bytes",
     [] { return Altered(Rle8Picture(), [](Bytes& f) { f.resize(f.size() - 5); }); },
     Kind::Truncated, "압축된 픽셀 데이터"},
};

// Bound to kRefusals below.
class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, RefuseWithKindAndReason) {
    const RefusalCase& refusal = GetParam();
    SCOPED_TRACE(refusal.reason);
    const DecodeResult result = DecodeBmp(refusal.file());
    EXPECT_FALSE(result.picture.has_value());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.format, PictureFormat::Bmp);
    EXPECT_EQ(result.error->Kind(), refusal.kind) << result.error->what();
    EXPECT_NE(std::string(result.error->what()).find(refusal.text), std::string::npos)
        << "reason: " << result.error->what() << "\nexpected to contain: " << refusal.text;
    // Read by its rows, the same refusal, word for word.
    const Bytes file = refusal.file();
    const std::optional<DecodeResult> fromRows = DecodeFromRows(file, file);
    if (fromRows) {
        ASSERT_TRUE(fromRows->error.has_value());
        EXPECT_EQ(fromRows->error->Kind(), result.error->Kind());
        EXPECT_STREQ(fromRows->error->what(), result.error->what());
    } else {
        EXPECT_TRUE(IsRle(file));
    }
}

// A file that shrinks after it was measured is truncated where its rows stop,
// and a failing read is passed on as the file system's.
TEST(RowReading, AFileCutWhileReadAndAFailingRead) {
    const Bytes file = BuildBmp({.width = 300, .height = 100, .pixelData = Zeros(900 * 100)});
    Bytes shorter = file;
    shorter.resize(file.size() - 1000);
    const std::optional<DecodeResult> cut = DecodeFromRows(file, shorter);
    ASSERT_TRUE(cut && cut->error.has_value());
    EXPECT_EQ(cut->error->Kind(), ErrorKind::Truncated);
    EXPECT_EQ(std::string(cut->error->what()),
              "픽셀 데이터가 끝나기 전에 파일이 끝납니다(" + std::to_string(file.size()) +
                  "바이트가 필요한데 파일은 " + std::to_string(shorter.size()) + "바이트입니다).");
    const Bytes head(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kBmpHeadBytes));
    try {
        DecodeBmpRows(head, file.size(),
                      [](std::uint64_t, std::uint8_t*, std::size_t) -> std::size_t {
                          throw Error(ErrorKind::FileSystem, "read failed");
                      });
        ADD_FAILURE() << "no failure";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.Kind(), ErrorKind::FileSystem);
        EXPECT_STREQ(failure.what(), "read failed");
    }
}

// Unlike the test above it, this line needs kRefusals itself, so it has to stay below the table.
INSTANTIATE_TEST_SUITE_P(Decoder, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Pictures past a MiB have their rows turned and moved in place in pieces on
// several threads; each must hold the file's rows top first, exactly as the
// row-by-row copy does (DecodeOk compares the two).
TEST(InPlaceDecoding, LargePicturesHoldTheirRowsTopFirst) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::uint16_t bitsPerPixel;
        const char* why;
    };
    const Case cases[] = {
        {1024, 400, 24, "rows without padding, moved as one block"},
        {1024, -401, 24, "top first, an odd number of rows"},
        {2048, 1025, 8, "a colour table before the rows, a middle row that stays"},
        {4093, 3001, 1, "bits past the right edge cleared"},
        {1003, 500, 24, "padded rows, moved one at a time"},
        {600, 700, 32, "32 bits"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const auto height = static_cast<std::size_t>(std::abs(c.height));
        const auto bits = static_cast<std::size_t>(c.width) * c.bitsPerPixel;
        const std::size_t rowBytes = (bits + 7) / 8;
        const std::size_t bytesPerRow = (bits + 15) / 16 * 2;
        std::vector<Bytes> stored(height, Bytes(rowBytes));
        std::uint32_t state = 12345;
        for (Bytes& row : stored) {
            for (std::uint8_t& byte : row) {
                state = state * 1103515245u + 12345u;
                byte = static_cast<std::uint8_t>(state >> 24);
            }
        }
        const Bytes colorTable =
            c.bitsPerPixel <= 8 ? Bytes(std::size_t{4} << c.bitsPerPixel, 0x40) : Bytes();
        const SourceImage picture = DecodeOk(BuildBmp({.width = c.width,
                                                       .height = c.height,
                                                       .bitsPerPixel = c.bitsPerPixel,
                                                       .colorTable = colorTable,
                                                       .pixelData = PaddedRows(stored)}));
        ASSERT_TRUE(picture.pixels.has_value());
        ASSERT_EQ(picture.pixels->size(), bytesPerRow * height);
        const auto lastByteMask = static_cast<std::uint8_t>(0xFF << (7 - (bits + 7) % 8));
        for (std::size_t row = 0; row < height; ++row) {
            Bytes expected = stored[c.height > 0 ? height - 1 - row : row];
            expected.back() &= lastByteMask;
            expected.resize(bytesPerRow, 0);
            const auto start =
                picture.pixels->begin() + static_cast<std::ptrdiff_t>(row * bytesPerRow);
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), start)) << "row " << row;
        }
    }
}

// The counterpart of the OverLimit refusals: sizes exactly at the limits must be accepted, so a
// comparison that is off by one fails in one of the two places.
TEST(DecoderLimits, AcceptTheLargestSizes) {
    // A row of 32768 one-bit pixels, and 2^27 pixels in a few bytes of RLE4.
    const SourceImage wide = DecodeOk(BuildBmp({.width = 32768,
                                                .height = 1,
                                                .bitsPerPixel = 1,
                                                .colorTable = Zeros(8),
                                                .pixelData = Bytes(4096, 0xFF)}));
    // 32768 bits are 4096 bytes, which needs no padding in the file or in the decoded row.
    EXPECT_EQ(wide.bytesPerRow, 4096);
    EXPECT_EQ(wide.pixels, Bytes(4096, 0xFF));

    // The stream writes four pixels and ends at once. An explicit end code leaves the rest at
    // index 0, whereas a stream that just stops early is refused as Truncated.
    const SourceImage large = DecodeOk(BuildBmp({.width = 16384,
                                                 .height = 8192,
                                                 .bitsPerPixel = 4,
                                                 .compression = 2,
                                                 .colorTable = Zeros(64),
                                                 .pixelData = {4, 0x77, 0, 1}}));
    // 16384 pixels of 4 bits are 8192 bytes a row, so the picture takes 64 MiB, and DecodeOk holds
    // two of them for a moment.
    ASSERT_EQ(large.pixels->size(), std::size_t{8192} * 8192);
    // Decoded rows run from top to bottom, so the row that the stream filled is the last one in
    // memory.
    const Bytes bottomRow(large.pixels->end() - 8192, large.pixels->end());
    // Four pixels of index 7 fill two bytes, and the third shows that nothing was written after
    // them.
    EXPECT_EQ(Bytes(bottomRow.begin(), bottomRow.begin() + 3), (Bytes{0x77, 0x77, 0x00}));
}

// ---------------------------------------------------------------------------
// The message box text: the file, what is wrong with it in one word, the reason.

TEST(DecodeErrorText, NamesTheFileTheKindAndTheReason) {
    const struct {
        ErrorKind kind;
        const char* expected;
    } cases[] = {
        {Kind::NotThisFormat, "C:\\pics\\hero.bmp은(는) BMP 파일이 아닙니다.\n이유."},
        {Kind::Truncated, "C:\\pics\\hero.bmp은(는) 잘린 BMP 파일입니다.\n이유."},
        {Kind::Malformed, "C:\\pics\\hero.bmp은(는) 손상된 BMP 파일입니다.\n이유."},
        {Kind::Unsupported, "C:\\pics\\hero.bmp은(는) 지원하지 않는 형식의 BMP 파일입니다.\n이유."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeErrorText(PictureFormat::Bmp, Error(c.kind, "이유."), "C:\\pics\\hero.bmp"),
                  c.expected);
    }
}

TEST(DecodeErrorText, ReadsAsOneMessage) {
    const DecodeResult result = DecodeBmp(WithField32(fixtures::kWidthField, 0));
    ASSERT_TRUE(result.error);
    EXPECT_EQ(
        DecodeErrorText(result.format, *result.error, "/home/me/a.bmp"),
        "/home/me/a.bmp은(는) 손상된 BMP 파일입니다.\n그림 너비가 0입니다. 너비는 1 이상이어야 "
        "합니다.");
}

// ---------------------------------------------------------------------------
// Sweeps: damaged files give a picture or an error, never a crash, and any
// picture is consistent enough for the preview and the writers.

void ExpectWellFormed(const DecodeResult& result) {
    ASSERT_NE(result.picture.has_value(), result.error.has_value());
    if (result.error) {
        EXPECT_NE(*result.error->what(), '\0');
        return;
    }
    const SourceImage& picture = *result.picture;
    ASSERT_GT(picture.width, 0);
    ASSERT_GT(picture.height, 0);
    ASSERT_EQ(picture.bytesPerRow, BytesPerRowFor(picture.width, picture.bitsPerPixel));
    ASSERT_EQ(picture.pixels->size(), static_cast<std::size_t>(picture.bytesPerRow) *
                                          static_cast<std::size_t>(picture.height));
    const bool indexed = picture.bitsPerPixel <= 8;
    ASSERT_EQ(picture.paletteCount, indexed ? 1 << picture.bitsPerPixel : 0);
    ASSERT_EQ(picture.palette.has_value(), indexed);
    if (indexed) {
        ASSERT_EQ(picture.palette->size(), static_cast<std::size_t>(picture.paletteCount) * 4);
    }
    ASSERT_EQ(picture.masks.has_value(), picture.bitsPerPixel == 16 || picture.bitsPerPixel == 32);
    const PreviewImage preview = MakePreview(picture);
    ASSERT_EQ(preview.rgba.size(), static_cast<std::size_t>(picture.width) *
                                       static_cast<std::size_t>(picture.height) * 4);
}

// One small file for each way of storing a picture: direct, indexed, both RLE forms, masks after
// the header, the 12-byte header with 3-byte colours and the 124-byte one stored top first. The
// pixel offsets run from 54 to 138 and must stay below 256, as the truncation sweep reads them
// from a single byte.
std::vector<Bytes> SweepFiles() {
    return {Rgb24(false),
            Indexed8(),
            Rle8Picture(),
            Rle4Picture(),
            Bitfields16(0xF800, 0x07E0, 0x001F),
            BuildBmp({.headerSize = 12,
                      .width = 3,
                      .height = 2,
                      .bitsPerPixel = 4,
                      .colorTable = Zeros(48),
                      .pixelData = PaddedRows({{0x12, 0x30}, {0x45, 0x60}})}),
            BuildBmp({.headerSize = 124,
                      .width = 2,
                      .height = -2,
                      .bitsPerPixel = 32,
                      .compression = 3,
                      .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                      .pixelData = Bytes(16, 0x5A)})};
}

// Tries each length from an empty file up to one byte short of the whole. Beyond the pixel offset
// either outcome is allowed: Rgb24 still decodes when up to 3 bytes of its last padding are gone,
// but not when a pixel byte is.
TEST(DecoderSweep, EveryTruncationIsAnErrorOrAPicture) {
    for (const Bytes& file : SweepFiles()) {
        const std::size_t pixelOffset = file[fixtures::kPixelOffsetField];
        for (std::size_t length = 0; length < file.size(); ++length) {
            SCOPED_TRACE("cut at " + std::to_string(length) + " of " + std::to_string(file.size()));
            // The shortened copy is const, so this sweep goes through the entry that leaves its
            // input alone.
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
            const DecodeResult result = DecodeBmp(cut);
            ExpectWellFormed(result);
            // At a length equal to the offset the headers and colours are complete but no pixel
            // byte follows, so this too must be an error.
            if (length <= pixelOffset) {
                // Headers or colour table incomplete, or no pixel data at all.
                EXPECT_TRUE(result.error.has_value());
            }
        }
    }
}

// Puts four values in every position: both extremes, and the old value with its lowest or its
// highest bit flipped. One of them may equal the old byte, such as 0x00 over a zero; the unchanged
// file then simply has to decode well.
TEST(DecoderSweep, EveryChangedByteIsAnErrorOrAPicture) {
    for (const Bytes& file : SweepFiles()) {
        for (std::size_t at = 0; at < file.size(); ++at) {
            for (const std::uint8_t value : {std::uint8_t{0x00}, std::uint8_t{0xFF},
                                             static_cast<std::uint8_t>(file[at] ^ 0x01),
                                             static_cast<std::uint8_t>(file[at] ^ 0x80)}) {
                SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(value));
                // Starts from the intact file each time, so one byte differs at most.
                Bytes changed = file;
                changed[at] = value;
                ExpectWellFormed(DecodeBmp(changed));
                // Must come second: moving the bytes hands them to the in-place entry, after which
                // they cannot be used again.
                ExpectWellFormed(DecodeBmp(std::move(changed)));
            }
        }
    }
}

}  // namespace
}  // namespace kestrin
