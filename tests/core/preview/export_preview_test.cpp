// SPDX-License-Identifier: MIT
// The preview of a plain export is the source picture at the colour format's
// precision, for every option set: each export's NAME.preview.png is read
// back by Pillow, not by our own code, and compared pixel by pixel with the
// source's colours cut to the exported channel widths.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/files/export_target.h"
#include "core/picture/picture_rgb.h"
#include "core/plan/export_command.h"
#include "scratch_files.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using Rgba = std::array<std::uint8_t, 4>;
using test::Color;

// A channel cut to `bits` and widened again as a screen does: the cut bits
// are refilled from the top ones.
std::uint8_t AtPrecision(std::uint8_t value, int bits) {
    // With 5 bits, 200 becomes 25, and 25 << 3 | 25 >> 2 gives 206; 255 comes back as 255 and 0 as
    // 0. The refill shift 2 * bits - 8 is negative below 4 bits, so `bits` has to lie between 4
    // and 8.
    const unsigned cut = unsigned{value} >> (8 - bits);
    return static_cast<std::uint8_t>(cut << (8 - bits) | cut >> (2 * bits - 8));
}

// The opaque colour expected in the preview. True colour is tested first because its option set
// also carries Rgb565 as format, which would otherwise cut the channels. Green keeps 6 bits in
// Rgb565 and 5 in the other formats; red and blue keep 5 in each.
Rgba Shown(Color color, const ExportSettings& settings) {
    if (settings.trueColor) return {color.red, color.green, color.blue, 255};
    const int greenBits = settings.color.format == ColorFormat::Rgb565 ? 6 : 5;
    return {AtPrecision(color.red, 5), AtPrecision(color.green, greenBits),
            AtPrecision(color.blue, 5), 255};
}

