// SPDX-License-Identifier: MIT
// The row loops of the direct-colour export, held to one pixel at a time
// through the packing functions, for every colour a 24-bit pixel can have.
#include "core/picture/row_kernels.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/picture/pixel_format.h"

namespace kestrin {
namespace {

// The value of one pixel, straight from the packing functions.
std::uint32_t Expected(DirectValue value, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                       TransparentColor transparent) {
    switch (value) {
        case DirectValue::Rgb565:
            return PackRgb565(red, green, blue);
        case DirectValue::Bgr555:
            return PackBgr555(red, green, blue);
        case DirectValue::Bgr555a:
            if (!transparent.IsNone() && transparent == TransparentColor{red, green, blue})
                return 0;
            return PackBgr555(red, green, blue) | kBgr555Opaque;
        case DirectValue::Rgb24:
            return PackRgb24(red, green, blue);
    }
    return 0;
}

constexpr DirectValue kValues[] = {DirectValue::Rgb565, DirectValue::Bgr555, DirectValue::Bgr555a,
                                   DirectValue::Rgb24};
constexpr RowLoops kLoops[] = {RowLoops::Plain, RowLoops::Avx2, RowLoops::Best};

// 4096 rows of 4096 pixels that together hold every colour once: red runs
// along each row, green partly along it and partly from row to row, blue
// from row to row. Best is one of the other two.
TEST(RowKernels, EveryColourAtBothDepthsAndInEveryLoop) {
    const TransparentColor transparent{0x12, 0x80, 0xFF};
    for (const std::uint16_t bits : {std::uint16_t{24}, std::uint16_t{32}}) {
        const std::size_t bytes = bits / 8u;
        std::vector<std::uint8_t> row(4096 * bytes);
        std::vector<std::uint32_t> out(4096);
        for (const RowLoops loops : {RowLoops::Plain, RowLoops::Avx2}) {
            if (!RunsRowLoops(loops)) continue;
            for (const DirectValue value : kValues) {
                std::size_t wrong = 0;
                for (std::size_t y = 0; y < 4096; ++y) {
                    for (std::size_t x = 0; x < 4096; ++x) {
                        row[x * bytes] = static_cast<std::uint8_t>(y / 16);
                        row[x * bytes + 1] = static_cast<std::uint8_t>(x % 16 | y % 16 << 4);
                        row[x * bytes + 2] = static_cast<std::uint8_t>(x / 16);
                        if (bytes == 4) row[x * bytes + 3] = static_cast<std::uint8_t>(x * 37);
                    }
                    ConvertRgbRow(row.data(), bits, DefaultMasks(bits), 4096, value, transparent,
                                  out.data(), loops);
                    for (std::size_t x = 0; x < 4096; ++x) {
                        const std::uint8_t* pixel = &row[x * bytes];
                        const std::uint32_t expected =
                            Expected(value, pixel[2], pixel[1], pixel[0], transparent);
                        if (out[x] != expected && wrong++ < 5) {
                            ADD_FAILURE()
                                << bits << " bits, value " << static_cast<int>(value) << ", loops "
                                << static_cast<int>(loops) << ", pixel " << x << " of row " << y
                                << ": " << out[x] << " instead of " << expected;
                        }
                    }
                }
                EXPECT_EQ(wrong, 0u);
            }
        }
    }
}

// Widths around the vector lengths, rows starting off any alignment, with and
// without a transparent colour, and the masked depths that go pixel by
// pixel; nothing past the row is written.
TEST(RowKernels, EveryWidthAndStartAndMaskedDepth) {
    struct Depth {
        std::uint16_t bits;
        ChannelMasks masks;
    };
    const Depth depths[] = {{24, DefaultMasks(24)},
                            {32, DefaultMasks(32)},
                            {32, {0x000003FF, 0x000FFC00, 0x3FF00000}},
                            {16, DefaultMasks(16)},
                            {16, {0xF800, 0x07E0, 0x001F}}};
    for (const Depth& depth : depths) {
        const std::size_t bytes = depth.bits / 8u;
        for (const std::size_t width : {1u, 7u, 8u, 9u, 31u, 32u, 33u, 100u}) {
            for (const std::size_t start : {0u, 1u, 3u}) {
                std::vector<std::uint8_t> row(start + width * bytes);
                for (std::size_t i = 0; i < row.size(); ++i) {
                    row[i] = static_cast<std::uint8_t>(i * 73 + width);
                }
                const std::uint8_t* pixels = row.data() + start;
                // Each pixel's channels as ReadRgbRow gives them, one pixel at a time.
                const ChannelReader red(depth.masks.red);
                const ChannelReader green(depth.masks.green);
                const ChannelReader blue(depth.masks.blue);
                std::vector<TransparentColor> colors;
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint8_t* at = pixels + x * bytes;
                    std::uint32_t pixel = 0;
                    for (std::size_t b = 0; b < bytes; ++b)
                        pixel |= std::uint32_t{at[b]} << (8 * b);
                    colors.push_back(depth.bits == 24
                                         ? TransparentColor{at[2], at[1], at[0]}
                                         : TransparentColor{red(pixel), green(pixel), blue(pixel)});
                }
                // No transparent colour, and the first pixel's.
                for (const TransparentColor transparent : {TransparentColor{}, colors[0]}) {
                    for (const DirectValue value : kValues) {
                        std::vector<std::uint32_t> expected;
                        for (const TransparentColor& c : colors) {
                            expected.push_back(
                                Expected(value, c.red, c.green, c.blue, transparent));
                        }
                        for (const RowLoops loops : kLoops) {
                            if (!RunsRowLoops(loops)) continue;
                            std::vector<std::uint32_t> out(width + 1, 0xDEADBEEF);
                            ConvertRgbRow(pixels, depth.bits, depth.masks, width, value,
                                          transparent, out.data(), loops);
                            EXPECT_EQ(out.back(), 0xDEADBEEF);
                            out.pop_back();
                            EXPECT_EQ(out, expected)
                                << depth.bits << " bits, width " << width << ", start " << start
                                << ", value " << static_cast<int>(value);
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrin
