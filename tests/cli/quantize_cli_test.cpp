// SPDX-License-Identifier: MIT
// Quantised exports through kestrin-cli, checked from the written files
// alone: the picture rebuilt from the tiles, the map and the palette as the
// console draws them, each tile drawn with one sub-palette, the limits held;
// the same files on one processor as on all; each refusal.
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "bmp_fixtures.h"
#include "cli_run.h"
#include "core/picture/picture_rgb.h"
#include "input/picture_decoder.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using cli_run::FilesIn;
using cli_run::RunCli;
using cli_run::RunResult;
using fixtures::BuildPictureBmp;
using fixtures::ScratchFolder;

constexpr int kWidth = 48;
constexpr int kHeight = 32;

// Smooth gradients with a little noise and two hard-edged blocks: many
// colours in every tile, and tiles that want different sub-palettes.
std::uint32_t Scene(int x, int y) {
    const auto ux = static_cast<unsigned>(x);
    const auto uy = static_cast<unsigned>(y);
    if (x >= 8 && x < 16 && y < 8) return 0xE02020;
    if (x >= 32 && y >= 16 && y < 24) return (x + y) % 2 == 0 ? 0x2040F0 : 0xF0F0F0;
    const unsigned noise = (ux * 73856093u ^ uy * 19349663u) >> 7;
    const unsigned red = ux * 5 + (noise & 7);
    const unsigned green = uy * 7 + ((noise >> 3) & 7);
    const unsigned blue = 200 - ux * 2 - uy + ((noise >> 6) & 3);
    return red << 16 | green << 8 | blue;
}

// A 5- or 6-bit level as the screen shows it.
std::uint8_t Widen(unsigned value, int bits) {
    return static_cast<std::uint8_t>(bits == 5 ? (value << 3) | (value >> 2)
                                               : (value << 2) | (value >> 4));
}

// Red, green, blue of a word, from the formats' layouts: BGR555 has red in
// bits 0-4, green 5-9, blue 10-14; RGB565 red 11-15, green 5-10, blue 0-4.
std::array<std::uint8_t, 3> Shown(std::uint16_t word, bool rgb565) {
    if (rgb565) return {Widen(word >> 11, 5), Widen((word >> 5) & 63, 6), Widen(word & 31, 5)};
    return {Widen(word & 31, 5), Widen((word >> 5) & 31, 5), Widen((word >> 10) & 31, 5)};
}

std::vector<std::uint16_t> Words(const std::string& bytes) {
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        words.push_back(static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                   static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    }
    return words;
}

// The bytes an RLE stream (type 0x30) unpacks to, read as the BIOS reads it:
// a 32-bit header with the type in its low byte and the size above it, then
// flag bytes, each followed by a byte repeated (flag & 0x7F) + 3 times when
// bit 7 is set, or by (flag & 0x7F) + 1 bytes as they are.
std::string UnpackRle(const std::string& stream) {
    const auto byte = [&](std::size_t i) {
        return std::size_t{static_cast<std::uint8_t>(stream.at(i))};
    };
    EXPECT_EQ(byte(0), 0x30u);
    const std::size_t size = byte(1) | byte(2) << 8 | byte(3) << 16;
    std::string out;
    for (std::size_t at = 4; out.size() < size;) {
        const std::size_t flag = byte(at++);
        if (flag & 0x80) {
            out.append((flag & 0x7F) + 3, stream.at(at++));
        } else {
            for (std::size_t k = 0; k <= (flag & 0x7F); ++k) out.push_back(stream.at(at++));
        }
    }
    EXPECT_EQ(out.size(), size);
    return out;
}

// What one export must hold, as the options ask.
struct Limits {
    int bits = 8;
    int palettes = 1;
    int colors = 256;
    std::optional<std::size_t> maxTiles;
    bool sprite = false;
    bool rgb565 = true;
    std::optional<std::uint16_t> backdrop;
    // The backdrop is chosen (--backdrop auto): whatever word 0 of bank 0 is.
    bool chosenBackdrop = false;
    // The words of a fixed palette, which must be written as they are.
    std::optional<std::vector<std::uint16_t>> fixedPalette;
    // The tiles and the map as RLE streams.
    bool rle = false;
    // The 512x256 picture of the scene repeated, of two screen blocks side
    // by side, or the 128x128 one, rather than the scene itself.
    bool wide = false;
    bool square = false;
    // Map entries in 32x32 screen blocks, in reading order, each row by row.
    bool screenblocks = false;
    // Every entry's bank counts from this one, and its tile number from the
    // offset.
    unsigned firstBank = 0;
    unsigned tileOffset = 0;
    // Stored tiles may be shown by several cells (--dedup), tile 0 is blank
    // (--blank-tile), and the map's entries are single bytes of tile numbers
    // (--map-format affine).
    bool dedup = false;
    bool blankTile = false;
    bool affine = false;
    // A sprite sheet's frames, in pixels: its tiles are stored frame after
    // frame in reading order, each frame's row by row.
    std::optional<std::pair<int, int>> frame;

    int Width() const { return wide ? 512 : square ? 128 : kWidth; }
    int Height() const { return wide ? 256 : square ? 128 : kHeight; }
    std::string Name() const { return wide ? "wide" : square ? "square" : "scene"; }
    // The same picture and quantiser's choices with the stored tiles as the
    // quantiser gives them.
    Limits AsQuantized() const {
        Limits plain = *this;
        plain.dedup = plain.blankTile = false;
        plain.frame.reset();
        return plain;
    }
};

// The scene repeated, for pictures larger than it.
std::uint32_t Repeated(int x, int y) {
    return Scene(x % kWidth, y % kHeight);
}

// One picture as the files hold it: the stem of the tiles' and the palette's
// files (a shared set's name, or the picture's own), its map's, its size, and
// of a set, the cells of the pictures before it and of them all.
struct Written {
    std::string tiles;
    std::string map;
    int width = 0;
    int height = 0;
    std::size_t firstCell = 0;
    std::size_t setCells = 0;

    std::size_t Cells() const { return static_cast<std::size_t>(width / 8 * (height / 8)); }
};

Written Alone(const Limits& limits) {
    Written alone{limits.Name(), limits.Name(), limits.Width(), limits.Height()};
    alone.setCells = alone.Cells();
    return alone;
}

// The screen rebuilt from the picture's tiles, palette and map; nullopt where
// a pixel is transparent. Checks what every export must hold on the way.
std::vector<std::optional<std::array<std::uint8_t, 3>>> Rebuild(
    const std::map<std::string, std::string>& files, const Written& picture, const Limits& limits) {
    const std::string& bin = files.at(picture.tiles + ".bin");
    const std::vector<std::uint16_t> palette = Words(files.at(picture.tiles + ".pal"));
    const auto width = static_cast<std::size_t>(picture.width);
    const std::size_t across = width / 8;
    const std::size_t cells = picture.Cells();
    std::vector<std::uint16_t> map;
    if (limits.sprite) {
        EXPECT_EQ(files.count(picture.map + ".map"), 0u);
        map.resize(cells);
        // Sprite memory holds the tiles in order, in a set after the
        // pictures before it: the cell each one is.
        std::size_t next = picture.firstCell;
        const auto [frameWidth, frameHeight] =
            limits.frame.value_or(std::pair{picture.width, picture.height});
        for (int top = 0; top < picture.height; top += frameHeight) {
            for (int left = 0; left < picture.width; left += frameWidth) {
                for (int y = top; y < top + frameHeight; y += 8) {
                    for (int x = left; x < left + frameWidth; x += 8) {
                        map[static_cast<std::size_t>(y / 8) * across +
                            static_cast<std::size_t>(x / 8)] = static_cast<std::uint16_t>(next++);
                    }
                }
            }
        }
    } else if (limits.affine) {
        const std::string& bytes = files.at(picture.map + ".map");
        for (const char entry : bytes) map.push_back(static_cast<std::uint8_t>(entry));
    } else {
        map = Words(files.at(picture.map + ".map"));
    }
    EXPECT_EQ(map.size(), cells);
    const std::size_t perTile = limits.bits == 4 ? 32 : 64;
    EXPECT_EQ(bin.size() % perTile, 0u);
    const std::size_t tiles = bin.size() / perTile;
    EXPECT_LE(tiles, limits.maxTiles.value_or(picture.setCells + (limits.blankTile ? 1 : 0)));
    if (limits.blankTile) {
        EXPECT_EQ(bin.substr(0, perTile), std::string(perTile, '\0'));
    }
    const std::size_t perPalette = limits.bits == 4 ? 16 : 256;
    EXPECT_EQ(palette.size(), perPalette * static_cast<std::size_t>(limits.palettes));
    if (limits.fixedPalette) {
        EXPECT_EQ(palette, *limits.fixedPalette);
    }
    if (limits.backdrop) {
        EXPECT_EQ(palette[0], *limits.backdrop);
    }
    const std::optional<std::uint16_t> backdrop =
        limits.chosenBackdrop ? std::optional(palette[0]) : limits.backdrop;

    const auto index = [&](std::size_t tile, std::size_t pixel) -> unsigned {
        // Two pixels a byte at 4 bits, the left one in the low nibble.
        const std::size_t offset = limits.bits == 4 ? pixel / 2 : pixel;
        const auto byte = static_cast<std::uint8_t>(bin[tile * perTile + offset]);
        if (limits.bits == 8) return byte;
        return pixel % 2 == 0 ? byte & 15u : byte >> 4;
    };
    std::set<std::size_t> shown;
    std::map<unsigned, std::set<unsigned>> usedIn;
    std::vector<std::optional<std::array<std::uint8_t, 3>>> screen(
        width * static_cast<std::size_t>(picture.height));
    for (std::size_t cell = 0; cell < cells; ++cell) {
        std::size_t slot = cell;
        if (limits.screenblocks) {
            // Blocks of 32x32 cells in reading order, each block row by row.
            const std::size_t x = cell % across;
            const std::size_t y = cell / across;
            slot = ((y / 32) * (across / 32) + x / 32) * 1024 + (y % 32) * 32 + x % 32;
        }
        const std::uint16_t entry = map[slot];
        const unsigned number = entry & 0x3FFu;
        EXPECT_GE(number, limits.tileOffset) << "cell " << cell;
        const std::size_t tile = number - limits.tileOffset;
        const bool flipH = (entry & 0x400u) != 0;
        const bool flipV = (entry & 0x800u) != 0;
        const unsigned bankBits = limits.bits == 4 ? entry >> 12 : 0;
        EXPECT_GE(bankBits, limits.firstBank) << "cell " << cell;
        const unsigned bank = limits.bits == 4 ? bankBits - limits.firstBank : 0;
        EXPECT_LT(tile, tiles) << "cell " << cell;
        EXPECT_LT(bank, static_cast<unsigned>(limits.palettes)) << "cell " << cell;
        if (tile >= tiles) continue;
        // Each cell is drawn through its own sub-palette, so a stored tile
        // within a budget may show in several colourings; without a budget
        // every stored tile is shown once.
        const bool fresh = shown.insert(tile).second;
        EXPECT_TRUE(fresh || limits.maxTiles || limits.dedup) << "tile " << tile;
        if (limits.sprite || limits.affine) {
            EXPECT_FALSE(flipH || flipV);
        }
        for (std::size_t y = 0; y < 8; ++y) {
            for (std::size_t x = 0; x < 8; ++x) {
                const std::size_t sx = flipH ? 7 - x : x;
                const std::size_t sy = flipV ? 7 - y : y;
                const unsigned i = index(tile, sy * 8 + sx);
                const std::size_t at = ((cell / across) * 8 + y) * width + (cell % across) * 8 + x;
                if (i == 0) {
                    if (backdrop) screen[at] = Shown(*backdrop, limits.rgb565);
                    continue;
                }
                usedIn[bank].insert(i);
                screen[at] = Shown(palette[bank * perPalette + i], limits.rgb565);
            }
        }
    }
    for (const auto& [bank, used] : usedIn) {
        // Index 0 is not among them: every used index lies below --colors.
        EXPECT_LT(*used.rbegin(), static_cast<unsigned>(limits.colors)) << "bank " << bank;
        if (limits.fixedPalette) continue;
        std::set<std::uint16_t> words;
        for (const unsigned i : used) {
            EXPECT_TRUE(words.insert(palette[bank * perPalette + i]).second)
                << "bank " << bank << " repeats a word";
            if (backdrop) {
                EXPECT_NE(palette[bank * perPalette + i], *backdrop);
            }
        }
    }
    return screen;
}

// Of the screen against `colorAt`, the picture's source.
double Psnr(const std::vector<std::optional<std::array<std::uint8_t, 3>>>& screen, int width,
            int height, std::uint32_t (*colorAt)(int, int)) {
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t want = colorAt(x, y);
            const auto& got = screen[static_cast<std::size_t>(y * width + x)];
            EXPECT_TRUE(got.has_value()) << x << "," << y;
            if (!got) return 0;
            for (std::size_t c = 0; c < 3; ++c) {
                const double d = static_cast<double>((want >> (16 - 8 * c)) & 255) - (*got)[c];
                sum += d * d;
            }
        }
    }
    const double mse = sum / (width * height * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct QuantizeCase {
    const char* reason;
    std::vector<std::string> options;
    Limits limits;
    // The rebuilt picture's PSNR against the source must reach this.
    double psnr;
    // Options that write the same quantiser's result with its stored tiles
    // as it gives them: the screen must be that one's pixel for pixel, from
    // no more tiles (and the blank one).
    std::optional<std::vector<std::string>> asQuantized = std::nullopt;
};

void PrintTo(const QuantizeCase& row, std::ostream* out) {
    *out << row.reason;
}

// A .pal file of two sub-palettes: greys, then reds and blues.
std::vector<std::uint16_t> FixedWords() {
    std::vector<std::uint16_t> words(32, 0);
    for (int i = 1; i < 16; ++i) {
        const int v = i * 2;
        words[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(v | v << 5 | v << 10);
        words[static_cast<std::size_t>(16 + i)] =
            static_cast<std::uint16_t>(i < 8 ? 31 - i : (i * 2) << 10);
    }
    return words;
}

// The first sub-palette of FixedWords as a 4-bit picture's colours, each
// channel widened as the console shows it, so that its words come back.
fixtures::Bytes FixedPictureColours() {
    fixtures::Bytes colours;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint16_t word = FixedWords()[i];
        colours.push_back(Widen((word >> 10) & 31, 5));
        colours.push_back(Widen((word >> 5) & 31, 5));
        colours.push_back(Widen(word & 31, 5));
        colours.push_back(0);
    }
    return colours;
}

// A shared set's second picture: the scene on its side and repeated, of
// another size (of whole 16x32 frames too), so that its tiles are not the
// scene's.
constexpr int kOtherWidth = 32;
constexpr int kOtherHeight = 64;
std::uint32_t Other(int x, int y) {
    return Repeated(y, x);
}

void WriteInputs(const fs::path& folder) {
    fixtures::WriteBytes(folder / "scene.bmp", BuildPictureBmp({kWidth, kHeight, 24, {}, Scene}));
    fixtures::WriteBytes(folder / "other.bmp",
                         BuildPictureBmp({kOtherWidth, kOtherHeight, 24, {}, Other}));
    fixtures::WriteBytes(folder / "square256.bmp", BuildPictureBmp({256, 256, 24, {}, Repeated}));
    fixtures::WriteBytes(folder / "wide.bmp", BuildPictureBmp({512, 256, 24, {}, Repeated}));
    fixtures::WriteBytes(folder / "square.bmp", BuildPictureBmp({128, 128, 24, {}, Repeated}));
    fixtures::WriteBytes(folder / "shared.bmp",
                         BuildPictureBmp({8, 8, 4, FixedPictureColours(), [](int x, int) {
                                              return static_cast<std::uint32_t>(x);
                                          }}));
    std::vector<std::uint8_t> pal;
    for (const std::uint16_t w : FixedWords()) {
        pal.push_back(static_cast<std::uint8_t>(w));
        pal.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    fixtures::WriteBytes(folder / "shared.pal", pal);
}

// An option as given, or an input in the folder of the inputs.
std::string InputArgument(const fs::path& inputs, const std::string& option) {
    const bool input = option == "shared.pal" || option == "shared.bmp";
    return input ? (inputs / option).string() : option;
}

// The files of one export of the case's picture, RLE streams unpacked.
std::map<std::string, std::string> ExportedFiles(const fs::path& inputs,
                                                 const std::vector<std::string>& options,
                                                 const Limits& limits) {
    const ScratchFolder output;
    std::vector<std::string> arguments = {"--quantize", "--format", "bin", "--preview", "--kind"};
    arguments.push_back(limits.sprite ? "sprite" : "background");
    for (const std::string& option : options) arguments.push_back(InputArgument(inputs, option));
    const std::string name = limits.Name();
    arguments.push_back((inputs / (name + ".bmp")).string());
    const RunResult run = RunCli(arguments, output.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::map<std::string, std::string> files = FilesIn(output.Path());
    if (limits.rle) {
        files[name + ".bin"] = UnpackRle(files[name + ".bin"]);
        if (!limits.sprite) files[name + ".map"] = UnpackRle(files[name + ".map"]);
    }
    return files;
}

// The preview shows what the files show, but where they show nothing.
void ExpectPreviewShows(const std::string& png,
                        const std::vector<std::optional<std::array<std::uint8_t, 3>>>& screen) {
    const DecodeResult preview = DecodePicture(std::vector<std::uint8_t>(png.begin(), png.end()));
    ASSERT_TRUE(preview.picture.has_value());
    const std::vector<std::uint8_t> shown = PictureRgb(*preview.picture);
    ASSERT_EQ(shown.size(), screen.size() * 3);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (!screen[i]) continue;
        for (std::size_t c = 0; c < 3; ++c) differing += shown[i * 3 + c] != (*screen[i])[c];
    }
    EXPECT_EQ(differing, 0u);
}

// The limits of the files as they lie in memory: a sheet's tiles one after
// another, as the preview shows them.
Limits InMemory(Limits limits) {
    limits.frame.reset();
    return limits;
}

class QuantizeCliTest : public ::testing::TestWithParam<QuantizeCase> {};

TEST_P(QuantizeCliTest, RebuildsFromTheWrittenFilesWithinTheLimits) {
    const QuantizeCase& row = GetParam();
    const ScratchFolder inputs;
    WriteInputs(inputs.Path());
    std::map<std::string, std::string> files =
        ExportedFiles(inputs.Path(), row.options, row.limits);
    const std::string name = row.limits.Name();
    ASSERT_EQ(files.count(name + ".bin"), 1u);
    const Written alone = Alone(row.limits);
    const auto screen = Rebuild(files, alone, row.limits);
    EXPECT_GE(Psnr(screen, row.limits.Width(), row.limits.Height(), Repeated), row.psnr);

    // The preview shows what the files show, tile after tile as they lie
    // in memory.
    ExpectPreviewShows(files[name + ".preview.png"], Rebuild(files, alone, InMemory(row.limits)));

    if (!row.asQuantized) return;
    const Limits plainLimits = row.limits.AsQuantized();
    std::map<std::string, std::string> plain =
        ExportedFiles(inputs.Path(), *row.asQuantized, plainLimits);
    ASSERT_EQ(plain.count(name + ".bin"), 1u);
    EXPECT_EQ(Rebuild(plain, alone, plainLimits), screen);
    const std::size_t blankBytes = !row.limits.blankTile ? 0 : row.limits.bits == 4 ? 32 : 64;
    EXPECT_LE(files[name + ".bin"].size(), plain[name + ".bin"].size() + blankBytes);
    EXPECT_EQ(files[name + ".pal"], plain[name + ".pal"]);
}

// The limits of the options a row gives, from the defaults.
template <typename Change>
Limits With(Change change) {
    Limits limits;
    change(limits);
    return limits;
}

std::vector<QuantizeCase> Cases() {
    return {
        {"8-bit tiles over one palette", {}, Limits{}, 33},
        {"16 sub-palettes of 4-bit tiles",
         {"--tile-bits", "4"},
         With([](Limits& l) { l.bits = 4, l.palettes = 16, l.colors = 16; }),
         33},
        {"3 sub-palettes of 7, BGR555",
         {"--tile-bits", "4", "--palettes", "3", "--colors", "7", "--color", "bgr555"},
         With([](Limits& l) { l.bits = 4, l.palettes = 3, l.colors = 7, l.rgb565 = false; }),
         22},
        {"8-bit of 40 colours", {"--colors", "40"}, With([](Limits& l) { l.colors = 40; }), 26},
        {"a backdrop",
         {"--tile-bits", "4", "--palettes", "4", "--backdrop", "F0F0F0", "--color", "bgr555a"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 4, l.colors = 16, l.rgb565 = false;
             // F0 is nearest level 29 (shown as EF): 29 | 29 << 5 | 29 << 10.
             l.backdrop = 0x77BD;
         }),
         28},
        {"a chosen backdrop",
         {"--tile-bits", "4", "--palettes", "4", "--backdrop", "auto", "--color", "bgr555"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 4, l.colors = 16, l.rgb565 = false, l.chosenBackdrop = true;
         }),
         29},
        {"a budget of 10 tiles with a chosen backdrop",
         {"--tile-bits", "4", "--palettes", "4", "--max-tiles", "10", "--backdrop", "auto"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 4, l.colors = 16, l.maxTiles = 10, l.chosenBackdrop = true;
         }),
         21},
        {"error diffusion",
         {"--tile-bits", "4", "--dither", "diffusion"},
         With([](Limits& l) { l.bits = 4, l.palettes = 16, l.colors = 16; }),
         30},
        {"an ordered pattern at 40",
         {"--dither", "ordered", "--dither-strength", "40", "--colors", "64"},
         With([](Limits& l) { l.colors = 64; }),
         28},
        {"a budget of 10 tiles",
         {"--tile-bits", "4", "--palettes", "4", "--max-tiles", "10"},
         With([](Limits& l) { l.bits = 4, l.palettes = 4, l.colors = 16, l.maxTiles = 10; }),
         18},
        {"a budget with diffusion",
         {"--max-tiles", "12", "--dither", "diffusion"},
         With([](Limits& l) { l.maxTiles = 12; }),
         18},
        {"a fixed palette from a .pal file",
         {"--tile-bits", "4", "--palette-from", "shared.pal", "--color", "bgr555"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 2, l.colors = 16, l.rgb565 = false;
             l.fixedPalette = FixedWords();
         }),
         12},
        {"the tiles and the map as RLE streams",
         {"--tile-bits", "4", "--palettes", "6", "--max-tiles", "18", "--compress", "rle"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 6, l.colors = 16, l.maxTiles = 18, l.rle = true;
         }),
         18},
        {"8-bit tiles over an indexed picture's palette",
         {"--palette-from", "shared.bmp", "--color", "bgr555"},
         With([](Limits& l) {
             l.rgb565 = false;
             // Its 16 words, then the rest of the 256 unused.
             std::vector<std::uint16_t> words = FixedWords();
             words.resize(16);
             words.resize(256, 0);
             l.fixedPalette = words;
         }),
         10},
        {"3 sub-palettes from bank 13",
         {"--tile-bits", "4", "--palettes", "3", "--palette-bank", "13"},
         With([](Limits& l) { l.bits = 4, l.palettes = 3, l.colors = 16, l.firstBank = 13; }),
         22},
        {"banks from 2 and tiles from 100",
         {"--tile-bits", "4", "--palettes", "5", "--palette-bank", "2", "--tile-offset", "100",
          "--max-tiles", "14"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 5, l.colors = 16, l.firstBank = 2, l.tileOffset = 100;
             l.maxTiles = 14;
         }),
         18},
        {"8-bit tiles from tile 1000",
         {"--tile-offset", "1000"},
         With([](Limits& l) { l.tileOffset = 1000; }),
         33},
        {"screen blocks, banks from 8",
         {"--tile-bits", "4", "--palettes", "8", "--palette-bank", "8", "--map-layout",
          "screenblocks", "--max-tiles", "40"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 8, l.colors = 16, l.firstBank = 8, l.maxTiles = 40;
             l.wide = true, l.screenblocks = true;
         }),
         25},
        {"8-bit screen blocks",
         {"--map-layout", "screenblocks", "--max-tiles", "30"},
         With([](Limits& l) { l.maxTiles = 30, l.wide = true, l.screenblocks = true; }),
         25},
        {"a sprite of one sub-palette",
         {"--tile-bits", "4"},
         With([](Limits& l) { l.bits = 4, l.colors = 16, l.sprite = true; }),
         22},
        // The plan's own arrangements of the quantiser's tiles, each beside
        // the same tiles as the quantiser gives them.
        {"like tiles stored once, each cell in its own bank",
         {"--tile-bits", "4", "--dedup", "exact"},
         With([](Limits& l) { l.bits = 4, l.palettes = 16, l.colors = 16, l.dedup = true; }),
         33,
         std::vector<std::string>{"--tile-bits", "4"}},
        {"and mirrored ones, 8-bit BGR555",
         {"--dedup", "flips", "--color", "bgr555"},
         With([](Limits& l) { l.rgb565 = false, l.dedup = true; }),
         33,
         std::vector<std::string>{"--color", "bgr555"}},
        {"the repeats a budget leaves",
         {"--tile-bits", "4", "--palettes", "4", "--max-tiles", "10", "--dedup", "flips"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 4, l.colors = 16, l.maxTiles = 10, l.dedup = true;
         }),
         18,
         std::vector<std::string>{"--tile-bits", "4", "--palettes", "4", "--max-tiles", "10"}},
        {"a blank tile beside a backdrop",
         {"--tile-bits", "4", "--palettes", "4", "--backdrop", "F0F0F0", "--color", "bgr555a",
          "--dedup", "exact", "--blank-tile"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 4, l.colors = 16, l.rgb565 = false, l.backdrop = 0x77BD;
             l.dedup = l.blankTile = true;
         }),
         28,
         std::vector<std::string>{"--tile-bits", "4", "--palettes", "4", "--backdrop", "F0F0F0",
                                  "--color", "bgr555a"}},
        {"a blank tile is one of the budget's",
         {"--max-tiles", "12", "--dedup", "flips", "--blank-tile"},
         With([](Limits& l) { l.maxTiles = 12, l.dedup = l.blankTile = true; }),
         18,
         std::vector<std::string>{"--max-tiles", "11"}},
        {"a blank tile, banks from 2, tiles from 100, as RLE streams",
         {"--tile-bits", "4", "--palettes", "5", "--palette-bank", "2", "--tile-offset", "100",
          "--dedup", "flips", "--blank-tile", "--compress", "rle"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 5, l.colors = 16, l.firstBank = 2, l.tileOffset = 100;
             l.dedup = l.blankTile = l.rle = true;
         }),
         22,
         std::vector<std::string>{"--tile-bits", "4", "--palettes", "5", "--palette-bank", "2",
                                  "--tile-offset", "100", "--compress", "rle"}},
        {"2,048 tiles of repeats within a text map's 1,024, in screen blocks",
         {"--tile-bits", "4", "--palettes", "8", "--dedup", "flips", "--map-layout",
          "screenblocks"},
         With([](Limits& l) {
             l.bits = 4, l.palettes = 8, l.colors = 16, l.wide = true, l.screenblocks = true;
             l.dedup = true;
         }),
         28},
        {"256 tiles of repeats in an affine map",
         {"--dedup", "exact", "--map-format", "affine"},
         With([](Limits& l) { l.square = true, l.affine = true, l.dedup = true; }),
         33},
        {"a sheet of 16x16 frames",
         {"--tile-bits", "4", "--frame", "16x16"},
         With([](Limits& l) {
             l.bits = 4, l.colors = 16, l.sprite = true, l.frame = std::pair{16, 16};
         }),
         22,
         std::vector<std::string>{"--tile-bits", "4"}},
        {"8-bit frames of 16x32, as RLE streams",
         {"--frame", "16x32", "--compress", "rle"},
         With([](Limits& l) {
             l.sprite = true, l.rle = true, l.frame = std::pair{16, 32};
         }),
         30,
         std::vector<std::string>{"--compress", "rle"}},
    };
}

INSTANTIATE_TEST_SUITE_P(Options, QuantizeCliTest, ::testing::ValuesIn(Cases()));

// A picture of a shared set as written, and its source.
struct SetPicture {
    Written written;
    std::uint32_t (*colorAt)(int, int);
};

// The pictures of a shared set "level", of different sizes: the scene and the
// other picture, or with `wide` the wide picture and a square one of 256.
std::vector<SetPicture> SetPictures(const Limits& limits) {
    std::vector<SetPicture> pictures = {{{"level", "wide", 512, 256}, Repeated},
                                        {{"level", "square256", 256, 256}, Repeated}};
    if (!limits.wide) {
        pictures = {{{"level", "scene", kWidth, kHeight}, Scene},
                    {{"level", "other", kOtherWidth, kOtherHeight}, Other}};
    }
    std::size_t cells = 0;
    for (SetPicture& picture : pictures) {
        picture.written.firstCell = cells;
        cells += picture.written.Cells();
    }
    for (SetPicture& picture : pictures) picture.written.setCells = cells;
    return pictures;
}

class QuantizeSharedCliTest : public ::testing::TestWithParam<QuantizeCase> {};

TEST_P(QuantizeSharedCliTest, RebuildsEveryPictureFromTheSetsFilesWithinTheLimits) {
    const QuantizeCase& row = GetParam();
    const Limits& limits = row.limits;
    const ScratchFolder inputs;
    const ScratchFolder output;
    WriteInputs(inputs.Path());
    const std::vector<SetPicture> pictures = SetPictures(limits);

    std::vector<std::string> arguments = {
        "--quantize", "--format", "bin",    "--preview",
        "--shared",   "level",    "--kind", limits.sprite ? "sprite" : "background"};
    for (const std::string& option : row.options)
        arguments.push_back(InputArgument(inputs.Path(), option));
    for (const SetPicture& picture : pictures) {
        arguments.push_back((inputs / (picture.written.map + ".bmp")).string());
    }
    const RunResult run = RunCli(arguments, output.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::map<std::string, std::string> files = FilesIn(output.Path());
    std::set<std::string> names = {"level.bin", "level.pal"};
    for (const SetPicture& picture : pictures) {
        if (!limits.sprite) names.insert(picture.written.map + ".map");
        names.insert(picture.written.map + ".preview.png");
    }
    std::set<std::string> written;
    for (const auto& [name, bytes] : files) written.insert(name);
    EXPECT_EQ(written, names);
    if (limits.rle) {
        for (const std::string& name : names) {
            if (name.ends_with(".bin") || name.ends_with(".map"))
                files[name] = UnpackRle(files[name]);
        }
    }
    for (const SetPicture& picture : pictures) {
        SCOPED_TRACE(picture.written.map);
        const auto screen = Rebuild(files, picture.written, limits);
        EXPECT_GE(Psnr(screen, picture.written.width, picture.written.height, picture.colorAt),
                  row.psnr);
        // Each picture's preview, named as its map is, shows what the files show of it.
        ExpectPreviewShows(files.at(picture.written.map + ".preview.png"),
                           Rebuild(files, picture.written, InMemory(limits)));
    }
}

// Every option set of the single picture's table whose tiles a set's map
// still numbers from the offset (the refusals' test has the others), but
// the affine map's, made a set, and a budget for both pictures.
std::vector<QuantizeCase> SharedCases() {
    std::vector<QuantizeCase> rows = Cases();
    std::erase_if(rows, [](const QuantizeCase& row) {
        const Limits& l = row.limits;
        const std::size_t cells = SetPictures(l).front().written.setCells;
        // An affine map's square picture has no partner of its size here.
        return l.square || (!l.dedup && l.tileOffset + l.maxTiles.value_or(cells) > 1024);
    });
    rows.push_back(
        {"a budget shared by both pictures",
         {"--tile-bits", "4", "--palettes", "4", "--max-tiles", "20"},
         With([](Limits& l) { l.bits = 4, l.palettes = 4, l.colors = 16, l.maxTiles = 20; }),
         25});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Options, QuantizeSharedCliTest, ::testing::ValuesIn(SharedCases()));

// The files of `--quantize --format bin` over a 24-bit picture drawn by
// `pixel`, with `options`; the run must succeed.
std::map<std::string, std::string> QuantizedFiles(int width, int height,
                                                  std::uint32_t (*pixel)(int, int),
                                                  const std::vector<std::string>& options) {
    const ScratchFolder inputs;
    const ScratchFolder output;
    fixtures::WriteBytes(inputs / "pic.bmp", BuildPictureBmp({width, height, 24, {}, pixel}));
    std::vector<std::string> arguments = {"--quantize", "--format", "bin"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back((inputs / "pic.bmp").string());
    const RunResult run = RunCli(arguments, output.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    return FilesIn(output.Path());
}

// A 4-bit tile's 32 bytes, every row the pixels `row` (two a byte, the left
// one low).
std::string FourBitTile(std::array<std::uint8_t, 4> row) {
    std::string tile;
    for (int y = 0; y < 8; ++y) tile.append(row.begin(), row.end());
    return tile;
}

// Colours whose 5-bit levels the console widens back to them exactly:
// level 16 is 132, level 31 is 255, 8 is 66 and 24 is 198.
constexpr std::uint32_t kDarkRed = 0x840000;   // BGR555 0x0010
constexpr std::uint32_t kGreen = 0x00FF00;     // 0x03E0
constexpr std::uint32_t kDarkBlue = 0x000084;  // 0x4000
constexpr std::uint32_t kYellow = 0xFFFF00;    // 0x03FF
constexpr std::uint32_t kBackdrop = 0x4284C6;  // 0x6208

// Three tiles of two colours each, left half darker: dark red and green,
// then dark blue and yellow, then those mirrored across. The two colour
// pairs need a sub-palette each, and with their colours darkest first all
// three tiles are one index pattern, the last one mirrored.
std::uint32_t TwoBanks(int x, int) {
    const bool left = x % 8 < 4;
    if (x < 8) return left ? kDarkRed : kGreen;
    if (x < 16) return left ? kDarkBlue : kYellow;
    return left ? kYellow : kDarkBlue;
}

TEST(QuantizeCli, LikeTilesThroughDifferentBanksShareOneStoredTile) {
    const std::vector<std::string> base = {"--tile-bits", "4",         "--palettes", "2",
                                           "--colors",    "3",         "--color",    "bgr555",
                                           "--kind",      "background"};
    const std::string tile = FourBitTile({0x11, 0x11, 0x22, 0x22});
    const std::string mirrored = FourBitTile({0x22, 0x22, 0x11, 0x11});
    const struct {
        const char* reason;
        std::vector<std::string> more;
        std::string bin;
        // Each map entry without its bank, which the quantiser chooses.
        std::vector<std::uint16_t> entries;
    } cases[] = {
        {"every tile", {"--dedup", "none"}, tile + tile + mirrored, {0, 1, 2}},
        {"like tiles once", {"--dedup", "exact"}, tile + mirrored, {0, 0, 1}},
        {"mirrored ones too", {"--dedup", "flips"}, tile, {0, 0, 0x400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> options = base;
        options.insert(options.end(), c.more.begin(), c.more.end());
        const auto files = QuantizedFiles(24, 8, TwoBanks, options);
        EXPECT_EQ(files.at("pic.bin"), c.bin);
        const std::vector<std::uint16_t> map = Words(files.at("pic.map"));
        ASSERT_EQ(map.size(), 3u);
        const unsigned first = map[0] >> 12;
        const unsigned second = map[1] >> 12;
        // Each cell keeps the bank of its own colours.
        EXPECT_NE(first, second);
        EXPECT_EQ(map[2] >> 12, second);
        for (std::size_t cell = 0; cell < 3; ++cell) {
            EXPECT_EQ(map[cell] & 0x0FFFu, c.entries[cell]) << cell;
        }
        const std::vector<std::uint16_t> palette = Words(files.at("pic.pal"));
        ASSERT_EQ(palette.size(), 32u);
        EXPECT_EQ(palette[first * 16 + 1], 0x0010);
        EXPECT_EQ(palette[first * 16 + 2], 0x03E0);
        EXPECT_EQ(palette[second * 16 + 1], 0x4000);
        EXPECT_EQ(palette[second * 16 + 2], 0x03FF);
    }

    // No tile is all of the backdrop, so within a budget of 2 beside the
    // blank tile the picture keeps one tile of its own: the files of a budget
    // of 1, each tile number one on.
    std::vector<std::string> budget = base;
    budget.insert(budget.end(), {"--backdrop", "4284C6", "--dedup", "flips"});
    std::vector<std::string> withBlank = budget;
    withBlank.insert(withBlank.end(), {"--blank-tile", "--max-tiles", "2"});
    budget.insert(budget.end(), {"--max-tiles", "1"});
    const auto one = QuantizedFiles(24, 8, TwoBanks, budget);
    const auto two = QuantizedFiles(24, 8, TwoBanks, withBlank);
    EXPECT_EQ(one.at("pic.bin").size(), 32u);
    EXPECT_EQ(two.at("pic.bin"), std::string(32, '\0') + one.at("pic.bin"));
    std::vector<std::uint16_t> entries = Words(one.at("pic.map"));
    for (std::uint16_t& entry : entries) ++entry;
    EXPECT_EQ(Words(two.at("pic.map")), entries);
    EXPECT_EQ(two.at("pic.pal"), one.at("pic.pal"));
}

// A tile of dark red and green, one of the backdrop alone, and the first
// again.
std::uint32_t AroundABackdrop(int x, int) {
    if (x >= 8 && x < 16) return kBackdrop;
    return x % 8 < 4 ? kDarkRed : kGreen;
}

TEST(QuantizeCli, ABlankTileIsTileZeroAndShowsTheBackdropsTiles) {
    const std::vector<std::string> base = {
        "--tile-bits", "4",          "--palettes", "1",      "--colors",   "3",       "--color",
        "bgr555",      "--backdrop", "4284C6",     "--kind", "background", "--dedup", "exact"};
    const std::string drawn = FourBitTile({0x11, 0x11, 0x22, 0x22});
    const std::string blank(32, '\0');
    const struct {
        const char* reason;
        std::vector<std::string> more;
        std::string bin;
        std::vector<std::uint16_t> map;
    } cases[] = {
        {"the backdrop's tile stored where it is first used", {}, drawn + blank, {0, 1, 0}},
        {"the blank tile first", {"--blank-tile"}, blank + drawn, {1, 0, 1}},
        {"and from the tile offset",
         {"--blank-tile", "--tile-offset", "7"},
         blank + drawn,
         {8, 7, 8}},
        // The quantiser's own tile of index 0 is the one the blank tile
        // stands for: the picture loses none of its budget.
        {"a budget of 2, the blank tile one of them",
         {"--blank-tile", "--max-tiles", "2"},
         blank + drawn,
         {1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> options = base;
        options.insert(options.end(), c.more.begin(), c.more.end());
        const auto files = QuantizedFiles(24, 8, AroundABackdrop, options);
        EXPECT_EQ(files.at("pic.bin"), c.bin);
        EXPECT_EQ(Words(files.at("pic.map")), c.map);
        const std::vector<std::uint16_t> palette = Words(files.at("pic.pal"));
        ASSERT_EQ(palette.size(), 16u);
        EXPECT_EQ(palette[0], 0x6208);
        EXPECT_EQ(palette[1], 0x0010);
        EXPECT_EQ(palette[2], 0x03E0);
    }
}

// A 32x16 sheet of eight greys, one a tile, lighter in reading order: each
// exactly a 5-bit level (2, 5, ... 23), so the quantiser gives tile n index
// n + 1, darkest first after the transparent index 0.
std::uint32_t Greys(int x, int y) {
    const auto level = static_cast<std::uint32_t>(2 + 3 * (y / 8 * 4 + x / 8));
    const std::uint32_t shown = level << 3 | level >> 2;
    return shown << 16 | shown << 8 | shown;
}

TEST(QuantizeCli, ASheetsTilesComeFrameByFrameWithTheFramesMacros) {
    // 16x16 frames: tiles 0, 1, 4, 5, then 2, 3, 6, 7 of the picture.
    const std::string inFrames = "\x01\x02\x05\x06\x03\x04\x07\x08";
    for (const int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        std::string want;
        for (const char index : inFrames) {
            want += bits == 8 ? std::string(64, index)
                              : std::string(32, static_cast<char>(index | index << 4));
        }
        const std::vector<std::string> options = {
            "--tile-bits", std::to_string(bits), "--color", "bgr555", "--frame", "16x16"};
        EXPECT_EQ(QuantizedFiles(32, 16, Greys, options).at("pic.bin"), want);
    }
    const ScratchFolder inputs;
    const ScratchFolder output;
    fixtures::WriteBytes(inputs / "pic.bmp", BuildPictureBmp({32, 16, 24, {}, Greys}));
    const RunResult run = RunCli(
        {"--quantize", "--c-style", "modern", "--frame", "16x16", (inputs / "pic.bmp").string()},
        output.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string header = FilesIn(output.Path()).at("pic.h");
    for (const char* line : {"#define pic_FRAME_WIDTH 16\n", "#define pic_FRAME_HEIGHT 16\n",
                             "#define pic_FRAME_COUNT 2\n", "#define pic_FRAME_TILES 4\n"}) {
        EXPECT_NE(header.find(line), std::string::npos) << line;
    }
}

// The processors this process may use, set for the children it starts.
class Processors {
  public:
    explicit Processors(int count) {
        sched_getaffinity(0, sizeof(saved_), &saved_);
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        int taken = 0;
        for (std::size_t cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
            if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &fewer), ++taken;
        }
        sched_setaffinity(0, sizeof(fewer), &fewer);
    }
    ~Processors() { sched_setaffinity(0, sizeof(saved_), &saved_); }

  private:
    cpu_set_t saved_;
};

// Game art from Debian's packages, as the quantiser benchmark crops it: art of
// few colours, many of them held exactly, where a palette's slot freed for
// its worst colour could take a word that it already held.
TEST(QuantizeCli, NoSubPaletteHoldsAWordTwiceOnGameArt) {
    struct Crop {
        const char* file;
        int left, top, width, height;
    };
    const Crop crops[] = {
        {"/usr/share/games/frozen-bubble/gfx/back_one_player.png", 190, 110, 240, 160},
        {"/usr/share/games/freedroid/graphics/classic_theme/map_blocks.png", 0, 0, 256, 256},
    };
    for (const Crop& crop : crops) {
        SCOPED_TRACE(crop.file);
        if (!fs::exists(crop.file)) GTEST_SKIP() << "no " << crop.file << ": run scripts/setup.sh";
        const std::string bytes = fixtures::ReadWholeFile(crop.file);
        const DecodeResult decoded =
            DecodePicture(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(decoded.picture.has_value());
        const std::vector<std::uint8_t> rgb = PictureRgb(*decoded.picture);
        const int width = decoded.picture->width;
        const ScratchFolder folder;
        fixtures::WriteBytes(
            folder / "art.bmp",
            BuildPictureBmp({crop.width, crop.height, 24, {}, [&](int x, int y) {
                                 const std::size_t at = (static_cast<std::size_t>(crop.top + y) *
                                                             static_cast<std::size_t>(width) +
                                                         static_cast<std::size_t>(crop.left + x)) *
                                                        3;
                                 return std::uint32_t{rgb[at]} << 16 |
                                        std::uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
                             }}));
        const RunResult run = RunCli({"--quantize", "--tile-bits", "4", "--color", "bgr555",
                                      "--kind", "background", "--format", "bin", "art.bmp"},
                                     folder.Path());
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::uint16_t> palette = Words(FilesIn(folder.Path()).at("art.pal"));
        ASSERT_EQ(palette.size(), 256u);
        for (std::size_t bank = 0; bank < 16; ++bank) {
            // Unused entries are 0 words; every other word is held once.
            std::set<std::uint16_t> held;
            for (std::size_t e = 1; e < 16; ++e) {
                const std::uint16_t word = palette[bank * 16 + e];
                EXPECT_TRUE(word == 0 || held.insert(word).second)
                    << "bank " << bank << " holds " << word << " twice";
            }
        }
    }
}

TEST(QuantizeCli, WritesTheSameFilesOnOneProcessorAsOnAll) {
    const ScratchFolder inputs;
    WriteInputs(inputs.Path());
    // A shared set's other picture, which its width would make a sprite,
    // comes before the scene.
    const std::string other = (inputs / "other.bmp").string();
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--tile-bits", "4"},
          std::vector<std::string>{"--max-tiles", "9", "--dither", "diffusion"},
          std::vector<std::string>{"--tile-bits", "4", "--dither", "ordered"},
          std::vector<std::string>{"--tile-bits", "4", "--max-tiles", "9", "--backdrop", "F0F0F0",
                                   "--dedup", "flips", "--blank-tile"},
          std::vector<std::string>{"--dedup", "exact", "--dither", "diffusion"},
          std::vector<std::string>{"--tile-bits", "4", "--frame", "16x16"},
          std::vector<std::string>{"--tile-bits", "4", "--kind", "background", "--shared", "level",
                                   other},
          std::vector<std::string>{"--max-tiles", "12", "--kind", "background", "--shared", "level",
                                   other},
          std::vector<std::string>{"--dither", "diffusion", "--kind", "background", "--shared",
                                   "level", other}}) {
        std::vector<std::string> arguments = {"--quantize", "--format", "bin"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back((inputs / "scene.bmp").string());
        const ScratchFolder all;
        ASSERT_EQ(RunCli(arguments, all.Path()).status, 0);
        const ScratchFolder one;
        {
            const Processors single(1);
            ASSERT_EQ(RunCli(arguments, one.Path()).status, 0);
        }
        EXPECT_EQ(FilesIn(one.Path()), FilesIn(all.Path())) << options[0];
    }
}

TEST(QuantizeCli, RefusesWhatDoesNotFitWithItsStatusAndText) {
    const ScratchFolder inputs;
    WriteInputs(inputs.Path());
    fixtures::WriteBytes(inputs / "odd.pal", {1, 2, 3});
    fixtures::WriteBytes(inputs / "narrow.bmp",
                         BuildPictureBmp({12, 8, 24, {}, [](int, int) { return 0x102030u; }}));
    const std::string scene = (inputs / "scene.bmp").string();
    const std::string other = (inputs / "other.bmp").string();
    const std::string square = (inputs / "square.bmp").string();
    const std::string square256 = (inputs / "square256.bmp").string();
    // Beside the square, a picture that an affine map takes alone, and not
    // with it.
    const std::string other128 = (inputs / "other128.bmp").string();
    fixtures::WriteBytes(other128, BuildPictureBmp({128, 128, 24, {}, Other}));
    const std::string narrow = (inputs / "narrow.bmp").string();
    const std::string odd = (inputs / "odd.pal").string();
    const std::string missing = (inputs / "none.pal").string();
    const std::string usage = "\nTry 'kestrin-cli --help'\n";
    const struct {
        const char* reason;
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        {"an option of --quantize without it",
         {"--palettes", "4", scene},
         2,
         "kestrin-cli: --palettes needs --quantize" + usage},
        {"a value out of range",
         {"--quantize", "--tile-bits", "4", "--colors", "17", scene},
         2,
         "kestrin-cli: --colors with --tile-bits 4 must be 2 to 16, not 17" + usage},
        {"sides not of whole tiles",
         {"--quantize", narrow},
         2,
         "kestrin-cli: " + narrow + ": --quantize makes 8x8 tiles, and this picture is 12x8\n"},
        {"a .pal file of an odd size",
         {"--quantize", "--palette-from", odd, scene},
         2,
         "kestrin-cli: --palette-from needs a .pal file of 16-bit words, and '" + odd +
             "' holds 3 bytes" + usage},
        {"a fixed palette that does not fit the sub-palettes",
         {"--quantize", "--tile-bits", "4", "--palettes", "3", "--palette-from",
          (inputs / "shared.pal").string(), scene},
         2,
         "kestrin-cli: --palettes 3 needs 48 words from --palette-from, and the file holds 32" +
             usage},
        {"more banks than there are from --palette-bank",
         {"--quantize", "--tile-bits", "4", "--palettes", "4", "--palette-bank", "13", scene},
         2,
         "kestrin-cli: --palette-bank 13 with 4 sub-palettes would need banks 13 to 16, and "
         "there are 16 (0 to 15): lower --palette-bank or --palettes" +
             usage},
        {"a budget that would merge a sheet's frames",
         {"--quantize", "--frame", "16x16", "--max-tiles", "4", scene},
         2,
         "kestrin-cli: --max-tiles merges tiles for a background's map to place, and each "
         "frame of a sprite sheet is a run of its own tiles: not with --frame" +
             usage},
        {"a sheet's frames in two sub-palettes",
         {"--quantize", "--tile-bits", "4", "--frame", "16x16", "--palettes", "2", scene},
         2,
         "kestrin-cli: a sprite is drawn with one sub-palette: --palettes must be 1 with "
         "--frame" +
             usage},
        {"a budget that the blank tile takes whole",
         {"--quantize", "--dedup", "exact", "--blank-tile", "--max-tiles", "1", scene},
         2,
         "kestrin-cli: --blank-tile is one of the --max-tiles stored tiles, and --max-tiles 1 "
         "leaves none for the picture: raise --max-tiles" +
             usage},
        {"a blank tile without de-duplication",
         {"--quantize", "--blank-tile", scene},
         2,
         "kestrin-cli: " + scene + ": --blank-tile needs --dedup exact or flips\n"},
        {"mirrored tiles in an affine map",
         {"--quantize", "--dedup", "flips", "--map-format", "affine", scene},
         2,
         "kestrin-cli: " + scene +
             ": --map-format affine has no mirror bits: use --dedup exact, "
             "not flips\n"},
        // The scene's 24 tiles, its two checkered ones alike.
        {"more tiles than a map entry numbers, left after de-duplication",
         {"--quantize", "--kind", "background", "--dedup", "exact", "--tile-offset", "1010", scene},
         2,
         "kestrin-cli: " + scene +
             ": the map's 23 tiles from --tile-offset 1010 reach tile "
             "number 1032, but a text map entry holds tile numbers 0 to 1023: try --dedup flips\n"},
        {"a shared set of more tiles than a map entry numbers",
         {"--quantize", "--kind", "background", "--shared", "set", square256, scene},
         2,
         "kestrin-cli: set: --quantize keeps all 1048 tiles of the set's pictures, and a map "
         "entry numbers only 1024: add --max-tiles\n"},
        {"a shared set's budget past the numbers from --tile-offset",
         {"--quantize", "--kind", "background", "--max-tiles", "40", "--tile-offset", "990",
          "--shared", "set", scene, other},
         2,
         "kestrin-cli: set: --quantize may keep 40 tiles of the set's pictures, and a text map "
         "entry numbers only 34 from --tile-offset: lower --max-tiles or --tile-offset\n"},
        {"a shared set past an affine map's numbers",
         {"--quantize", "--kind", "background", "--map-format", "affine", "--shared", "set", square,
          other128},
         2,
         "kestrin-cli: set: --quantize may keep 512 tiles of the set's pictures, and an affine "
         "map entry numbers only 256: an affine map needs pictures of at most 256 tiles "
         "together\n"},
        {"a shared set's picture not of whole tiles",
         {"--quantize", "--shared", "set", scene, narrow},
         2,
         "kestrin-cli: " + narrow + ": --quantize makes 8x8 tiles, and this picture is 12x8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const ScratchFolder output;
        const RunResult run = RunCli(c.arguments, output.Path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_TRUE(FilesIn(output.Path()).empty());
    }
    // A palette file that cannot be read fails the run, naming it.
    const ScratchFolder output;
    const RunResult run = RunCli({"--quantize", "--palette-from", missing, scene}, output.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("kestrin-cli: " + missing + ": ")) << run.err;
    EXPECT_TRUE(FilesIn(output.Path()).empty());
}

// The options that the manual's --quantize entry and the README's notes say
// it cannot go with (the manual's "\fB\-\-dedup\fR", the README's "`--dedup`"),
// read from the text between `from` and the first of `ends` after it.
std::set<std::string> CannotGoWith(const std::string& text, const std::string& from,
                                   const std::string& ends, const std::regex& option) {
    const std::size_t start = text.find(from);
    EXPECT_NE(start, std::string::npos) << from;
    if (start == std::string::npos) return {};
    const std::size_t end = text.find_first_of(ends, start);
    const std::string list = text.substr(start + from.size(), end - start - from.size());
    std::set<std::string> options;
    for (auto match = std::sregex_iterator(list.begin(), list.end(), option);
         match != std::sregex_iterator(); ++match) {
        std::string name = (*match)[1].str();
        std::erase(name, '\\');
        options.insert(name);
    }
    return options;
}

TEST(QuantizeCli, RefusesWhatTheManualAndTheReadmeSayItCannotGoWith) {
    const std::string manual = fixtures::ReadWholeFile(KESTRIN_SOURCE_DIR "/docs/kestrin-cli.1");
    const std::string readme = fixtures::ReadWholeFile(KESTRIN_SOURCE_DIR "/README.md");
    const std::size_t entry = manual.find("\n.B \\-\\-quantize\n");
    ASSERT_NE(entry, std::string::npos);
    const std::set<std::string> listed = CannotGoWith(manual.substr(entry), "Cannot go with", ";.",
                                                      std::regex(R"(\\fB((\\-)+[a-z\\-]+)\\fR)"));
    EXPECT_EQ(listed, CannotGoWith(readme, "`--quantize` cannot go with", ".",
                                   std::regex("`(--[a-z-]+)`")));
    EXPECT_FALSE(listed.empty());
    // What each option takes, where it takes a value.
    const std::map<std::string, std::vector<std::string>> values = {{"--dedup", {"exact"}},
                                                                    {"--frame", {"8x8"}}};
    const ScratchFolder inputs;
    WriteInputs(inputs.Path());
    const std::string scene = (inputs / "scene.bmp").string();
    for (const std::string& option : listed) {
        SCOPED_TRACE(option);
        std::vector<std::string> arguments = {"--quantize", option};
        if (const auto value = values.find(option); value != values.end()) {
            arguments.insert(arguments.end(), value->second.begin(), value->second.end());
        }
        arguments.push_back(scene);
        const ScratchFolder output;
        const RunResult run = RunCli(arguments, output.Path());
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("cannot go with " + option), std::string::npos) << run.err;
        EXPECT_TRUE(FilesIn(output.Path()).empty());
    }
    // A shared set is not among them.
    EXPECT_EQ(listed.count("--shared"), 0u);
}

}  // namespace
}  // namespace kestrin
