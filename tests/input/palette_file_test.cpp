// SPDX-License-Identifier: MIT
#include "input/palette_file.h"

#include <gtest/gtest.h>

#include "bmp_fixtures.h"
#include "core/support/error.h"

namespace kestrin {
namespace {

using fixtures::ScratchFolder;

// Checks how palette words are obtained from a file: a .pal file's bytes are paired into words
// unchanged, while an indexed picture's colours are packed into the requested 16-bit format. Each
// test writes its own small files into a scratch folder and reads them back by path. The last one
// turns thrown errors into values, so that kind and text can be compared together.
TEST(ReadPaletteWords, TakesAPalFilesLittleEndianWordsAsTheyAre) {
    const ScratchFolder folder;
    fixtures::WriteBytes(folder / "a.pal", {0x1F, 0x00, 0xE0, 0x83, 0xFF, 0x7F});
    // Any format: a .pal file holds words already.
    for (const ColorFormat format : {ColorFormat::Rgb565, ColorFormat::Bgr555}) {
        EXPECT_EQ(ReadPaletteWords((folder / "a.pal").string(), format),
                  (std::vector<std::uint16_t>{0x001F, 0x83E0, 0x7FFF}));
    }
}

TEST(ReadPaletteWords, MakesAnIndexedPicturesColoursWordsOfTheFormat) {
    const ScratchFolder folder;
    // Entries blue, green, red, reserved: pure red, then (0x08, 0x10, 0xF8).
    const fixtures::Bytes palette = {0x00, 0x00, 0xFF, 0x00, 0xF8, 0x10, 0x08, 0x00};
    // One bit per pixel gives a table of two colours, so two words are expected although each
    // pixel uses index 0.
    fixtures::WriteBytes(folder / "p.bmp", fixtures::BuildPictureBmp(
                                               {8, 8, 1, palette, [](int, int) { return 0u; }}));
    // Red 0x1F in bits 0-4 of BGR555; in bits 11-15 of RGB565.
    EXPECT_EQ(ReadPaletteWords((folder / "p.bmp").string(), ColorFormat::Bgr555),
              (std::vector<std::uint16_t>{0x001F, 1 | 2 << 5 | 31 << 10}));
    // Green keeps six bits here and five above: 0x10 becomes 0x10 >> 2 = 4 in RGB565 but 0x10 >> 3
    // = 2 in BGR555. Red 0x08 >> 3 is 1 and blue 0xF8 >> 3 is 31 in both.
    EXPECT_EQ(ReadPaletteWords((folder / "p.bmp").string(), ColorFormat::Rgb565),
              (std::vector<std::uint16_t>{0xF800, 1 << 11 | 4 << 5 | 31}));
}

TEST(ReadPaletteWords, RefusesWhatHoldsNoPalette) {
    const ScratchFolder folder;
    fixtures::WriteBytes(folder / "odd.pal", {1, 2, 3});
    fixtures::WriteBytes(
        folder / "rgb.bmp",
        fixtures::BuildPictureBmp({8, 8, 24, {}, [](int, int) { return 0x102030u; }}));
    const auto refusal = [&](const char* name) {
        try {
            ReadPaletteWords((folder / name).string(), ColorFormat::Bgr555);
        } catch (const Error& error) {
            return std::pair{error.Kind(), std::string(error.what())};
        }
        // Reached only when nothing was thrown; neither the kind nor the text matches an
        // expectation below, so a missing refusal fails the comparison.
        return std::pair{ErrorKind::Malformed, std::string("no refusal")};
    };
    EXPECT_EQ(refusal("odd.pal"),
              std::pair(ErrorKind::OptionMisfit,
                        "--palette-from needs a .pal file of 16-bit words, and '" +
                            (folder / "odd.pal").string() + "' holds 3 bytes"));
    EXPECT_EQ(refusal("rgb.bmp"),
              std::pair(ErrorKind::OptionMisfit,
                        "--palette-from needs an indexed picture or a .pal file, and '" +
                            (folder / "rgb.bmp").string() + "' is a picture of 24 bits per pixel"));
    // Only the kind is compared here, not the wording.
    EXPECT_EQ(refusal("missing.pal").first, ErrorKind::FileSystem);
}

}  // namespace
}  // namespace kestrin
