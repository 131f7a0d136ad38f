// SPDX-License-Identifier: MIT
// The console files on the console: each case makes a picture, converts it
// with kestrin-cli, builds a ROM around the files with the cross compiler,
// runs it in the emulator and compares every pixel of the screen with the
// picture at the console's 5 bits per channel. The control cases corrupt the
// files first and must see the screen differ.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "emulator.h"
#include "rom/viewer_status.h"
#include "rom_image.h"
#include "scratch_files.h"

extern char** environ;

namespace kestrin::target {
namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

// ---------------------------------------------------------------------------
// Source pictures, made here, with the colour of every pixel kept beside the
// file so that the screen can be compared with it.

struct SourcePicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, row by row
    Bytes bmp;
    std::uint32_t transparent = 0;  // sprites: the colour that becomes index 0
    std::uint32_t backdrop = 0;     // quantised backgrounds: the --backdrop colour

    std::uint32_t At(int x, int y) const {
        return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)];
    }
};

// A small fixed generator, so that every run sees the same pictures.
class Random {
  public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    std::uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    int Below(int bound) { return static_cast<int>(Next() % static_cast<std::uint32_t>(bound)); }

  private:
    std::uint32_t state_;
};

// Colours that differ at 5 bits per channel, each with random low bits that
// the console's words must drop. An odd multiplier numbers the 32,768 5-bit
// colours over again, so no two entries share one.
std::vector<std::uint32_t> DistinctColours(int count, Random& random) {
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t five = (static_cast<std::uint32_t>(i) * 0x2F6Bu + 0x1234u) & 0x7FFF;
        std::uint32_t colour = 0;
        for (int channel = 0; channel < 3; ++channel) {
            const std::uint32_t value = ((five >> (5 * channel)) & 0x1F) << 3 | (random.Next() & 7);
            colour |= value << (8 * channel);
        }
        colours.push_back(colour);
    }
    return colours;
}

Bytes BmpPalette(const std::vector<std::uint32_t>& colours) {
    Bytes palette;
    for (const std::uint32_t colour : colours) {
        palette.push_back(static_cast<std::uint8_t>(colour));
        palette.push_back(static_cast<std::uint8_t>(colour >> 8));
        palette.push_back(static_cast<std::uint8_t>(colour >> 16));
        palette.push_back(0);
    }
    return palette;
}

// A background drawn from a few random base tiles, each placed as it is or
// mirrored either way or both, so that both de-duplications have work to do.
// Pictures of one `colourSeed` have the same palette.
SourcePicture TiledPicture(int width, int height, int colourCount, std::uint32_t seed,
                           std::uint32_t colourSeed = 0) {
    Random random(seed);
    Random paletteRandom(colourSeed);
    const std::vector<std::uint32_t> colours =
        DistinctColours(colourCount, colourSeed != 0 ? paletteRandom : random);
    constexpr int kBaseTiles = 40;
    std::vector<std::vector<std::uint8_t>> base(kBaseTiles, std::vector<std::uint8_t>(64));
    for (auto& tile : base) {
        for (auto& index : tile) index = static_cast<std::uint8_t>(random.Below(colourCount));
    }
    const int tilesAcross = width / 8;
    std::vector<int> choice(static_cast<std::size_t>(tilesAcross * (height / 8)));
    for (int& c : choice) c = random.Below(kBaseTiles * 4);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int c = choice[static_cast<std::size_t>((y / 8) * tilesAcross + x / 8)];
            const int mirror = c % 4;
            const int tx = (mirror & 1) ? 7 - x % 8 : x % 8;
            const int ty = (mirror & 2) ? 7 - y % 8 : y % 8;
            indices[static_cast<std::size_t>(y * width + x)] =
                base[static_cast<std::size_t>(c / 4)][static_cast<std::size_t>(ty * 8 + tx)];
        }
    }
    SourcePicture picture{.width = width, .height = height, .rgb = {}, .bmp = {}};
    for (const std::uint8_t index : indices) picture.rgb.push_back(colours[index]);
    picture.bmp = fixtures::BuildPictureBmp(
        {.width = width,
         .height = height,
         .bitsPerPixel = 8,
         .palette = BmpPalette(colours),
         .pixel = [&](int x, int y) { return indices[static_cast<std::size_t>(y * width + x)]; }});
    picture.transparent = colours[static_cast<std::size_t>(colourCount - 1)];
    return picture;
}

// A 24-bit BMP file of the picture's colours.
Bytes Bmp24(const SourcePicture& picture) {
    return fixtures::BuildPictureBmp({.width = picture.width,
                                      .height = picture.height,
                                      .bitsPerPixel = 24,
                                      .palette = {},
                                      .pixel = [&](int x, int y) { return picture.At(x, y); }});
}

// A colour as the console widens its 5-bit levels: exact on its screen.
std::uint32_t Exact(std::uint32_t colour) {
    std::uint32_t exact = 0;
    for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t level = (colour >> (8 * channel + 3)) & 0x1F;
        exact |= (level << 3 | level >> 2) << (8 * channel);
    }
    return exact;
}

// A 24-bit background whose tiles each draw on one of `sets` sets of
// `perSet` colours, every colour exactly a 5-bit level as the console widens
// it: palettes that Kestrin chooses can show it exactly, so that the screen
// proves the sub-palettes' banks in the map and the palette's words.
// Pictures of one `colourSeed` draw on the same colour sets. With
// `sharedColour`, any pixel may take one more colour, common to every tile.
SourcePicture ColourSetPicture(int height, int sets, int perSet, std::uint32_t seed,
                               std::uint32_t colourSeed = 0, bool sharedColour = false) {
    Random random(seed);
    Random paletteRandom(colourSeed);
    std::vector<std::uint32_t> colours = DistinctColours(sets * perSet + (sharedColour ? 1 : 0),
                                                         colourSeed != 0 ? paletteRandom : random);
    for (std::uint32_t& colour : colours) colour = Exact(colour);
    SourcePicture picture{.width = 256, .height = height, .rgb = {}, .bmp = {}};
    std::vector<int> setOf(static_cast<std::size_t>(32 * (height / 8)));
    for (int& set : setOf) set = random.Below(sets);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int set = setOf[static_cast<std::size_t>((y / 8) * 32 + x / 8)];
            if (sharedColour && random.Below(perSet + 1) == perSet) {
                picture.rgb.push_back(colours.back());
                continue;
            }
            picture.rgb.push_back(
                colours[static_cast<std::size_t>(set * perSet + random.Below(perSet))]);
        }
    }
    picture.bmp = Bmp24(picture);
    return picture;
}

// A 24-bit background of 40 base tiles placed as they are or mirrored, each
// drawn on one of 16 sets of 15 exact colours, and one tile in eight all of
// a backdrop colour of its own: a quantiser's tiles that repeat, mirror and
// are blank, through sub-palettes that show them exactly.
SourcePicture RepeatedColourSetPicture(std::uint32_t seed) {
    Random random(seed);
    std::vector<std::uint32_t> colours = DistinctColours(16 * 15 + 1, random);
    for (std::uint32_t& colour : colours) colour = Exact(colour);
    constexpr int kBaseTiles = 40;
    std::vector<std::vector<std::uint32_t>> base(kBaseTiles, std::vector<std::uint32_t>(64));
    for (auto& tile : base) {
        const int set = random.Below(16);
        for (auto& colour : tile) {
            colour = colours[static_cast<std::size_t>(set * 15 + random.Below(15))];
        }
    }
    SourcePicture picture{.width = 256, .height = 256, .rgb = {}, .bmp = {}};
    picture.backdrop = colours.back();
    std::vector<int> choice(32 * 32);
    for (int& c : choice) c = random.Below(8) == 0 ? -1 : random.Below(kBaseTiles * 4);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const int c = choice[static_cast<std::size_t>((y / 8) * 32 + x / 8)];
            if (c < 0) {
                picture.rgb.push_back(picture.backdrop);
                continue;
            }
            const int tx = (c % 4 & 1) ? 7 - x % 8 : x % 8;
            const int ty = (c % 4 & 2) ? 7 - y % 8 : y % 8;
            picture.rgb.push_back(
                base[static_cast<std::size_t>(c / 4)][static_cast<std::size_t>(ty * 8 + tx)]);
        }
    }
    picture.bmp = Bmp24(picture);
    return picture;
}

