// SPDX-License-Identifier: MIT
// Pictures written by real encoders (ImageMagick, netpbm, PIL) from sources of
// known colours, decoded and compared with those colours pixel by pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "encoder_pictures.h"
#include "input/bmp_decoder.h"
#include "input/preview_image.h"
#include "scratch_files.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The sources are binary PPMs as the picture script writes them: "P6", width,
// height, 255, one whitespace byte, then red, green, blue per pixel.
struct Source {
    std::int32_t width = 0;
    std::int32_t height = 0;
    Bytes rgb;
};

// The header is parsed as text through a stream, but the pixels are cut from the raw bytes,
// because formatted reads would skip pixel values that look like whitespace.
Source ReadSource(const fs::path& path) {
    const Bytes bytes = fixtures::ReadBytes(path);
    std::istringstream header(std::string(bytes.begin(), bytes.end()));
    std::string magic;
    int maxValue = 0;
    Source source;
    header >> magic >> source.width >> source.height >> maxValue;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maxValue, 255);
    // After the last number is read, tellg stands just past its final digit, and one more byte is
    // the single whitespace. For "P6\n2 2\n255\n" it gives 10, so the pixels start at 11.
    const auto start = static_cast<std::size_t>(header.tellg()) + 1;
    source.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    EXPECT_EQ(source.rgb.size(), static_cast<std::size_t>(source.width * source.height * 3));
    return source;
}

// One line of the manifest: the two file names, relative to the scratch folder, and the header
// values the encoder is expected to have written.
struct Entry {
    std::string bmp;
    std::string source;
    std::uint32_t headerSize = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    // Stays empty where the manifest has "-", which then demands that the decoded picture has no
    // masks either.
    std::optional<ChannelMasks> masks;
};

// A file that cannot be opened gives an empty list, not an error; the test below checks for that.
std::vector<Entry> ReadManifest(const fs::path& path) {
    std::vector<Entry> entries;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Entry entry;
        std::string masks;
        fields >> entry.bmp >> entry.source >> entry.headerSize >> entry.bitsPerPixel >>
            entry.compression >> masks;
        if (masks != "-") {
            // The commas become spaces so that three stream reads can split the field:
            // "f800,7e0,1f" gives red 0xF800, green 0x07E0, blue 0x001F.
            std::replace(masks.begin(), masks.end(), ',', ' ');
            std::istringstream hex(masks);
            ChannelMasks m;
            hex >> std::hex >> m.red >> m.green >> m.blue;
            entry.masks = m;
        }
        entries.push_back(entry);
    }
    return entries;
}

// Little-endian, lowest byte first: 28 00 00 00 gives 40. There is no bounds check, so the caller
// must know that four bytes follow.
std::uint32_t FileU32(const Bytes& file, std::size_t at) {
    return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 |
                                      file[at + 3] << 24);
}

std::uint16_t FileU16(const Bytes& file, std::size_t at) {
    return static_cast<std::uint16_t>(file[at] | file[at + 1] << 8);
}

// Appended piece by piece: GCC 12 at -O3 takes "(" + std::string for an
// overlapping copy and raises a false -Wrestrict.
std::string Position(std::int32_t x, std::int32_t y) {
    std::string text = "(";
    text += std::to_string(x);
    text += ", ";
    text += std::to_string(y);
    text += ')';
    return text;
}

// Checks the file's header first, then the decoded picture's shape, then its pixels. A failed
// ASSERT leaves only this function, so the remaining entries are still checked.
void CheckPicture(const fs::path& dir, const Entry& entry) {
    const Bytes file = fixtures::ReadBytes(dir / entry.bmp);
    ASSERT_GT(file.size(), 30u);
    // The encoder must still write the form this entry is meant to cover.
    const std::uint32_t headerSize = FileU32(file, 14);
    EXPECT_EQ(headerSize, entry.headerSize);
    // The 12-byte header has 16-bit width and height, which puts the bit count at 14 + 4 + 2 + 2 +
    // 2 = 24; the longer headers have 32-bit ones, which puts it at 28.
    EXPECT_EQ(FileU16(file, headerSize == 12 ? 24 : 28), entry.bitsPerPixel);
    // The 12-byte header has no compression field, so it counts as 0.
    EXPECT_EQ(headerSize == 12 ? 0 : FileU32(file, 30), entry.compression);

    const DecodeResult result = DecodeBmp(file);
    ASSERT_TRUE(result.picture) << result.error->what();
    const SourceImage& picture = *result.picture;
    const Source source = ReadSource(dir / entry.source);
    // These must be ASSERTs: the loops below index the source, the rows and the preview by these
    // sizes.
    ASSERT_EQ(picture.width, source.width);
    ASSERT_EQ(picture.height, source.height);
    ASSERT_EQ(picture.bitsPerPixel, entry.bitsPerPixel);
    ASSERT_EQ(picture.bytesPerRow, BytesPerRowFor(picture.width, picture.bitsPerPixel));
    EXPECT_EQ(picture.masks, entry.masks);

    const auto bits = static_cast<std::size_t>(picture.bitsPerPixel);
    const auto rowBits = static_cast<std::size_t>(picture.width) * bits;
    const PreviewImage preview = MakePreview(picture);
    ASSERT_EQ(preview.rgba.size(), source.rgb.size() / 3 * 4);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* row =
            picture.pixels->data() + static_cast<std::size_t>(y * picture.bytesPerRow);
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const auto at = static_cast<std::size_t>(y * picture.width + x);
            const std::uint8_t* want = source.rgb.data() + at * 3;
            const std::uint8_t* shown = preview.rgba.data() + at * 4;
            ASSERT_EQ(Bytes(shown, shown + 4), (Bytes{want[0], want[1], want[2], 255}))
                << "preview at " << Position(x, y);
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            if (bits <= 8) {
                // Leftmost pixel in the highest bits. At 4 bits and x = 3, bit is 12, so byte 1 is
                // shifted by 8 - 4 - 4 = 0 and masked with 15: its low half.
                const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // Palette entries are four bytes, blue first; the fourth is not compared.
                const std::uint8_t* entryBytes = picture.palette->data() + index * 4;
                ASSERT_EQ(Bytes(entryBytes, entryBytes + 3), (Bytes{want[2], want[1], want[0]}))
                    << "palette entry " << index << " at " << Position(x, y);
            } else if (bits == 24) {
                // Stored blue first, the source red first. At 16 and 32 bits only the preview is
                // compared.
                ASSERT_EQ(Bytes(row + bit / 8, row + bit / 8 + 3),
                          (Bytes{want[2], want[1], want[0]}))
                    << "pixel bytes at " << Position(x, y);
            }
        }
        // Nothing but zero after the last pixel's bits.
        for (std::size_t b = rowBits; b < static_cast<std::size_t>(picture.bytesPerRow) * 8; ++b) {
            // Counted from each byte's top bit. A row of 3 pixels at 24 bits uses 72 of 96 bits,
            // so bits 72 to 95 must be zero.
            ASSERT_EQ((row[b / 8] >> (7 - b % 8)) & 1, 0) << "filler bit " << b << " of row " << y;
        }
    }
    if (bits <= 8 && headerSize != 12) {
        // Entries past the file's own colour count are black.
        const std::uint32_t colorsUsed = FileU32(file, 46);
        // A count of 0 means a full table, so the loop starts at the end and checks nothing. With
        // 5 colours it starts at byte 20.
        for (std::size_t i = colorsUsed == 0 ? picture.palette->size() : colorsUsed * 4;
             i < picture.palette->size(); ++i) {
            ASSERT_EQ((*picture.palette)[i], 0) << "palette byte " << i;
        }
    }
}

class EncoderPictures : public test::EncoderPicturesTest {
  protected:
    EncoderPictures() : EncoderPicturesTest(KESTRIN_MAKE_PICTURES, "") {}
};

TEST_P(EncoderPictures, DecodeToTheColoursTheEncoderWasGiven) {
    const std::vector<Entry> entries = ReadManifest(Folder() / "manifest.txt");
    // Without this, an empty manifest would pass with nothing checked.
    ASSERT_FALSE(entries.empty());
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.bmp);
        CheckPicture(Folder(), entry);
    }
}

// Each string is both the script's encoder argument and the test's name suffix, where gtest allows
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Decoder, EncoderPictures,
                         ::testing::Values("imagemagick", "netpbm", "pil"),
                         [](const auto& testCase) { return std::string(testCase.param); });

}  // namespace
}  // namespace kestrin
