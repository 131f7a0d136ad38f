// SPDX-License-Identifier: MIT
#include "input/preview_image.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kestrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks the pixels MakePreview yields for 1, 2, 4, 8, 16, 24 and 32-bit pictures, as red, green,
// blue and alpha bytes with alpha 255, and the inputs it refuses. Tests build their input through
// Picture, which derives the row size and, up to 8 bits, a zeroed palette of 4-byte entries, but
// takes the pixel bytes unchecked, so a test can pass too few. Masks are never set there: a 16 or
// 32-bit test adds its own before the call. Two parameterised suites run tables of channel masks
// and of packed indices; the other tests spell out whole pictures.
SourceImage Picture(std::int32_t width, std::int32_t height, std::uint16_t bits, Bytes pixels) {
    SourceImage picture;
    picture.width = width;
    picture.height = height;
    picture.bitsPerPixel = bits;
    picture.bytesPerRow = static_cast<std::int32_t>(BytesPerRowFor(width, bits));
    picture.pixels = std::move(pixels);
    if (bits <= 8) {
        picture.paletteCount = 1 << bits;
        picture.palette.emplace(static_cast<std::size_t>(picture.paletteCount) * 4, 0);
    }
    return picture;
}

// One 32-bit pixel whose red channel sits under `mask`.
struct ChannelCase {
    const char* name;
    std::uint32_t mask;
    // The whole stored word; bits outside `mask` must not affect the result.
    std::uint32_t pixel;
    std::uint8_t expected;
};

// A channel under 8 bits fills the byte by repeating its bits from the top: 01 becomes 01010101,
// 0x55. A wider one keeps its top 8 bits: 0x2AB is 1010101011, which gives 10101010, 0xAA.
const ChannelCase kChannels[] = {
    {"FiveBitsHalf", 0x7C00, 0x10u << 10, 0x84},  // 10000 -> 10000100
    {"FiveBitsFull", 0x7C00, 0x1Fu << 10, 0xFF},
    {"FiveBitsZero", 0x7C00, 0x83FF, 0x00},  // other bits set, the channel's clear
    {"SixBits", 0x07E0, 0x21u << 5, 0x86},   // 100001 -> 10000110
    {"OneBit", 0x8000, 0x8000, 0xFF},
    {"TwoBits", 0x0003, 0x1, 0x55},
    {"ThreeBits", 0x0007, 0x5, 0xB6},  // 101 -> 10110110
    {"FourBits", 0x0F00, 0xA00, 0xAA},
    {"EightBitsAtTheTop", 0xFF000000, 0x12345678, 0x12},
    {"TenBitsKeepTheirTop", 0x3FF00000, 0x2ABu << 20, 0xAA},
    {"SixteenBits", 0xFFFF0000, 0xABCD0000, 0xAB},
    {"WholeWord", 0xFFFFFFFF, 0x9ABCDEF0, 0x9A},
};

class ChannelWidening : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelWidening, RepeatsNarrowBitsAndKeepsTheTopOfWideOnes) {
    const ChannelCase& c = GetParam();
    // The word is stored lowest byte first: 0x12345678 becomes 78 56 34 12.
    SourceImage picture = Picture(
        1, 1, 32,
        {static_cast<std::uint8_t>(c.pixel), static_cast<std::uint8_t>(c.pixel >> 8),
         static_cast<std::uint8_t>(c.pixel >> 16), static_cast<std::uint8_t>(c.pixel >> 24)});
    // Green and blue only need masks that are accepted, since red alone is checked. Bit 0 also
    // lies in the red mask of TwoBits, ThreeBits and WholeWord, so these cases rely on overlapping
    // masks being allowed.
    picture.masks = ChannelMasks{c.mask, 0x1, 0x1};
    EXPECT_EQ(MakePreview(picture).rgba[0], c.expected);
}

// The case's name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Preview, ChannelWidening, ::testing::ValuesIn(kChannels),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Preview, SixteenBitPixelsThroughTheirMasks) {
    // Words 0xF800, 0x07E0 | 0x0001, 0x7FFF little-endian; rows of 4 bytes.
    SourceImage picture = Picture(2, 2, 16, {0x00, 0xF8, 0xE1, 0x07, 0xFF, 0x7F, 0x00, 0x00});
    picture.masks = ChannelMasks{0xF800, 0x07E0, 0x001F};
    const PreviewImage preview = MakePreview(picture);
    EXPECT_EQ(preview.width, 2);
    EXPECT_EQ(preview.height, 2);
    // Word 0x07E1 has blue 1: 00001 widens to 00001000, 8. Word 0x7FFF has red 15 under 0xF800:
    // 01111 widens to 01111011, 123.
    EXPECT_EQ(preview.rgba, (Bytes{255, 0, 0, 255, 0, 255, 8, 255,  //
                                   123, 255, 255, 255, 0, 0, 0, 255}));
}