// A 24-bit sprite sheet of 15 exact colours and a transparent one.
SourcePicture ColourSheetPicture(int width, int height, std::uint32_t seed) {
    Random random(seed);
    std::vector<std::uint32_t> colours = DistinctColours(16, random);
    for (std::uint32_t& colour : colours) colour = Exact(colour);
    SourcePicture picture{.width = width, .height = height, .rgb = {}, .bmp = {}};
    picture.transparent = colours.back();
    for (int i = 0; i < width * height; ++i) {
        picture.rgb.push_back(colours[static_cast<std::size_t>(random.Below(16))]);
    }
    picture.bmp = Bmp24(picture);
    return picture;
}

// A full-screen 24-bit picture: runs of one colour on a gradient, so that
// each codec finds repeats and literals; the black runs are runs of one byte,
// which an LZ77 encoder could copy from a single byte back.
SourcePicture BitmapPicture(std::uint32_t seed) {
    Random random(seed);
    SourcePicture picture{.width = 240, .height = 160, .rgb = {}, .bmp = {}};
    std::uint32_t colour = 0;
    int runLeft = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (runLeft-- <= 0) {
                runLeft = random.Below(12);
                const int kind = random.Below(4);
                colour = kind == 0 ? 0
                         : kind == 1
                             ? random.Next() & 0xFFFFFF
                             : static_cast<std::uint32_t>(x) | static_cast<std::uint32_t>(y) << 8 |
                                   (random.Next() & 0xFF) << 16;
            }
            picture.rgb.push_back(colour);
        }
    }
    picture.bmp = Bmp24(picture);
    return picture;
}

// ---------------------------------------------------------------------------
// Running the tools.

struct Outcome {
    int status = -1;
    std::string output;
};

Outcome RunTool(const std::vector<std::string>& arguments, const fs::path& logFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> copy = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copy) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0) {
        outcome.output = "cannot start " + arguments[0];
        return outcome;
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    outcome.output = fixtures::ReadWholeFile(logFile);
    return outcome;
}

std::string Hex6(std::uint32_t colour) {
    std::ostringstream text;
    text << std::hex << std::uppercase;
    text.width(6);
    text.fill('0');
    text << colour;
    return text.str();
}

// ---------------------------------------------------------------------------
// The table of cases.

enum class Layout { TextBackground, Bitmap, Sprite, AffineBackground, TwoBackgrounds };
enum class Art {
    Tiles16,
    Tiles256,
    Tiles256Short,
    Bitmap,
    Sprite16,
    Sprite256Tall,
    Tiles16Wide,    // 512x512
    Tiles256Wide,   // 512x512
    Tiles256Tall,   // 256x512
    Sheet16,        // 96x64, 16 colours
    Sheet256,       // 64x64, 200 colours
    SharedPair,     // two 256x256 pictures of 16 colours each, palettes apart
    SharedPalette,  // two 256x256 pictures of one 16-colour palette
    // 24-bit pictures for --quantize.
    ColourSets16,
    // 16 colours a tile: 15 of its set and one that every set shares.
    ColourSets16Shared,
    ColourSets1,
    ColourSets4,         // 256x128, four colour sets
    RepeatedColourSets,  // 256x256, tiles repeated, mirrored and of the backdrop
    ColourSheet,         // 96x64, 15 colours and a transparent one
    // Two 256x128 pictures over the same 16 colour sets, each tile on one:
    // exact only if the set's sub-palettes are chosen for both together.
    SharedColourSets,
};
// How the viewer puts the data and the map in place; the palette is copied.
enum class Unpack { Copy, Lz77Wram, Lz77Vram, Huffman, RlWram, RlVram };
// The files the ROM is built from: the binary ones, the modern pair, or the
// assembly source with the modern pair's header.
enum class Files { Binary, ModernC, Assembly };
// What a control case breaks in the exported files before the ROM is built.
enum class Fault {
    None,
    ClearMirrorBit,      // the first map entry that mirrors across loses its 0x400
    ClearFlipBit,        // the first map entry that mirrors upside down loses its 0x800
    NextTile,            // the first map entry names the tile after its own
    SwapNibbles,         // the first 4-bit tile byte of two different pixels
    SwapRedBlue,         // the first palette word whose red and blue differ
    SwapRedBlueOfPixel,  // the same in one bitmap pixel
    // A bitmap's stream replaced by one of ours that copies from a single
    // byte back wherever a run allows.
    Lz77OneByteBack,
    SwapScreenblocks,  // the map's second and third screen blocks change places
    WrongBank,         // the first map entry names the palette bank after its own
    FrameRowOrder,     // a sprite sheet's tiles put back in the picture's row order
    SwapSharedMaps     // a shared set's two maps change places
};

struct Case {
    const char* name;
    Art art;
    std::vector<std::string> options;
    Unpack unpack = Unpack::Copy;
    Files files = Files::Binary;
    Fault fault = Fault::None;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The value that follows `option` among a case's options, or empty.
std::string OptionValue(const std::vector<std::string>& options, const std::string& option) {
    const auto found = std::find(options.begin(), options.end(), option);
    return found != options.end() && std::next(found) != options.end() ? *std::next(found) : "";
}

Layout LayoutOf(const Case& c) {
    switch (c.art) {
        case Art::Bitmap:
            return Layout::Bitmap;
        case Art::Sprite16:
        case Art::Sprite256Tall:
        case Art::Sheet16:
        case Art::Sheet256:
        case Art::ColourSheet:
            return Layout::Sprite;
        case Art::SharedPair:
        case Art::SharedPalette:
        case Art::SharedColourSets:
            return Layout::TwoBackgrounds;
        default:
            return OptionValue(c.options, "--map-format") == "affine" ? Layout::AffineBackground
                                                                      : Layout::TextBackground;
    }
}

// The pictures of a case: two for a shared set, else one.
std::vector<SourcePicture> MakePictures(Art art) {
    switch (art) {
        case Art::Tiles16:
            return {TiledPicture(256, 256, 16, 11)};
        case Art::Tiles256:
            return {TiledPicture(256, 256, 256, 12)};
        // Every tile of a 256x256 picture at 8 bits would fill all of the
        // backgrounds' video memory; without de-duplication, half of it.
        case Art::Tiles256Short:
            return {TiledPicture(256, 128, 256, 13)};
        case Art::Bitmap:
            return {BitmapPicture(14)};
        case Art::Sprite16:
            return {TiledPicture(64, 64, 16, 15)};
        case Art::Sprite256Tall:
            return {TiledPicture(32, 64, 200, 16)};
        case Art::Tiles16Wide:
            return {TiledPicture(512, 512, 16, 17)};
        case Art::Tiles256Wide:
            return {TiledPicture(512, 512, 256, 18)};
        case Art::Tiles256Tall:
            return {TiledPicture(256, 512, 256, 19)};
        case Art::Sheet16:
            return {TiledPicture(96, 64, 16, 20)};
        case Art::Sheet256:
            return {TiledPicture(64, 64, 200, 21)};
        case Art::SharedPair:
            return {TiledPicture(256, 256, 16, 22), TiledPicture(256, 256, 16, 23)};
        case Art::SharedPalette:
            return {TiledPicture(256, 256, 16, 24, 99), TiledPicture(256, 256, 16, 25, 99)};
        case Art::ColourSets16:
            return {ColourSetPicture(256, 16, 15, 17)};
        case Art::ColourSets16Shared:
            return {ColourSetPicture(256, 16, 15, 31, 0, true)};
        case Art::ColourSets1:
            // Half the height, as Tiles256Short, for 8-bit tiles.
            return {ColourSetPicture(128, 1, 255, 18)};
        case Art::ColourSets4:
            return {ColourSetPicture(128, 4, 15, 26)};
        case Art::RepeatedColourSets:
            return {RepeatedColourSetPicture(27)};
        case Art::ColourSheet:
            return {ColourSheetPicture(96, 64, 28)};
        case Art::SharedColourSets:
            return {ColourSetPicture(128, 16, 15, 29, 98), ColourSetPicture(128, 16, 15, 30, 98)};
    }
    return {};
}

const char* UnpackName(Unpack unpack) {
    switch (unpack) {
        case Unpack::Copy:
            return "UNPACK_COPY";
        case Unpack::Lz77Wram:
            return "UNPACK_LZ77_WRAM";
        case Unpack::Lz77Vram:
            return "UNPACK_LZ77_VRAM";
        case Unpack::Huffman:
            return "UNPACK_HUFFMAN";
        case Unpack::RlWram:
            return "UNPACK_RL_WRAM";
        case Unpack::RlVram:
            return "UNPACK_RL_VRAM";
    }
    return "";
}

const std::vector<std::string> kTiles4 = {"--kind", "background",  "--color",
                                          "bgr555", "--tile-bits", "4"};
const std::vector<std::string> kTiles8 = {"--kind", "background", "--color", "bgr555"};
// A 24-bit picture as a background: one BGR555 word a pixel.
const std::vector<std::string> kBitmap = kTiles8;

std::vector<std::string> With(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
    options.insert(options.end(), more.begin(), more.end());
    return options;
}

// One row per option set that the console should show exactly as its
// source. An option that changes only the bytes is one more row; where the
// program must also tell the console something (which palette slots, which
// first tile, how large a background), that is one more scene field the
// viewer writes. A new kind of screen (affine maps, several sprites, two
// backgrounds at once) is one more Art and one more viewer layout.
const std::vector<Case> kScreens = {
    {"tiles4", Art::Tiles16, kTiles4},
    {"tiles8", Art::Tiles256Short, kTiles8},
    {"tiles4_exact", Art::Tiles16, With(kTiles4, {"--dedup", "exact"})},
    {"tiles4_flips", Art::Tiles16, With(kTiles4, {"--dedup", "flips"})},
    {"tiles8_exact", Art::Tiles256, With(kTiles8, {"--dedup", "exact"})},
    {"tiles8_flips", Art::Tiles256, With(kTiles8, {"--dedup", "flips"})},
    {"tiles4_flips_lz77_vram", Art::Tiles16,
     With(kTiles4, {"--dedup", "flips", "--compress", "lz77"}), Unpack::Lz77Vram},
    {"tiles8_flips_lz77_wram", Art::Tiles256,
     With(kTiles8, {"--dedup", "flips", "--compress", "lz77"}), Unpack::Lz77Wram},
    {"tiles4_exact_rle_vram", Art::Tiles16,
     With(kTiles4, {"--dedup", "exact", "--compress", "rle"}), Unpack::RlVram},
    {"tiles8_rle_wram", Art::Tiles256Short, With(kTiles8, {"--compress", "rle"}), Unpack::RlWram},
    {"tiles4_flips_huffman8", Art::Tiles16,
     With(kTiles4, {"--dedup", "flips", "--compress", "huffman8"}), Unpack::Huffman},
    {"tiles8_exact_huffman4", Art::Tiles256,
     With(kTiles8, {"--dedup", "exact", "--compress", "huffman4"}), Unpack::Huffman},
    {"tiles4_huffman4", Art::Tiles16, With(kTiles4, {"--compress", "huffman4"}), Unpack::Huffman},
    {"tiles8_flips_huffman8", Art::Tiles256,
     With(kTiles8, {"--dedup", "flips", "--compress", "huffman8"}), Unpack::Huffman},
    {"c_tiles4_flips", Art::Tiles16, With(kTiles4, {"--dedup", "flips"}), Unpack::Copy,
     Files::ModernC},
    {"c_tiles8_exact_lz77_vram", Art::Tiles256,
     With(kTiles8, {"--dedup", "exact", "--compress", "lz77"}), Unpack::Lz77Vram, Files::ModernC},
    {"quantized4_16_banks", Art::ColourSets16, With(kTiles4, {"--quantize"})},
    {"quantized4_16_banks_lz77_vram", Art::ColourSets16,
     With(kTiles4, {"--quantize", "--compress", "lz77"}), Unpack::Lz77Vram},
    {"quantized8", Art::ColourSets1, With(kTiles8, {"--quantize"})},
    // Exact only with the colour every tile holds as the backdrop, which
    // the screen shows through index 0.
    {"quantized4_16_banks_backdrop_auto", Art::ColourSets16Shared,
     With(kTiles4, {"--quantize", "--backdrop", "auto"})},
    // The sub-palettes in banks 12 to 15, the tiles loaded after 100 others.
    {"quantized4_banks_from_12_offset_100", Art::ColourSets4,
     With(kTiles4,
          {"--quantize", "--palettes", "4", "--palette-bank", "12", "--tile-offset", "100"})},
    // Quantised tiles stored once through the banks of their own cells,
    // mirrored, and behind the blank tile that the backdrop's tiles use.
    {"quantized4_flips_blank_tile_backdrop", Art::RepeatedColourSets,
     With(kTiles4, {"--quantize", "--dedup", "flips", "--blank-tile"})},
    {"quantized4_exact_lz77_vram", Art::RepeatedColourSets,
     With(kTiles4, {"--quantize", "--dedup", "exact", "--compress", "lz77"}), Unpack::Lz77Vram},
    {"quantized_sprite_sheet4_32x32_frames",
     Art::ColourSheet,
     {"--quantize", "--color", "bgr555", "--tile-bits", "4", "--frame", "32x32"}},
    {"shared_quantized4_16_banks", Art::SharedColourSets,
     With(kTiles4, {"--quantize", "--shared", "pic"})},
    {"bitmap_bgr555", Art::Bitmap, kBitmap},
    {"bitmap_bgr555a", Art::Bitmap, {"--kind", "background", "--color", "bgr555a"}},
    {"bitmap_lz77_vram", Art::Bitmap, With(kBitmap, {"--compress", "lz77"}), Unpack::Lz77Vram},
    {"bitmap_rle_vram", Art::Bitmap, With(kBitmap, {"--compress", "rle"}), Unpack::RlVram},
    {"bitmap_huffman8", Art::Bitmap, With(kBitmap, {"--compress", "huffman8"}), Unpack::Huffman},
    {"c_bitmap_rle_wram",
     Art::Bitmap,
     {"--kind", "background", "--color", "bgr555a", "--compress", "rle"},
     Unpack::RlWram,
     Files::ModernC},
    {"asm_tiles4_flips", Art::Tiles16, With(kTiles4, {"--dedup", "flips"}), Unpack::Copy,
     Files::Assembly},
    {"asm_tiles8_exact_lz77_vram", Art::Tiles256,
     With(kTiles8, {"--dedup", "exact", "--compress", "lz77"}), Unpack::Lz77Vram, Files::Assembly},
    {"asm_bitmap_bgr555a_rle_wram",
     Art::Bitmap,
     {"--kind", "background", "--color", "bgr555a", "--compress", "rle"},
     Unpack::RlWram,
     Files::Assembly},
    {"asm_sprite8_32x64",
     Art::Sprite256Tall,
     {"--kind", "sprite", "--color", "bgr555"},
     Unpack::Copy,
     Files::Assembly},
    {"sprite4_64x64", Art::Sprite16, {"--kind", "sprite", "--color", "bgr555", "--tile-bits", "4"}},
    {"sprite8_32x64", Art::Sprite256Tall, {"--kind", "sprite", "--color", "bgr555"}},
    {"sprite8_32x64_lz77_vram",
     Art::Sprite256Tall,
     {"--kind", "sprite", "--color", "bgr555", "--compress", "lz77"},
     Unpack::Lz77Vram},
    // A background larger than one screen block, scrolled until every pixel
    // has been on the screen.
    {"screenblocks_512x512_tiles4_flips", Art::Tiles16Wide,
     With(kTiles4, {"--dedup", "flips", "--map-layout", "screenblocks"})},
    {"screenblocks_512x512_tiles8_exact_lz77_vram", Art::Tiles256Wide,
     With(kTiles8, {"--dedup", "exact", "--map-layout", "screenblocks", "--compress", "lz77"}),
     Unpack::Lz77Vram},
    {"c_screenblocks_256x512_tiles8_flips", Art::Tiles256Tall,
     With(kTiles8, {"--dedup", "flips", "--map-layout", "screenblocks"}), Unpack::Copy,
     Files::ModernC},
    {"palette_bank_5", Art::Tiles16, With(kTiles4, {"--dedup", "exact", "--palette-bank", "5"})},
    {"tile_offset_100_tiles4", Art::Tiles16,
     With(kTiles4, {"--dedup", "exact", "--tile-offset", "100"})},
    {"tile_offset_37_tiles8_flips", Art::Tiles256,
     With(kTiles8, {"--dedup", "flips", "--tile-offset", "37"})},
    {"bank_15_offset_1_blank_tile", Art::Tiles16,
     With(kTiles4,
          {"--dedup", "flips", "--palette-bank", "15", "--tile-offset", "1", "--blank-tile"})},
    {"affine_256_mode2", Art::Tiles256,
     With(kTiles8, {"--dedup", "exact", "--map-format", "affine"})},
    {"affine_512_offset_20_mode2", Art::Tiles256Wide,
     With(kTiles8, {"--dedup", "exact", "--map-format", "affine", "--tile-offset", "20"})},
    {"sprite_sheet4_32x32_frames",
     Art::Sheet16,
     {"--color", "bgr555", "--tile-bits", "4", "--frame", "32x32"}},
    {"sprite_sheet8_16x32_frames", Art::Sheet256, {"--color", "bgr555", "--frame", "16x32"}},
    {"c_sprite_sheet4_8x16_frames",
     Art::Sheet16,
     {"--color", "bgr555", "--tile-bits", "4", "--frame", "8x16"},
     Unpack::Copy,
     Files::ModernC},
    {"sprite_sheet4_64x32_frames_lz77_vram",
     Art::Sheet256,
     {"--kind", "sprite", "--color", "bgr555", "--frame", "64x32", "--compress", "lz77"},
     Unpack::Lz77Vram},
    // Two backgrounds of one tile set: palettes merged at 8 bits, or one
    // palette at 4.
    {"shared_pair_tiles8_flips", Art::SharedPair,
     With(kTiles8, {"--dedup", "flips", "--shared", "pic"})},
    {"shared_palette_tiles4_exact", Art::SharedPalette,
     With(kTiles4, {"--dedup", "exact", "--shared", "pic"})},
    {"shared_pair_tiles8_flips_lz77_vram", Art::SharedPair,
     With(kTiles8, {"--dedup", "flips", "--shared", "pic", "--compress", "lz77"}),
     Unpack::Lz77Vram},
    {"c_shared_palette_tiles4_flips_huffman4", Art::SharedPalette,
     With(kTiles4, {"--dedup", "flips", "--shared", "pic", "--compress", "huffman4"}),
     Unpack::Huffman, Files::ModernC},
    {"c_shared_pair_tiles8_exact", Art::SharedPair,
     With(kTiles8, {"--dedup", "exact", "--shared", "pic"}), Unpack::Copy, Files::ModernC},
};

// Faults a wrong writer could make; the comparison must see each one.
const std::vector<Case> kControls = {
    {"cleared_mirror_bit", Art::Tiles16, With(kTiles4, {"--dedup", "flips"}), Unpack::Copy,
     Files::Binary, Fault::ClearMirrorBit},
    {"cleared_vertical_mirror_bit", Art::Tiles256, With(kTiles8, {"--dedup", "flips"}),
     Unpack::Copy, Files::Binary, Fault::ClearFlipBit},
    {"map_entry_one_tile_on", Art::Tiles256, With(kTiles8, {"--dedup", "exact"}), Unpack::Copy,
     Files::Binary, Fault::NextTile},
    {"map_entry_one_bank_on", Art::ColourSets16, With(kTiles4, {"--quantize"}), Unpack::Copy,
     Files::Binary, Fault::WrongBank},
    {"swapped_nibbles", Art::Tiles16, With(kTiles4, {"--dedup", "exact"}), Unpack::Copy,
     Files::Binary, Fault::SwapNibbles},
    {"red_and_blue_swapped_in_palette", Art::Tiles256, With(kTiles8, {"--dedup", "flips"}),
     Unpack::Copy, Files::Binary, Fault::SwapRedBlue},
    {"one_bitmap_pixel_red_and_blue_swapped",
     Art::Bitmap,
     {"--kind", "background", "--color", "bgr555"},
     Unpack::Copy,
     Files::Binary,
     Fault::SwapRedBlueOfPixel},
    {"screenblocks_in_the_wrong_order", Art::Tiles16Wide,
     With(kTiles4, {"--dedup", "flips", "--map-layout", "screenblocks"}), Unpack::Copy,
     Files::Binary, Fault::SwapScreenblocks},
    {"a_wrong_palette_bank", Art::Tiles16,
     With(kTiles4, {"--dedup", "exact", "--palette-bank", "5"}), Unpack::Copy, Files::Binary,
     Fault::WrongBank},
    {"frame_tiles_in_the_sheets_rows",
     Art::Sheet16,
     {"--color", "bgr555", "--tile-bits", "4", "--frame", "32x32"},
     Unpack::Copy,
     Files::Binary,
     Fault::FrameRowOrder},
    {"quantized_frame_tiles_in_the_sheets_rows",
     Art::ColourSheet,
     {"--quantize", "--color", "bgr555", "--tile-bits", "4", "--frame", "32x32"},
     Unpack::Copy,
     Files::Binary,
     Fault::FrameRowOrder},
    {"quantized_mirror_bit_cleared", Art::RepeatedColourSets,
     With(kTiles4, {"--quantize", "--dedup", "flips", "--blank-tile"}), Unpack::Copy, Files::Binary,
     Fault::ClearMirrorBit},
    {"shared_maps_swapped", Art::SharedPair, With(kTiles8, {"--dedup", "flips", "--shared", "pic"}),
     Unpack::Copy, Files::Binary, Fault::SwapSharedMaps},
    {"shared_quantized_maps_swapped", Art::SharedColourSets,
     With(kTiles4, {"--quantize", "--shared", "pic"}), Unpack::Copy, Files::Binary,
     Fault::SwapSharedMaps},
};

// ---------------------------------------------------------------------------
// Corrupting the files of a control case.

std::uint16_t Word(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

void PutWord(Bytes& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t RedBlueSwapped(std::uint16_t word) {
    return static_cast<std::uint16_t>((word & 0x83E0) | (word & 0x1F) << 10 | (word >> 10 & 0x1F));
}

// An LZ77 stream of `raw` that copies from one byte back wherever three or
// more bytes repeat the one before them, as a careless encoder might: the
// work-memory call unpacks it, the video-memory call, which writes two bytes
// at a time, reads the byte it has not yet written. Empty when no run allows
// such a copy.
Bytes Lz77OneByteBackStream(const Bytes& raw) {
    Bytes stream = {0x10, static_cast<std::uint8_t>(raw.size()),
                    static_cast<std::uint8_t>(raw.size() >> 8),
                    static_cast<std::uint8_t>(raw.size() >> 16)};
    bool copied = false;
    std::size_t at = 0;
    while (at < raw.size()) {
        const std::size_t flags = stream.size();
        stream.push_back(0);
        for (int block = 0; block < 8 && at < raw.size(); ++block) {
            std::size_t run = 0;
            while (at > 0 && at + run < raw.size() && run < 18 && raw[at + run] == raw[at - 1]) {
                ++run;
            }
            if (run >= 3) {
                // Length less 3 in the high nibble, distance less 1 (zero) below.
                stream[flags] = static_cast<std::uint8_t>(stream[flags] | 0x80 >> block);
                stream.push_back(static_cast<std::uint8_t>((run - 3) << 4));
                stream.push_back(0);
                at += run;
                copied = true;
            } else {
                stream.push_back(raw[at++]);
            }
        }
    }
    stream.resize((stream.size() + 3) / 4 * 4, 0);
    return copied ? stream : Bytes{};
}

// A bitmap's words as --color bgr555 writes them, built from the picture.
Bytes BitmapWords(const SourcePicture& picture);

// Breaks the first place that the fault can break; false when there is none,
// which would leave the control proving nothing.
// "WxH" of --frame as two numbers.
std::pair<int, int> FrameOf(const Case& c) {
    const std::string frame = OptionValue(c.options, "--frame");
    const std::size_t by = frame.find('x');
    return {std::stoi(frame.substr(0, by)), std::stoi(frame.substr(by + 1))};
}

// The sheet's tiles, stored frame after frame, put back row by row across
// the whole picture: what a sheet exported without frames would hold.
Bytes InSheetRows(const Bytes& tiles, const SourcePicture& picture, std::pair<int, int> frame,
                  std::size_t tileBytes) {
    const int across = picture.width / 8;
    const int frameAcross = frame.first / 8;
    const int frameDown = frame.second / 8;
    Bytes rows(tiles.size());
    std::size_t stored = 0;
    for (int top = 0; top < picture.height / 8; top += frameDown) {
        for (int left = 0; left < across; left += frameAcross) {
            for (int row = top; row < top + frameDown; ++row) {
                for (int column = left; column < left + frameAcross; ++column, ++stored) {
                    std::copy_n(
                        tiles.begin() + static_cast<std::ptrdiff_t>(stored * tileBytes), tileBytes,
                        rows.begin() +
                            static_cast<std::ptrdiff_t>(
                                static_cast<std::size_t>(row * across + column) * tileBytes));
                }
            }
        }
    }
    return rows;
}

bool Corrupt(const Case& c, const fs::path& folder, const SourcePicture& picture) {
    const Fault fault = c.fault;
    if (fault == Fault::SwapSharedMaps) {
        const Bytes a = fixtures::ReadBytes(folder / "a.map");
        const Bytes b = fixtures::ReadBytes(folder / "b.map");
        fixtures::WriteBytes(folder / "a.map", b);
        fixtures::WriteBytes(folder / "b.map", a);
        return a != b;
    }
    if (fault == Fault::SwapScreenblocks) {
        Bytes map = fixtures::ReadBytes(folder / "pic.map");
        constexpr std::size_t kBlockBytes = 32 * 32 * 2;
        if (map.size() < 3 * kBlockBytes) return false;
        const Bytes before = map;
        std::swap_ranges(map.begin() + kBlockBytes, map.begin() + 2 * kBlockBytes,
                         map.begin() + 2 * kBlockBytes);
        fixtures::WriteBytes(folder / "pic.map", map);
        return map != before;
    }
    if (fault == Fault::FrameRowOrder) {
        const Bytes tiles = fixtures::ReadBytes(folder / "pic.bin");
        const bool fourBits = OptionValue(c.options, "--tile-bits") == "4";
        const Bytes rows = InSheetRows(tiles, picture, FrameOf(c), fourBits ? 32 : 64);
        fixtures::WriteBytes(folder / "pic.bin", rows);
        return rows != tiles;
    }
    if (fault == Fault::Lz77OneByteBack) {
        const Bytes stream = Lz77OneByteBackStream(BitmapWords(picture));
        if (stream.empty()) return false;
        fixtures::WriteBytes(folder / "pic.bin", stream);
        return true;
    }
    const bool inMap = fault == Fault::ClearMirrorBit || fault == Fault::ClearFlipBit ||
                       fault == Fault::NextTile || fault == Fault::WrongBank;
    const fs::path file = folder / (inMap                         ? "pic.map"
                                    : fault == Fault::SwapRedBlue ? "pic.pal"
                                                                  : "pic.bin");
    Bytes bytes = fixtures::ReadBytes(file);
    bool done = false;
    for (std::size_t at = 0; !done && at + 1 < bytes.size(); at += 2) {
        const std::uint16_t word = Word(bytes, at);
        switch (fault) {
            case Fault::ClearMirrorBit:
                if ((word & 0x400) != 0) {
                    PutWord(bytes, at, static_cast<std::uint16_t>(word & ~0x400));
                    done = true;
                }
                break;
            case Fault::ClearFlipBit:
                if ((word & 0x800) != 0) {
                    PutWord(bytes, at, static_cast<std::uint16_t>(word & ~0x800));
                    done = true;
                }
                break;
            case Fault::NextTile:
                PutWord(bytes, at, static_cast<std::uint16_t>(word + 1));
                done = true;
                break;
            case Fault::WrongBank:
                PutWord(bytes, at, static_cast<std::uint16_t>(word + 0x1000));
                done = true;
                break;
            case Fault::SwapNibbles:
                for (std::size_t byte = at; !done && byte < at + 2; ++byte) {
                    const std::uint8_t value = bytes[byte];
                    if ((value >> 4) != (value & 0xF)) {
                        bytes[byte] = static_cast<std::uint8_t>(value << 4 | value >> 4);
                        done = true;
                    }
                }
                break;
            case Fault::SwapRedBlue:
            case Fault::SwapRedBlueOfPixel:
                if (RedBlueSwapped(word) != word) {
                    PutWord(bytes, at, RedBlueSwapped(word));
                    done = true;
                }
                break;
            case Fault::None:
            case Fault::Lz77OneByteBack:
            case Fault::SwapScreenblocks:
            case Fault::FrameRowOrder:
            case Fault::SwapSharedMaps:
                break;
        }
    }
    fixtures::WriteBytes(file, bytes);
    return done;
}

// ---------------------------------------------------------------------------
// Building the ROM.

struct SpriteShape {
    int shape = 0;
    int size = 0;
};

// The sprite attributes' shape and size for a picture's sides.
SpriteShape ShapeOf(int width, int height) {
    const int longer = std::max(width, height);
    const int shorter = std::min(width, height);
    if (width == height) return {0, longer == 8 ? 0 : longer == 16 ? 1 : longer == 32 ? 2 : 3};
    const int shape = width > height ? 1 : 2;
    // 16x8, 32x8, 32x16, 64x32 and their tall twins, in order of size.
    const int size = longer == 16 ? 0 : longer == 64 ? 3 : shorter == 8 ? 1 : 2;
    return {shape, size};
}

// A 0x00RRGGBB colour as the console's word: red in bits 0-4.
std::uint16_t Bgr555(std::uint32_t rgb) {
    return static_cast<std::uint16_t>((rgb >> 19 & 0x1F) | (rgb >> 11 & 0x1F) << 5 |
                                      (rgb >> 3 & 0x1F) << 10);
}

Bytes BitmapWords(const SourcePicture& picture) {
    Bytes words;
    for (const std::uint32_t rgb : picture.rgb) {
        const std::uint16_t word = Bgr555(rgb);
        words.push_back(static_cast<std::uint8_t>(word));
        words.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return words;
}

std::string BlockText(const std::string& bytes, const std::string& size, const char* unpack) {
    return "{" + bytes + ", " + size + ", " + unpack + "}";
}

const char* LayoutName(Layout layout) {
    switch (layout) {
        case Layout::TextBackground:
            return "LAYOUT_TEXT_BACKGROUND";
        case Layout::Bitmap:
            return "LAYOUT_BITMAP";
        case Layout::Sprite:
            return "LAYOUT_SPRITE";
        case Layout::AffineBackground:
            return "LAYOUT_AFFINE_BACKGROUND";
        case Layout::TwoBackgrounds:
            return "LAYOUT_TWO_BACKGROUNDS";
    }
    return "";
}

// The size field of a background's control register for the picture.
int BackgroundSize(const SourcePicture& picture, Layout layout) {
    if (layout == Layout::AffineBackground) {
        return picture.width == 128 ? 0 : picture.width == 256 ? 1 : picture.width == 512 ? 2 : 3;
    }
    if (layout != Layout::TextBackground) return 0;
    return (picture.width > 256 ? 1 : 0) | (picture.height > 256 ? 2 : 0);
}

// The scene's source for a case: the blocks as the files hold them. A
// modern pair's frame fields come from its own macros.
std::string SceneSource(const Case& c, const SourcePicture& picture, const fs::path& folder) {
    const Layout layout = LayoutOf(c);
    const bool fourBits = OptionValue(c.options, "--tile-bits") == "4";
    const bool framed = !OptionValue(c.options, "--frame").empty();
    const std::pair<int, int> frame =
        framed ? FrameOf(c) : std::pair<int, int>{picture.width, picture.height};
    const SpriteShape shape = ShapeOf(frame.first, frame.second);
    const char* unpack = UnpackName(c.unpack);
    const bool hasMap = layout != Layout::Bitmap && layout != Layout::Sprite;
    const bool hasPalette = layout != Layout::Bitmap;
    std::string tiles, map, palette, secondMap;
    std::string frameCount =
        std::to_string((picture.width / frame.first) * (picture.height / frame.second));
    std::string framesAcross = std::to_string(picture.width / frame.first);
    std::string frameWidth = std::to_string(frame.first);
    std::string frameHeight = std::to_string(frame.second);
    std::string frameTiles = std::to_string(frame.first / 8 * (frame.second / 8));
    std::string text = "#include \"scene.h\"\n";
    if (c.files != Files::Binary) {
        text += "#include \"pic.h\"\n";
        text += "_Static_assert(sizeof pic_data == pic_DATA_SIZE, \"data size\");\n";
        tiles = BlockText("pic_data", "pic_DATA_SIZE", unpack);
        if (layout == Layout::TwoBackgrounds) {
            text += "_Static_assert(sizeof a_map == a_MAP_SIZE, \"map size\");\n";
            text += "_Static_assert(sizeof b_map == b_MAP_SIZE, \"map size\");\n";
            text += "_Static_assert(a_WIDTH == 256 && b_HEIGHT == 256, \"sizes\");\n";
            map = BlockText("a_map", "a_MAP_SIZE", unpack);
            secondMap = BlockText("b_map", "b_MAP_SIZE", unpack);
        } else if (hasMap) {
            text += "_Static_assert(sizeof pic_map == pic_MAP_SIZE, \"map size\");\n";
            map = BlockText("pic_map", "pic_MAP_SIZE", unpack);
        }
        if (hasPalette) {
            text += "_Static_assert(sizeof pic_pal == pic_PAL_SIZE, \"palette size\");\n";
            palette = BlockText("pic_pal", "pic_PAL_SIZE", "UNPACK_COPY");
        }
        if (framed) {
            frameCount = "pic_FRAME_COUNT";
            framesAcross = "pic_WIDTH / pic_FRAME_WIDTH";
            frameWidth = "pic_FRAME_WIDTH";
            frameHeight = "pic_FRAME_HEIGHT";
            frameTiles = "pic_FRAME_TILES";
        }
    } else {
        text += "extern const unsigned char pic_bin[], pic_map[], pic_pal[], pic_map2[];\n";
        const auto size = [&](const char* name) {
            return std::to_string(fs::file_size(folder / name));
        };
        tiles = BlockText("pic_bin", size("pic.bin"), unpack);
        if (layout == Layout::TwoBackgrounds) {
            map = BlockText("pic_map", size("a.map"), unpack);
            secondMap = BlockText("pic_map2", size("b.map"), unpack);
        } else if (hasMap) {
            map = BlockText("pic_map", size("pic.map"), unpack);
        }
        if (hasPalette) palette = BlockText("pic_pal", size("pic.pal"), "UNPACK_COPY");
    }
    const std::string none = "{0, 0, UNPACK_COPY}";
    const auto field = [](const char* name, const std::string& value) {
        return std::string("    .") + name + " = " + value + ",\n";
    };
    const std::string offset = OptionValue(c.options, "--tile-offset");
    const std::string bank = OptionValue(c.options, "--palette-bank");
    text +=
        "const struct Scene scene = {\n" + field("layout", LayoutName(layout)) +
        field("tileBits", fourBits ? "4" : "8") +
        field("spriteShape", std::to_string(shape.shape)) +
        field("spriteSize", std::to_string(shape.size)) +
        field("backdrop",
              std::to_string(layout == Layout::Sprite ? Bgr555(picture.transparent) : 0) + "u") +
        field("frameCount", frameCount) + field("framesAcross", framesAcross) +
        field("frameWidth", frameWidth) + field("frameHeight", frameHeight) +
        field("frameTiles", frameTiles) +
        field("backgroundSize", std::to_string(BackgroundSize(picture, layout))) +
        field("paletteBank", bank.empty() ? "0" : bank) +
        field("tileOffset", offset.empty() ? "0" : offset) + field("tiles", tiles) +
        field("map", map.empty() ? none : map) +
        field("palette", palette.empty() ? none : palette) +
        field("secondMap", secondMap.empty() ? none : secondMap) + "};\n";
    return text;
}

// The binary files, word-aligned in the cartridge, as the BIOS calls want: a
// shared set's two maps are the scene's map and second map.
std::string IncludedFiles(const fs::path& folder, bool shared) {
    const std::pair<const char*, const char*> files[] = {{"pic_bin", "pic.bin"},
                                                         {"pic_map", shared ? "a.map" : "pic.map"},
                                                         {"pic_pal", "pic.pal"},
                                                         {"pic_map2", "b.map"}};
    std::string text = "    .section .rodata\n";
    for (const auto& [symbol, name] : files) {
        const fs::path file = folder / name;
        text += "    .balign 4\n    .global " + std::string(symbol) + "\n" + symbol + ":\n";
        if ((shared || std::string(name) != "b.map") && fs::exists(file)) {
            text += "    .incbin \"" + file.string() + "\"\n";
        }
    }
    return text;
}

// ---------------------------------------------------------------------------
// The screen against the picture.

struct Comparison {
    long differing = 0;
    std::string firstDifference;
};

#if KESTRIN_TARGET_EMULATOR

struct View {
    int scrollX = 0;
    int scrollY = 0;
};

// The offsets at which a window of `window` pixels, stepped along a side of
// `side` pixels, has shown all of it: a screen's width apart, the last one
// flush with the far end.
std::vector<int> Offsets(int side, int window) {
    std::vector<int> offsets;
    for (int at = 0; at + window < side; at += window) offsets.push_back(at);
    offsets.push_back(std::max(0, side - window));
    return offsets;
}

// Scroll positions that together show every pixel of a background.
std::vector<View> ViewsOf(const SourcePicture& picture, Layout layout) {
    if (layout == Layout::Bitmap || layout == Layout::Sprite) return {{}};
    std::vector<View> views;
    for (const int y : Offsets(picture.height, kScreenHeight)) {
        for (const int x : Offsets(picture.width, kScreenWidth)) views.push_back({x, y});
    }
    return views;
}

std::uint32_t Rgb555(std::uint16_t bgr) {
    return ((bgr & 0x1Fu) << 19) | ((bgr >> 5 & 0x1Fu) << 11) | ((bgr >> 10 & 0x1Fu) << 3);
}

// Where scrolling wraps: a text background's map is 256 or 512 pixels a
// side, the smallest that holds the picture; an affine one is the picture,
// set to wrap around. Sprites and bitmaps do not scroll.
struct Wrap {
    int width = 256;
    int height = 256;
};

Wrap WrapOf(const SourcePicture& picture, Layout layout) {
    if (layout == Layout::AffineBackground) return {picture.width, picture.height};
    if (layout == Layout::TextBackground) {
        return {picture.width > 256 ? 512 : 256, picture.height > 256 ? 512 : 256};
    }
    return {};
}

// The picture's pixel that a screen pixel shows, or none where the screen
// shows what the picture does not cover (a background's map past a picture
// shorter than the background).
std::optional<std::uint32_t> ExpectedAt(const SourcePicture& picture, Layout layout,
                                        const View& view, int x, int y) {
    const Wrap wrap = WrapOf(picture, layout);
    switch (layout) {
        case Layout::TextBackground:
        case Layout::AffineBackground:
        case Layout::TwoBackgrounds: {
            const int px = (x + view.scrollX) % wrap.width;
            const int py = (y + view.scrollY) % wrap.height;
            if (px >= picture.width || py >= picture.height) return std::nullopt;
            return picture.At(px, py);
        }
        case Layout::Bitmap:
            return picture.At(x, y);
        case Layout::Sprite:
            // The scene puts the transparent colour behind the sprite, so
            // that its transparent pixels show the source's colour too.
            if (x >= picture.width || y >= picture.height) return picture.transparent;
            return picture.At(x, y);
    }
    return std::nullopt;
}

void CompareScreen(const Screen& screen, const SourcePicture& picture, Layout layout,
                   const View& view, Comparison& result, std::vector<bool>& seen) {
    const Wrap wrap = WrapOf(picture, layout);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::optional<std::uint32_t> expected = ExpectedAt(picture, layout, view, x, y);
            if (!expected) continue;
            const int px = (x + view.scrollX) % wrap.width;
            const int py = (y + view.scrollY) % wrap.height;
            if (px < picture.width && py < picture.height) {
                seen[static_cast<std::size_t>(py * picture.width + px)] = true;
            }
            const std::uint16_t shown =
                screen[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
            if (shown == Bgr555(*expected)) continue;
            if (result.differing++ == 0) {
                std::ostringstream text;
                text << "scrolled to (" << view.scrollX << ", " << view.scrollY << "), screen ("
                     << x << ", " << y << ") shows " << Hex6(Rgb555(shown)) << " for picture ("
                     << px << ", " << py << ") " << Hex6(*expected & 0xF8F8F8);
                result.firstDifference = text.str();
            }
        }
    }
}

constexpr std::uint32_t kDisplayControl = 0x04000000;
constexpr std::uint16_t kShowBackground1 = 0x0200;

// Sets the scroll of the background that shows picture `picture`: a text
// background's offset registers, or an affine one's reference point, 8 bits
// of it a fraction.
void Scroll(Emulator& emulator, Layout layout, std::size_t picture, const View& view) {
    if (layout == Layout::AffineBackground) {
        const auto x = static_cast<std::uint32_t>(view.scrollX) << 8;
        const auto y = static_cast<std::uint32_t>(view.scrollY) << 8;
        emulator.Write16(0x04000028, static_cast<std::uint16_t>(x));
        emulator.Write16(0x0400002A, static_cast<std::uint16_t>(x >> 16));
        emulator.Write16(0x0400002C, static_cast<std::uint16_t>(y));
        emulator.Write16(0x0400002E, static_cast<std::uint16_t>(y >> 16));
        return;
    }
    const std::uint32_t registers = 0x04000010 + 4 * static_cast<std::uint32_t>(picture);
    emulator.Write16(registers, static_cast<std::uint16_t>(view.scrollX));
    emulator.Write16(registers + 2, static_cast<std::uint16_t>(view.scrollY));
}

// Runs the ROM until the viewer reports, then compares each view's screen;
// with two backgrounds, the second picture on background 1 after the first.
std::optional<Comparison> RunAndCompare(const fs::path& rom,
                                        const std::vector<SourcePicture>& pictures, Layout layout) {
    Comparison result;
    Emulator emulator(rom);
    std::uint32_t status = VIEWER_STATUS_RUNNING;
    // The BIOS calls take the console's time: a second of it is ample.
    for (int frame = 0; frame < 60 && status == VIEWER_STATUS_RUNNING; ++frame) {
        emulator.RunFrames(1);
        status = emulator.Read32(VIEWER_STATUS_ADDRESS);
    }
    EXPECT_EQ(status, VIEWER_STATUS_SHOWN) << "the viewer's status word, 0x" << std::hex << status;
    if (status != VIEWER_STATUS_SHOWN) return std::nullopt;
    for (std::size_t picture = 0; picture < pictures.size(); ++picture) {
        if (picture == 1) emulator.Write16(kDisplayControl, kShowBackground1);
        std::vector<bool> seen(pictures[picture].rgb.size(), false);
        for (const View& view : ViewsOf(pictures[picture], layout)) {
            Scroll(emulator, layout, picture, view);
            // The frame after the one in which the registers changed.
            emulator.RunFrames(2);
            CompareScreen(emulator.CurrentScreen(), pictures[picture], layout, view, result, seen);
        }
        if (!std::all_of(seen.begin(), seen.end(), [](bool s) { return s; })) {
            ADD_FAILURE() << "some of picture " << picture << " never came into view";
            return std::nullopt;
        }
    }
    return result;
}

#endif

// ---------------------------------------------------------------------------
// One case from picture to screen.

// The handheld's processor, no C library, and the viewer's own sources; the
// generated C (the scene and a modern pair) is held to the same warnings.
const std::vector<std::string> kRomFlags = {"-mcpu=arm7tdmi",
                                            "-mthumb",
                                            "-Os",
                                            "-std=c11",
                                            "-ffreestanding",
                                            "-nostdlib",
                                            "-Wall",
                                            "-Wextra",
                                            "-Wpedantic",
                                            "-Werror",
                                            "-I" KESTRIN_TARGET_ROM_DIR,
                                            "-T",
                                            KESTRIN_TARGET_ROM_DIR "/rom.ld",
                                            KESTRIN_TARGET_ROM_DIR "/crt0.S",
                                            KESTRIN_TARGET_ROM_DIR "/viewer.c"};

class TargetFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!KESTRIN_TARGET_EMULATOR) {
            GTEST_SKIP() << "the emulator's library (libmgba-dev) was not found when this "
                            "build was configured; scripts/setup.sh installs it";
        }
        if (std::string(KESTRIN_ARM_GCC).empty()) {
            GTEST_SKIP() << "the cross compiler arm-none-eabi-gcc (gcc-arm-none-eabi) was not "
                            "found when this build was configured; scripts/setup.sh installs it";
        }
    }

    // Converts, corrupts when the case says so, builds and runs; the
    // comparison of every view's screen with the picture, or none when a
    // step failed (and the test with it).
    std::optional<Comparison> Show(const Case& c) {
        const std::vector<SourcePicture> pictures = MakePictures(c.art);
        const SourcePicture& picture = pictures.front();
        const Layout layout = LayoutOf(c);
        // A shared set's pictures are a and b; its set is pic.
        const bool shared = pictures.size() > 1;
        std::vector<fs::path> picturePaths;
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            picturePaths.push_back(folder_ /
                                   (shared ? std::string(1, static_cast<char>('a' + k)) + ".bmp"
                                           : std::string("pic.bmp")));
            fixtures::WriteBytes(picturePaths.back(), pictures[k].bmp);
        }

        std::vector<std::string> convert = {KESTRIN_CLI_PATH, "--quiet", "--output-dir",
                                            folder_.Path().string()};
        convert.insert(convert.end(), c.options.begin(), c.options.end());
        if (c.files == Files::Binary) convert.insert(convert.end(), {"--format", "bin"});
        if (c.files == Files::ModernC) convert.insert(convert.end(), {"--c-style", "modern"});
        if (c.files == Files::Assembly) convert.insert(convert.end(), {"--format", "asm"});
        if (layout == Layout::Sprite) {
            convert.insert(convert.end(), {"--transparent", Hex6(picture.transparent)});
        }
        if (c.art == Art::RepeatedColourSets) {
            convert.insert(convert.end(), {"--backdrop", Hex6(picture.backdrop)});
        }
        for (const fs::path& path : picturePaths) convert.push_back(path.string());
        const Outcome converted = RunTool(convert, folder_ / "kestrin-cli.log");
        EXPECT_EQ(converted.status, 0) << converted.output;
        if (converted.status != 0) return std::nullopt;
        if (c.fault != Fault::None) {
            EXPECT_TRUE(Corrupt(c, folder_.Path(), picture)) << "nothing in the files to corrupt";
        }

        fixtures::WriteBytes(folder_ / "scene.c", AsBytes(SceneSource(c, picture, folder_.Path())));
        std::vector<std::string> build = {KESTRIN_ARM_GCC};
        build.insert(build.end(), kRomFlags.begin(), kRomFlags.end());
        build.insert(build.end(),
                     {"-I" + folder_.Path().string(), "-o", (folder_ / "view.elf").string(),
                      (folder_ / "scene.c").string()});
        if (c.files == Files::ModernC) {
            build.push_back((folder_ / "pic.c").string());
        } else if (c.files == Files::Assembly) {
            build.push_back((folder_ / "pic.s").string());
        } else {
            fixtures::WriteBytes(folder_ / "files.S",
                                 AsBytes(IncludedFiles(folder_.Path(), shared)));
            build.push_back((folder_ / "files.S").string());
        }
        // The compiler's helpers, such as its switch tables in Thumb code.
        build.push_back("-lgcc");
        const Outcome built = RunTool(build, folder_ / "build.log");
        EXPECT_EQ(built.status, 0) << built.output;
        if (built.status != 0) return std::nullopt;
        const Outcome copied =
            RunTool({KESTRIN_ARM_OBJCOPY, "-O", "binary", (folder_ / "view.elf").string(),
                     (folder_ / "view.gba").string()},
                    folder_ / "objcopy.log");
        EXPECT_EQ(copied.status, 0) << copied.output;
        if (copied.status != 0) return std::nullopt;
        Bytes rom = fixtures::ReadBytes(folder_ / "view.gba");
        SealHeader(rom);
        fixtures::WriteBytes(folder_ / "view.gba", rom);
#if KESTRIN_TARGET_EMULATOR
        return RunAndCompare(folder_ / "view.gba", pictures, layout);
#else
        return std::nullopt;
#endif
    }

  private:
    static Bytes AsBytes(const std::string& text) {
        return {text.begin(), text.end()};
    }

    fixtures::ScratchFolder folder_;
};

class TargetCase : public TargetFixture, public ::testing::WithParamInterface<Case> {};

using ShowsTheSource = TargetCase;
using ControlFault = TargetCase;

TEST_P(ShowsTheSource, OnTheEmulatedHandheld) {
    const std::optional<Comparison> result = Show(GetParam());
    if (!result) return;
    EXPECT_EQ(result->differing, 0)
        << result->differing << " pixels differ; first: " << result->firstDifference;
}

TEST_P(ControlFault, IsSeenOnTheScreen) {
    const std::optional<Comparison> result = Show(GetParam());
    if (!result) return;
    EXPECT_GT(result->differing, 0) << "the corrupted files showed the source picture";
    std::cout << result->differing << " pixels differ; first: " << result->firstDifference << "\n";
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Today, ShowsTheSource, ::testing::ValuesIn(kScreens), CaseName);
INSTANTIATE_TEST_SUITE_P(Today, ControlFault, ::testing::ValuesIn(kControls), CaseName);

// The emulator's video-memory call writes two bytes at a time, as the
// console's does, so a copy from one byte back goes wrong there and only
// there: the cases above that unpack kestrin-cli's LZ77 streams through it
// would see such a copy.
TEST_F(TargetFixture, ACopyFromOneByteBackUnpacksInWorkMemoryOnly) {
    Case stream{"own_lz77_stream", Art::Bitmap,   With(kBitmap, {"--compress", "lz77"}),
                Unpack::Lz77Wram,  Files::Binary, Fault::Lz77OneByteBack};
    const std::optional<Comparison> work = Show(stream);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->differing, 0) << "the stream itself is wrong: " << work->firstDifference;
    stream.unpack = Unpack::Lz77Vram;
    const std::optional<Comparison> video = Show(stream);
    ASSERT_TRUE(video);
    EXPECT_GT(video->differing, 0) << "the video-memory call unpacked a copy from one byte back";
    std::cout << video->differing
              << " pixels differ through the video-memory call; first: " << video->firstDifference
              << "\n";
}

// The complement check, worked by hand: with every checked byte zero it is
// -0x19, 0xE7; with only the fixed byte 0x96 it is -(0x96 + 0x19) = 0x51.
TEST(RomHeader, ComplementCheckMakesTheHeaderSumToZero) {
    Bytes rom(kHeaderSize, 0);
    EXPECT_EQ(HeaderComplement(rom), 0xE7);
    rom[kHeaderFixedByte] = kHeaderFixedValue;
    EXPECT_EQ(HeaderComplement(rom), 0x51);
    rom[3] = 0xEA;
    SealHeader(rom);
    EXPECT_EQ(rom[kHeaderComplement], 0x51);
    rom[3] = 0;
    EXPECT_THROW(SealHeader(rom), std::runtime_error);
}

}  // namespace
}  // namespace kestrin::target