// Compares the full 8-bit channels, before any cut to the export's precision.
bool SameColor(Color a, const TransparentColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Sixteen colours far apart; index 3 is the sprites' transparent colour.
std::vector<Color> Colors() {
    std::vector<Color> colors;
    // Red rises by 17 a step, more than the 8 values that share one 5-bit level, so the sixteen
    // colours stay distinct after the cut. Index 3 is (51, 216, 213).
    for (int i = 0; i < 16; ++i) {
        colors.push_back({static_cast<std::uint8_t>(i * 17),
                          static_cast<std::uint8_t>(255 - i * 13),
                          static_cast<std::uint8_t>(i * 71 % 256)});
    }
    return colors;
}

// Tiles that repeat as they are, mirrored and upside down, so that every
// de-duplication mode stores fewer tiles than the picture has; indices 0 to
// 14, so that a sprite's shifted values still fit 4 bits.
std::uint8_t TiledIndex(int x, int y) {
    const int u = x % 8;
    const int v = y % 8;
    // The remainder keeps these values at 0 to 12, while the default case below reaches 14, so its
    // tiles can't equal a flipped copy of this pattern.
    const auto base = [](int a, int b) { return (a * 3 + b * 5 + a * b) % 13; };
    // Numbers the 8x8 tiles so that patterns recur within a row and between rows. A 40x16 picture
    // has the cases 0 1 2 3 4 and then 3 4 0 1 2: ten tiles with five distinct patterns, or three
    // once flipped copies count as equal.
    switch ((x / 8 + y / 8 * 3) % 5) {
        case 0:
        case 2:
            return static_cast<std::uint8_t>(base(u, v));
        case 1:
            return static_cast<std::uint8_t>(base(7 - u, v));
        case 3:
            return static_cast<std::uint8_t>(base(7 - u, 7 - v));
        default:
            // Adding the tile row makes this pattern differ from one row to the next, so it does
            // not repeat in the picture sizes used here.
            return static_cast<std::uint8_t>((u + v + y / 8) % 15);
    }
}

// A picture paired with a function giving its expected colours, so the comparison need not know
// how the pixels are stored.
struct Source {
    const char* name;
    SourceImage image;
    // Each pixel's colour as the source holds it.
    std::function<Color(int x, int y)> colorAt;
};

std::vector<Source> IndexedSources() {
    const std::vector<Color> colors = Colors();
    std::vector<Source> sources;
    const auto add = [&](const char* name, std::int32_t width, std::int32_t height,
                         std::uint16_t bits, std::function<std::uint8_t(int, int)> indexAt) {
        // The inner lambda copies `colors` and `indexAt`, since it is called long after this
        // function and its locals are gone. A capture by reference would dangle.
        sources.push_back({name, test::PictureIndexed(width, height, bits, indexAt, colors),
                           [=](int x, int y) { return colors[indexAt(x, y)]; }});
    };
    add("indexed8", 40, 16, 8, TiledIndex);
    add("indexed4", 16, 24, 4, TiledIndex);
    // A 1-bit picture can only hold the indices 0 and 1, so it has a pattern of its own instead of
    // TiledIndex.
    add("indexed1", 8, 16, 1,
        [](int x, int y) { return static_cast<std::uint8_t>((x ^ y) % 3 == 0); });
    return sources;
}

std::vector<Source> DirectSources() {
    std::vector<Source> sources;
    const auto withRgb = [&](const char* name, SourceImage image) {
        // The colours are taken before `image` is moved into the source, and the lambda owns its
        // copy of them. They are packed three bytes a pixel with no row padding: at width 13,
        // pixel (2, 1) starts at (1 * 13 + 2) * 3 = 45.
        const std::vector<std::uint8_t> rgb = PictureRgb(image);
        const std::int32_t width = image.width;
        sources.push_back({name, std::move(image), [rgb, width](int x, int y) {
                               const std::size_t at = static_cast<std::size_t>(y * width + x) * 3;
                               return Color{rgb[at], rgb[at + 1], rgb[at + 2]};
                           }});
    };
    withRgb("rgb24", test::Picture24(13, 5, [](int x, int y) {
                return Color{static_cast<std::uint8_t>(x * 19 + y),
                             static_cast<std::uint8_t>(y * 50),
                             static_cast<std::uint8_t>(x * y * 7 + 3)};
            }));
    withRgb("words16", test::PictureWords(7, 3, 16, [](int x, int y) {
                return static_cast<std::uint32_t>((x * 4729 + y * 1091) & 0x7FFF);
            }));
    // The mask keeps the top byte of each word zero; the sum at (4, 3) would otherwise run past 24
    // bits.
    withRgb("words32", test::PictureWords(5, 4, 32, [](int x, int y) {
                return static_cast<std::uint32_t>(x * 0x3B1F07 + y * 0x0901F3) & 0xFFFFFF;
            }));
    return sources;
}

struct OptionSet {
    std::string name;
    ExportSettings settings;
};

// Builds the cross product of the options that apply to the kind of picture. Indexed ones get 3
// formats * 2 depths * 4 kinds * 5 compressions * 3 outputs = 360 sets; direct-colour ones get 4 *
// 1 * 2 * 5 * 3 = 120, as they skip 4-bit tiles and de-duplication.
std::vector<OptionSet> OptionSets(bool indexed) {
    struct Named {
        const char* name;
        ColorFormat format;
        bool trueColor;
    };
    const std::vector<Named> colors = {{"rgb565", ColorFormat::Rgb565, false},
                                       {"bgr555", ColorFormat::Bgr555, false},
                                       {"bgr555a", ColorFormat::Bgr555a, false},
                                       {"truecolor", ColorFormat::Rgb565, true}};
    struct Kind {
        const char* name;
        ImageKind kind;
        TileDedup dedup;
    };
    const std::vector<Kind> kinds = {{"sprite", ImageKind::Sprite, TileDedup::None},
                                     {"background", ImageKind::Background, TileDedup::None},
                                     {"exact", ImageKind::Background, TileDedup::Exact},
                                     {"flips", ImageKind::Background, TileDedup::Flips}};
    const std::pair<const char*, CompressionMethod> compressions[] = {
        {"raw", CompressionMethod::None},
        {"lz77", CompressionMethod::Lz77},
        {"rle", CompressionMethod::Rle},
        {"huffman8", CompressionMethod::Huffman8},
        {"huffman4", CompressionMethod::Huffman4}};
    const std::pair<const char*, OutputKind> outputs[] = {
        {"c", OutputKind::CSource}, {"bin", OutputKind::Binary}, {"asm", OutputKind::Assembly}};
    std::vector<OptionSet> sets;
    for (const Named& color : colors) {
        // True colour is for direct-colour pictures only.
        if (indexed && color.trueColor) continue;
        for (const int tileBits : {8, 4}) {
            if (!indexed && tileBits == 4) continue;
            for (const Kind& kind : kinds) {
                if (!indexed && kind.dedup != TileDedup::None) continue;
                for (const auto& [compressionName, compression] : compressions) {
                    for (const auto& [outputName, output] : outputs) {
                        OptionSet set;
                        // Each loop adds its part to the name, as in "rgb565_8_sprite_raw_c", so
                        // no two sets of one picture share a name. The test relies on that for its
                        // file names.
                        set.name = std::string(color.name) + "_" + std::to_string(tileBits) + "_" +
                                   kind.name + "_" + compressionName + "_" + outputName;
                        ExportSettings& s = set.settings;
                        s.outputKind = output;
                        s.imageKind = kind.kind;
                        s.trueColor = color.trueColor;
                        s.depth15Indicated = !indexed;
                        s.color.format = color.format;
                        s.tiles.depth = tileBits == 4 ? TileDepth::Bits4 : TileDepth::Bits8;
                        s.tiles.dedup = kind.dedup;
                        s.output.compression = compression;
                        // The style alternates with the set's position. As there are three
                        // outputs, an odd number, successive C exports sit at 0, 3, 6 and so on
                        // and get both styles in turn; an even number of outputs would give them
                        // all the same one.
                        s.output.cStyle = sets.size() % 2 == 0 ? CStyle::Classic : CStyle::Modern;
                        s.output.preview = true;
                        sets.push_back(std::move(set));
                    }
                }
            }
        }
    }
    return sets;
}

// One finished export, kept until its preview has been read back. `source` points into the test's
// vector of sources, which must not grow or be destroyed while exports refer to it.
struct Export {
    std::string name;
    const Source* source;
    ExportSettings settings;
    TransparentColor transparent;
};

// What the console shows of `source`'s pixel under `settings`.
Rgba Expected(const Export& e, int x, int y) {
    const Color color = e.source->colorAt(x, y);
    const bool indexed = e.source->image.IsIndexed();
    // Which exports honour the transparent colour depends on the picture: an indexed one shows it
    // as transparent only in a sprite, a direct-colour one only in Bgr555a. Elsewhere, as in an
    // indexed background, the same colour is expected opaque.
    const bool keyed = indexed ? e.settings.imageKind == ImageKind::Sprite
                               : e.settings.color.format == ColorFormat::Bgr555a;
    // The match is made on the uncut source colour, so a pixel that merely shares the key's 5-bit
    // levels is still expected opaque. A transparent pixel is expected as four zeros, colour
    // channels included.
    if (keyed && !e.transparent.IsNone() && SameColor(color, e.transparent)) return {0, 0, 0, 0};
    return Shown(color, e.settings);
}

TEST(ExportPreviewTest, EveryOptionSetShowsTheSourceAtItsPrecision) {
    const fixtures::ScratchFolder folder;
    std::vector<Source> sources = IndexedSources();
    // The list is completed before the loop below takes addresses of its elements; a later
    // push_back could reallocate and leave those pointers dangling.
    for (Source& direct : DirectSources()) sources.push_back(std::move(direct));
    std::vector<Export> exports;
    for (const Source& source : sources) {
        for (const OptionSet& set : OptionSets(source.image.IsIndexed())) {
            Export e{std::string(source.name) + "_" + set.name, &source, set.settings, {}};
            // The colour at (1, 0) is the sprites' and BGR555A's transparent one.
            const Color key = source.colorAt(1, 0);
            e.transparent = {key.red, key.green, key.blue};
            // The key goes into a copy, because the source is shared by all its option sets.
            SourceImage image = source.image;
            image.transparent = e.transparent;
            MemoryTarget target;
            const ExportResult result = RunExport(image, e.name, e.settings, target);
            ASSERT_TRUE(result.written) << e.name << ": " << result.message;
            ASSERT_TRUE(target.Committed());
            // Also pins the order of the files: the preview has to be the last one.
            ASSERT_EQ(target.FileNames().back(), e.name + ".preview.png") << e.name;
            const std::string& png = target.Contents(e.name + ".preview.png");
            fixtures::WriteBytes(folder / (e.name + ".png"), {png.begin(), png.end()});
            exports.push_back(std::move(e));
        }
    }
    // Three indexed pictures with 360 sets and three direct ones with 120 make 1440 exports. The
    // bound catches option sets that drop out unnoticed; lower it if options are removed on
    // purpose.
    ASSERT_GT(exports.size(), 1400u);

    // One run handles the whole folder, so Python starts once and not for each export.
    // KESTRIN_READ_PNGS has to be a string literal for the pieces to join.
    const std::string command =
        "/usr/bin/python3 '" KESTRIN_READ_PNGS "' '" + folder.Path().string() + "'";
    const int status = std::system(command.c_str());
    // WEXITSTATUS means something only after a normal exit, so this check comes first. Status 77
    // is the script's sign that Pillow is missing and skips the test; any other non-zero status
    // fails it.
    ASSERT_TRUE(WIFEXITED(status)) << command;
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "python3-pil is not installed";
    ASSERT_EQ(WEXITSTATUS(status), 0) << command;

    for (const Export& e : exports) {
        SCOPED_TRACE(e.name);
        const std::vector<std::uint8_t> read = fixtures::ReadBytes(folder / (e.name + ".rgba"));
        const SourceImage& image = e.source->image;
        // Each .rgba file holds width and height as 32-bit numbers, low byte first, then four
        // bytes a pixel, row by row. Checking the size here keeps the reads below within bounds.
        ASSERT_EQ(read.size(), 8 + static_cast<std::size_t>(image.width * image.height) * 4);
        const auto word = [&](std::size_t at) {
            return static_cast<std::int32_t>(read[at] | read[at + 1] << 8 | read[at + 2] << 16 |
                                             read[at + 3] << 24);
        };
        ASSERT_EQ(word(0), image.width);
        ASSERT_EQ(word(4), image.height);
        int wrong = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::size_t at = 8 + static_cast<std::size_t>(y * image.width + x) * 4;
                const Rgba shown = {read[at], read[at + 1], read[at + 2], read[at + 3]};
                const Rgba expected = Expected(e, x, y);
                // `wrong` counts only mismatches, and no more than the first three of an export
                // are reported, so one broken export doesn't flood the log. The failures don't
                // stop the loop, so the remaining exports are still compared.
                if (shown != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "(" << x << ", " << y << "): shown " << int{shown[0]} << ","
                                  << int{shown[1]} << "," << int{shown[2]} << "," << int{shown[3]}
                                  << ", expected " << int{expected[0]} << "," << int{expected[1]}
                                  << "," << int{expected[2]} << "," << int{expected[3]};
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrin
