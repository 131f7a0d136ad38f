// SPDX-License-Identifier: MIT
#include "core/preview/png_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin {
namespace {

std::uint32_t BigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// The file holds the pixels and nothing else (no time, text or profile that
// would make two runs differ), as 8-bit RGBA of the picture's size.
TEST(PngWriterTest, WritesOnlyTheHeaderAndThePixels) {
    PreviewImage picture;
    picture.width = 3;
    picture.height = 2;
    for (std::uint8_t i = 0; i < 24; ++i) picture.rgba.push_back(static_cast<std::uint8_t>(i * 11));
    const std::vector<std::uint8_t> png = EncodePng(picture);
    EXPECT_EQ(png, EncodePng(picture));

    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GT(png.size(), signature.size());
    EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
    std::vector<std::string> chunks;
    std::size_t at = signature.size();
    while (at + 12 <= png.size()) {
        const std::uint32_t length = BigEndian32(png, at);
        chunks.emplace_back(png.begin() + static_cast<long>(at + 4),
                            png.begin() + static_cast<long>(at + 8));
        if (chunks.back() == "IHDR") {
            ASSERT_EQ(length, 13u);
            EXPECT_EQ(BigEndian32(png, at + 8), 3u);
            EXPECT_EQ(BigEndian32(png, at + 12), 2u);
            EXPECT_EQ(png[at + 16], 8);  // bits per channel
            EXPECT_EQ(png[at + 17], 6);  // RGBA
            EXPECT_EQ(png[at + 20], 0);  // not interlaced
        }
        at += 12 + length;
    }
    EXPECT_EQ(at, png.size());
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
}

}  // namespace
}  // namespace kestrin
