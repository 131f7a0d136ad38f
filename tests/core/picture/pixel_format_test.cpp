// SPDX-License-Identifier: MIT
#include "core/picture/pixel_format.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Pins the bit-level helpers to worked values: widening a channel to 8 bits, reading packed
// indices, judging channel masks and packing colours. The widening table comes first, and
// ChannelReader is then held to the same results, so reading a channel through a mask and widening
// a bare value cannot drift apart.
struct WidenCase {
    std::uint32_t value;
    int width;
    std::uint8_t expected;
};

// Below 8 bits the pattern repeats until the byte is full: 5 at width 3 is 101 101 10, or 0xB6.
// Above 8 bits the top eight are kept: 0x2AB at width 10 gives 0xAA. Width 0 gives 0 whatever the
// value.
TEST(WidenChannel, RepeatsNarrowBitsAndKeepsTheTopOfWideOnes) {
    const WidenCase cases[] = {
        {0, 1, 0x00},       {1, 1, 0xFF},       {1, 2, 0x55},           {2, 2, 0xAA},
        {5, 3, 0xB6},       {0xA, 4, 0xAA},     {0x10, 5, 0x84},        {0x1F, 5, 0xFF},
        {0x21, 6, 0x86},    {0x41, 7, 0x83},    {0xC3, 8, 0xC3},        {0x2AB, 10, 0xAA},
        {0xFFFF, 16, 0xFF}, {0x80FF, 16, 0x80}, {0x9ABCDEF0, 32, 0x9A}, {7, 0, 0x00},
    };
    for (const WidenCase& c : cases) {
        EXPECT_EQ(WidenChannel(c.value, c.width), c.expected) << c.value << " at " << c.width;
    }
}

TEST(WidenChannel, AgreesWithTheChannelReaderOverEveryFiveAndSixBitValue) {
    for (std::uint32_t v = 0; v < 64; ++v) {
        EXPECT_EQ(ChannelReader(0x07E0)(v << 5), WidenChannel(v, 6));
        // Values from 32 up do not fit the 5-bit mask, so only the 6-bit channel is checked for
        // them.
        if (v < 32) {
            EXPECT_EQ(ChannelReader(0x001F)(v), static_cast<std::uint8_t>(v << 3 | v >> 2));
        }
    }
}

TEST(IndexAt, ReadsPackedIndicesLeftmostInTheTopBits) {
    const Bytes row = {0b10'01'11'00, 0b0110'1001};
    EXPECT_EQ(IndexAt(row.data(), 0, 1), 1);
    EXPECT_EQ(IndexAt(row.data(), 1, 1), 0);
    // Index 9 at 1 bit falls in the second byte, at the second bit from the left.
    EXPECT_EQ(IndexAt(row.data(), 9, 1), 1);
    EXPECT_EQ(IndexAt(row.data(), 0, 2), 2);
    EXPECT_EQ(IndexAt(row.data(), 2, 2), 3);
    EXPECT_EQ(IndexAt(row.data(), 7, 2), 1);
    EXPECT_EQ(IndexAt(row.data(), 1, 4), 0xC);
    EXPECT_EQ(IndexAt(row.data(), 2, 4), 0x6);
    EXPECT_EQ(IndexAt(row.data(), 1, 8), 0x69);
}

TEST(UnpackIndices, GivesOneByteAPixelAtEveryDepth) {
    const Bytes packed = {0xE4, 0x1B, 0xFF};
    struct Case {
        std::uint16_t bits;
        std::size_t count;
        Bytes expected;
    };
    const Case cases[] = {
        {1, 10, {1, 1, 1, 0, 0, 1, 0, 0, 0, 0}},
        {2, 6, {3, 2, 1, 0, 0, 1}},
        {4, 5, {0xE, 0x4, 0x1, 0xB, 0xF}},
        {8, 3, {0xE4, 0x1B, 0xFF}},
    };
    for (const Case& c : cases) {
        // The fill 0xAA occurs in no expected result, so an index left unwritten shows up as a
        // mismatch.
        Bytes indices(c.count, 0xAA);
        UnpackIndices(packed.data(), c.bits, c.count, indices.data());
        EXPECT_EQ(indices, c.expected) << c.bits << " bits";
    }
}

TEST(CheckChannelMask, NamesTheFault) {
    EXPECT_EQ(CheckChannelMask(0x7C00, 16), MaskFault::None);
    EXPECT_EQ(CheckChannelMask(0xFF000000, 32), MaskFault::None);
    EXPECT_EQ(CheckChannelMask(0, 16), MaskFault::Empty);
    // The same mask is faulty at 16 bits and fine at 32: its bits 16 to 20 lie outside the smaller
    // pixel.
    EXPECT_EQ(CheckChannelMask(0x1F0000, 16), MaskFault::PastPixel);
    EXPECT_EQ(CheckChannelMask(0x1F0000, 32), MaskFault::None);
    EXPECT_EQ(CheckChannelMask(0x0505, 16), MaskFault::Gapped);
}

TEST(AreUsableMasks, NeedsEveryChannelWithoutFault) {
    EXPECT_TRUE(AreUsableMasks({0xF800, 0x07E0, 0x001F}, 16));
    // Channels may share bits; each mask is judged alone. One faulty channel, such as the gapped
    // 0x10001 below, rejects the set.
    EXPECT_TRUE(AreUsableMasks({0xFF, 0xFF, 0xFF}, 32));
    EXPECT_FALSE(AreUsableMasks({0xF800, 0, 0x001F}, 16));
    EXPECT_FALSE(AreUsableMasks({0xF800, 0x07E0, 0x10001}, 32));
}

TEST(DefaultMasks, AreTheBmpDefaults) {
    EXPECT_EQ(DefaultMasks(16), (ChannelMasks{0x7C00, 0x03E0, 0x001F}));
    EXPECT_EQ(DefaultMasks(32), (ChannelMasks{0xFF0000, 0x00FF00, 0x0000FF}));
    SourceImage image;
    image.bitsPerPixel = 16;
    // Without masks of its own the picture gets the defaults for its depth; once set, its own
    // masks win.
    EXPECT_EQ(EffectiveMasks(image), DefaultMasks(16));
    image.masks = ChannelMasks{0xF800, 0x07E0, 0x001F};
    EXPECT_EQ(EffectiveMasks(image), *image.masks);
}

TEST(Packers, WorkedValues) {
    EXPECT_EQ(PackRgb565(0xFF, 0xFF, 0xFF), 0xFFFF);
    EXPECT_EQ(PackRgb565(0xFF, 0, 0), 0xF800);
    EXPECT_EQ(PackRgb565(0, 0xFF, 0), 0x07E0);
    EXPECT_EQ(PackRgb565(0x12, 0x34, 0x56), 0x11AA);  // 00010 001101 01010
    EXPECT_EQ(PackRgb24(0x12, 0x34, 0x56), 0x123456u);
}

}  // namespace
}  // namespace kestrin