TEST(Preview, TrueColourSkipsTheFillerByte) {
    // 3 x 2 at 24 bits: 9 pixel bytes and one filler byte a row.
    const SourceImage picture = Picture(
        3, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE});
    // Pixels are stored blue, green, red, so each triple comes out reversed. A reader that ignored
    // the row size would take 0xEE as the blue of the second row's first pixel.
    EXPECT_EQ(MakePreview(picture).rgba,
              (Bytes{3,  2,  1,  255, 6,  5,  4,  255, 9,  8,  7,  255,  //
                     12, 11, 10, 255, 15, 14, 13, 255, 18, 17, 16, 255}));
}

TEST(Preview, ThirtyTwoBitDefaultMasksIgnoreTheFourthByte) {
    // The fourth bytes, 0x80 and 0, differ so that either one leaking into alpha would show.
    SourceImage picture = Picture(1, 2, 32, {1, 2, 3, 0x80, 4, 5, 6, 0});
    picture.masks = ChannelMasks{0xFF0000, 0x00FF00, 0x0000FF};
    EXPECT_EQ(MakePreview(picture).rgba, (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
}

struct IndexedCase {
    const char* name;
    std::int32_t width;
    std::uint16_t bits;
    Bytes row;  // one row, filler included
    // The palette index expected for each pixel, left to right; its length equals `width`.
    std::vector<int> indices;
};

// Widths that leave part of a row unused: 13 one-bit pixels take 0xA5 and the top five bits of
// 0x58, 01011. At two bits, 0x1B is 00 01 10 11, indices 0 to 3.
const IndexedCase kIndexed[] = {
    {"OneBit", 13, 1, {0xA5, 0x58}, {1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1}},
    {"TwoBits", 5, 2, {0x1B, 0x40}, {0, 1, 2, 3, 1}},
    {"FourBits", 5, 4, {0x01, 0x23, 0xF0, 0x00}, {0, 1, 2, 3, 15}},
    {"EightBits", 3, 8, {7, 255, 0, 0}, {7, 255, 0}},
};

class IndexedPreview : public ::testing::TestWithParam<IndexedCase> {};

TEST_P(IndexedPreview, LooksEveryPixelUpLeftmostInTheTopBits) {
    const IndexedCase& c = GetParam();
    SourceImage picture = Picture(c.width, 1, c.bits, c.row);
    // Entry i is blue i, green 2i, red 3i (mod 256), reserved 0x77.
    for (std::size_t i = 0; i < static_cast<std::size_t>(picture.paletteCount); ++i) {
        (*picture.palette)[i * 4] = static_cast<std::uint8_t>(i);
        (*picture.palette)[i * 4 + 1] = static_cast<std::uint8_t>(2 * i);
        (*picture.palette)[i * 4 + 2] = static_cast<std::uint8_t>(3 * i);
        (*picture.palette)[i * 4 + 3] = 0x77;
    }
    // Built from the indices with the same formula as the palette, but red first: index 255 gives
    // 253, 254, 255. Alpha must be 255, not the reserved 0x77.
    Bytes expected;
    for (const int i : c.indices) {
        expected.insert(expected.end(),
                        {static_cast<std::uint8_t>(3 * i), static_cast<std::uint8_t>(2 * i),
                         static_cast<std::uint8_t>(i), 255});
    }
    EXPECT_EQ(MakePreview(picture).rgba, expected);
}

INSTANTIATE_TEST_SUITE_P(Preview, IndexedPreview, ::testing::ValuesIn(kIndexed),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Preview, RefusesAPictureWhoseFieldsDisagree) {
    // Rows of 3 one-byte pixels take 4 bytes with filler, so two rows need 8; this is one short.
    SourceImage shortPixels = Picture(3, 2, 8, Bytes(7, 0));
    EXPECT_THROW(MakePreview(shortPixels), std::invalid_argument);

    SourceImage shortPalette = Picture(2, 1, 8, Bytes(2, 0));
    // Leaves 4 entries while paletteCount still says 256.
    shortPalette.palette->resize(16);
    EXPECT_THROW(MakePreview(shortPalette), std::invalid_argument);

    // The pixel bytes are the right size, so the absent masks are the only reason to refuse.
    SourceImage noMasks = Picture(1, 1, 16, Bytes(2, 0));
    EXPECT_THROW(MakePreview(noMasks), std::invalid_argument);

    SourceImage gappedMask = Picture(1, 1, 16, Bytes(2, 0));
    // Red covers bits 4-7 and 12-15 with a hole between; green and blue are unbroken runs.
    gappedMask.masks = ChannelMasks{0xF0F0, 0x0F00, 0x000F};
    EXPECT_THROW(MakePreview(gappedMask), std::invalid_argument);
}

}  // namespace
}  // namespace kestrin
