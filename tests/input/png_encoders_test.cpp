// SPDX-License-Identifier: MIT
// PNG pictures written by real encoders (PIL and ImageMagick), each beside a
// BMP of the same pixels and palette that our fixture writer builds from what
// PIL reads back: both must decode to the same picture and export to the same
// bytes under every option set.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "core/files/export_target.h"
#include "core/picture/image_kind_guess.h"
#include "core/plan/export_command.h"
#include "encoder_pictures.h"
#include "input/bmp_decoder.h"
#include "input/picture_decoder.h"
#include "input/png_decoder.h"
#include "scratch_files.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One record of the manifest. The last three values are what the PNG's own header must hold, and
// CheckEntry compares them with the raw bytes before it decodes anything.
struct Entry {
    std::string png;
    std::string reference;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
};

// Fields are split at white space, not at line ends, so a file name can't contain a space. A file
// that can't be opened gives an empty list, which the test asserts against.
std::vector<Entry> ReadManifest(const fs::path& path) {
    std::vector<Entry> entries;
    std::ifstream in(path);
    Entry entry;
    // Stops at the first field that can't be read, so a record cut off at the end of the file is
    // dropped rather than stored half filled.
    while (in >> entry.png >> entry.reference >> entry.bitDepth >> entry.colorType >>
           entry.interlace) {
        entries.push_back(entry);
    }
    return entries;
}

// What PIL read from the PNG: indices over a palette, or 0x00RRGGBB colours.
struct Reference {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    std::vector<std::uint32_t> pixels;
};

// Reads four header numbers, then the palette in hexadecimal, then pixels up to the end of the
// file, row by row with the top row first. A count of 0 leaves the palette empty. A word that
// isn't a number makes std::stoul throw.
Reference ReadReference(const fs::path& path) {
    std::ifstream in(path);
    Reference reference;
    std::size_t count = 0;
    in >> reference.width >> reference.height >> reference.bitsPerPixel >> count;
    std::string word;
    // The count is tested before the read: the other way round, the last test would swallow the
    // first pixel.
    for (std::size_t i = 0; i < count && in >> word; ++i) {
        reference.palette.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
    }
    // Colours are written in hexadecimal and indices in decimal, so the word "10" is 16 in a
    // 24-bit picture and index 10 in a paletted one.
    const int base = reference.bitsPerPixel == 24 ? 16 : 10;
    while (in >> word) {
        reference.pixels.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, base)));
    }
    EXPECT_EQ(reference.pixels.size(), static_cast<std::size_t>(reference.width) *
                                           static_cast<std::size_t>(reference.height))
        << path;
    return reference;
}

// Turns each palette colour into the stored order blue, green, red, reserved: 0x00112233 becomes
// 33 22 11 00. The pixel function refers to the reference rather than copying it, which holds
// because the file is built before this returns.
Bytes BmpOf(const Reference& reference) {
    fixtures::BmpPicture picture;
    picture.width = reference.width;
    picture.height = reference.height;
    picture.bitsPerPixel = reference.bitsPerPixel;
    for (const std::uint32_t rgb : reference.palette) {
        picture.palette.insert(picture.palette.end(),
                               {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                                static_cast<std::uint8_t>(rgb >> 16), 0});
    }
    picture.pixel = [&reference](int x, int y) {
        return reference.pixels[static_cast<std::size_t>(y * reference.width + x)];
    };
    return fixtures::BuildPictureBmp(picture);
}

// PNG stores its numbers with the top byte first: 00 00 01 40 gives 320. The caller must make sure
// that four bytes exist from `at` on.
std::uint32_t BigEndian32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
                                      bytes[at + 3]);
}

// Non-fatal checks throughout, so one run lists all the fields that differ. The pixel buffers are
// compared whole, including whatever filler ends a row.
void ExpectSamePicture(const SourceImage& png, const SourceImage& bmp) {
    EXPECT_EQ(png.width, bmp.width);
    EXPECT_EQ(png.height, bmp.height);
    EXPECT_EQ(png.bitsPerPixel, bmp.bitsPerPixel);
    EXPECT_EQ(png.bytesPerRow, bmp.bytesPerRow);
    EXPECT_EQ(png.paletteCount, bmp.paletteCount);
    EXPECT_EQ(png.palette, bmp.palette);
    EXPECT_EQ(png.pixels, bmp.pixels);
    // A 24-bit BMP has no masks, nor has a PNG.
    EXPECT_EQ(png.masks, bmp.masks);
}

struct OptionSet {
    const char* name;
    OutputKind output;
    ImageKind kind;
    bool trueColor;
    bool transparent;  // the colour of palette entry 1, or of the first pixel
};

const OptionSet kOptionSets[] = {
    {"C background", OutputKind::CSource, ImageKind::Background, false, false},
    {"bin background", OutputKind::Binary, ImageKind::Background, false, false},
    {"C sprite", OutputKind::CSource, ImageKind::Sprite, false, false},
    {"bin sprite, transparent", OutputKind::Binary, ImageKind::Sprite, false, true},
    {"C true colour", OutputKind::CSource, ImageKind::Background, true, false},
    {"bin true colour", OutputKind::Binary, ImageKind::Background, true, false},
};

// Splits 0x00RRGGBB from the top: 0x00FF8040 gives 255, 128, 64.
TransparentColor ColourOf(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb)};
}

// Takes both pictures by value because it gives them a common name and transparent colour, so that
// neither can cause a difference in the output.
void ExpectSameExports(SourceImage png, SourceImage bmp, const Reference& reference) {
    png.name = bmp.name = "pic";
    for (const OptionSet& options : kOptionSets) {
        SCOPED_TRACE(options.name);
        // Paletted pictures skip the true-colour sets; 24-bit ones run them all.
        if (options.trueColor && reference.bitsPerPixel <= 8) continue;
        if (options.transparent) {
            // A paletted picture needs at least two palette entries here, or at() throws. A 24-bit
            // one uses its top left pixel, so the colour is sure to occur in the picture.
            const std::uint32_t rgb =
                reference.bitsPerPixel <= 8 ? reference.palette.at(1) : reference.pixels.front();
            // Set on both copies alike, and kept by both for the sets that follow in the table.
            png.transparent = bmp.transparent = ColourOf(rgb);
        }
        const ExportSettings settings{.outputKind = options.output,
                                      .imageKind = options.kind,
                                      .trueColor = options.trueColor,
                                      .depth15Indicated = Depth15IndicatedFor(png.bitsPerPixel)};
        MemoryTarget pngTarget;
        MemoryTarget bmpTarget;
        const ExportResult fromPng = RunExport(png, "pic", settings, pngTarget);
        const ExportResult fromBmp = RunExport(bmp, "pic", settings, bmpTarget);
        // Without this, two exports that failed with the same message and wrote nothing would
        // count as equal.
        ASSERT_TRUE(fromPng.written) << fromPng.message;
        EXPECT_EQ(fromPng.message, fromBmp.message);
        // Fatal, because the loop below looks up the PNG's file names in the BMP's target too.
        ASSERT_EQ(pngTarget.FileNames(), bmpTarget.FileNames());
        for (const std::string& file : pngTarget.FileNames()) {
            EXPECT_EQ(pngTarget.Contents(file), bmpTarget.Contents(file)) << file;
        }
    }
}

void CheckEntry(const fs::path& dir, const Entry& entry) {
    const Bytes png = fixtures::ReadBytes(dir / entry.png);
    ASSERT_GT(png.size(), 33u);
    // The encoder must still write the form this entry is meant to cover.
    EXPECT_EQ(png[24], entry.bitDepth);
    EXPECT_EQ(png[25], entry.colorType);
    EXPECT_EQ(png[28], entry.interlace);

    const Reference reference = ReadReference(dir / entry.reference);
    ASSERT_EQ(BigEndian32(png, 16), static_cast<std::uint32_t>(reference.width));
    ASSERT_EQ(BigEndian32(png, 20), static_cast<std::uint32_t>(reference.height));
    const DecodeResult fromPng = DecodePicture(png);
    ASSERT_TRUE(fromPng.picture) << fromPng.error->what();
    const DecodeResult fromBmp = DecodeBmp(BmpOf(reference));
    ASSERT_TRUE(fromBmp.picture) << fromBmp.error->what();
    ExpectSamePicture(*fromPng.picture, *fromBmp.picture);
    if (reference.width % 8 == 0 && reference.height % 8 == 0) {
        ExpectSameExports(*fromPng.picture, *fromBmp.picture, reference);
    }
}

class PngEncoderPictures : public test::EncoderPicturesTest {
  protected:
    PngEncoderPictures() : EncoderPicturesTest(KESTRIN_MAKE_PNG_PICTURES, " or PIL") {}
};

TEST_P(PngEncoderPictures, DecodeAndExportAsTheBmpOfTheSamePixels) {
    const std::vector<Entry> entries = ReadManifest(Folder() / "manifest.txt");
    // An empty manifest would otherwise pass without checking anything.
    ASSERT_FALSE(entries.empty());
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.png);
        CheckEntry(Folder(), entry);
    }
}

// The encoder's name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Decoder, PngEncoderPictures, ::testing::Values("imagemagick", "pil"),
                         [](const auto& testCase) { return std::string(testCase.param); });

}  // namespace
}  // namespace kestrin
