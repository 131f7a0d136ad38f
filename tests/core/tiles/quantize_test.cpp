// SPDX-License-Identifier: MIT
#include "core/tiles/quantize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/support/error.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Color;

// A 5-bit level as the screen shows it.
std::uint8_t Level5(int v) {
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}
std::uint8_t Level6(int v) {
    return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// A word drawn on the screen, read from the formats' layouts: BGR555 has red
// in bits 0-4, green 5-9, blue 10-14; RGB565 red 11-15, green 5-10, blue 0-4.
Color Shown(std::uint16_t word, ColorFormat format) {
    if (format == ColorFormat::Rgb565) {
        return {Level5(word >> 11), Level6((word >> 5) & 63), Level5(word & 31)};
    }
    return {Level5(word & 31), Level5((word >> 5) & 31), Level5((word >> 10) & 31)};
}

std::uint16_t Bgr555(int r, int g, int b) {
    return static_cast<std::uint16_t>(r | g << 5 | b << 10);
}

// What the screen shows for each pixel, put back together from the tiles, the
// map and the palettes alone; nullopt where index 0 (transparent) lies.
// Checks on the way what every result must hold. In a set, the picture's
// tiles start at `firstTile`: without a budget its cell c is that tile plus c.
std::vector<std::optional<Color>> Rebuild(const QuantizedPicture& q, const QuantizeSettings& s,
                                          std::size_t firstTile = 0) {
    EXPECT_EQ(q.map.size(), q.tilesAcross * q.tilesDown);
    EXPECT_EQ(q.tiles.size(), q.TileCount() * 64);
    EXPECT_EQ(q.PaletteCount(), static_cast<std::size_t>(s.paletteCount));
    EXPECT_EQ(q.palettes.size(), q.PaletteCount() * q.entriesPerPalette);
    if (s.maxTiles) {
        EXPECT_LE(q.TileCount(), *s.maxTiles);
    }
    for (std::size_t p = 0; p < q.PaletteCount(); ++p) {
        EXPECT_LE(q.colorCounts[p], static_cast<std::size_t>(s.colors)) << "palette " << p;
        std::set<std::uint16_t> seen;
        for (std::size_t e = 1; e < q.colorCounts[p]; ++e) {
            const std::uint16_t word = q.palettes[p * q.entriesPerPalette + e];
            EXPECT_TRUE(seen.insert(word).second) << "palette " << p << " repeats " << word;
            if (q.backdropWord) {
                EXPECT_NE(word, *q.backdropWord) << "palette " << p;
            }
            if (s.colorFormat != ColorFormat::Rgb565) {
                EXPECT_LT(word, 0x8000);
            }
        }
        for (std::size_t e = q.colorCounts[p]; e < q.entriesPerPalette; ++e) {
            EXPECT_EQ(q.palettes[p * q.entriesPerPalette + e], 0);
        }
    }
    const std::size_t width = q.tilesAcross * 8;
    std::vector<std::optional<Color>> shown(width * q.tilesDown * 8);
    for (std::size_t cell = 0; cell < q.map.size(); ++cell) {
        const QuantizedMapCell& m = q.map[cell];
        EXPECT_LT(m.tile, q.TileCount());
        if (m.tile >= q.TileCount()) continue;
        EXPECT_LT(m.bank, q.PaletteCount()) << "cell " << cell;
        if (!s.maxTiles) {
            // Each picture tile its own stored tile, as it stands.
            EXPECT_EQ(m, (QuantizedMapCell{static_cast<std::uint32_t>(firstTile + cell), false,
                                           false, m.bank}));
        }
        if (m.bank >= q.PaletteCount()) continue;
        for (std::size_t y = 0; y < 8; ++y) {
            for (std::size_t x = 0; x < 8; ++x) {
                const std::size_t sx = m.flipHorizontal ? 7 - x : x;
                const std::size_t sy = m.flipVertical ? 7 - y : y;
                const std::uint8_t index = q.tiles[m.tile * 64 + sy * 8 + sx];
                EXPECT_LT(index, q.colorCounts[m.bank]) << "cell " << cell;
                const std::size_t at =
                    ((cell / q.tilesAcross) * 8 + y) * width + (cell % q.tilesAcross) * 8 + x;
                if (index == 0) {
                    if (q.backdropWord) shown[at] = Shown(*q.backdropWord, s.colorFormat);
                    continue;
                }
                shown[at] = Shown(q.palettes[m.bank * q.entriesPerPalette + index], s.colorFormat);
            }
        }
    }
    return shown;
}

// CIE lightness L* of a colour, worked out here from the published sRGB
// luminance weights and the L* formula.
double Lightness(const Color& c) {
    const auto linear = [](std::uint8_t v) {
        const double e = v / 255.0;
        return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
    };
    const double y =
        0.2126729 * linear(c.red) + 0.7151522 * linear(c.green) + 0.0721750 * linear(c.blue);
    return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : 24389.0 / 27.0 * y;
}

void ExpectExact(const std::vector<std::optional<Color>>& shown, int width,
                 const std::function<std::optional<Color>(int x, int y)>& want) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int x = static_cast<int>(i % static_cast<std::size_t>(width));
        const int y = static_cast<int>(i / static_cast<std::size_t>(width));
        const std::optional<Color> w = want(x, y);
        ASSERT_EQ(shown[i].has_value(), w.has_value()) << "at " << x << "," << y;
        if (!w) continue;
        ASSERT_EQ(shown[i]->red, w->red) << "at " << x << "," << y;
        ASSERT_EQ(shown[i]->green, w->green) << "at " << x << "," << y;
        ASSERT_EQ(shown[i]->blue, w->blue) << "at " << x << "," << y;
    }
}

// Fifteen colours of one hue family, all exact at 5 bits.
Color Family(int family, int shade) {
    switch (family) {
        case 0:
            return {Level5(10 + shade), Level5(2), Level5(3)};
        case 1:
            return {Level5(1), Level5(4), Level5(10 + shade)};
        case 2:
            return {Level5(3), Level5(10 + shade), Level5(2)};
        default:
            return {Level5(10 + shade), Level5(10 + shade), Level5(1)};
    }
}

TEST(Quantize, TwoTilesOfDisjointColorsTakeTwoSubPalettesAndComeBackExact) {
    // Each tile holds 15 colours of its own: together they fit no one
    // sub-palette, each alone fits one exactly.
    const auto colorAt = [](int x, int y) { return Family(x / 8, (y * 8 + x % 8) % 15); };
    const SourceImage image = test::Picture24(16, 8, colorAt);
    QuantizeSettings s;
    s.paletteCount = 2;
    const QuantizedPicture q = Quantize(image, s);
    ASSERT_EQ(q.map.size(), 2u);
    EXPECT_NE(q.map[0].bank, q.map[1].bank);
    ExpectExact(Rebuild(q, s), 16, [&](int x, int y) { return std::optional(colorAt(x, y)); });

    // With one sub-palette the same picture cannot be exact, and must still hold the limits.
    s.paletteCount = 1;
    const QuantizedPicture one = Quantize(image, s);
    Rebuild(one, s);
    EXPECT_EQ(one.colorCounts[0], 16u);
}

TEST(Quantize, TilesSharingAColorTakeTheSubPaletteThatHoldsAllOfTheirs) {
    // Two sub-palettes of two colours. The tiles share their darkest colour,
    // which both sub-palettes must hold: each tile is exact in one of them
    // and loses its other colour in the other, so neither may settle in the
    // wrong one for holding that first colour.
    const Color dark{Level5(1), Level5(1), Level5(1)};
    const Color red{Level5(20), Level5(2), Level5(2)};
    const Color blue{Level5(2), Level5(2), Level5(20)};
    for (const bool redFirst : {true, false}) {
        SCOPED_TRACE(redFirst);
        const auto colorAt = [&](int x, int y) {
            const bool redTile = (x / 8 == 0) == redFirst;
            return (x + y) % 2 == 0 ? dark : redTile ? red : blue;
        };
        const SourceImage image = test::Picture24(16, 8, colorAt);
        QuantizeSettings s;
        s.paletteCount = 2, s.colors = 3;
        const QuantizedPicture q = Quantize(image, s);
        ASSERT_EQ(q.map.size(), 2u);
        EXPECT_NE(q.map[0].bank, q.map[1].bank);
        ExpectExact(Rebuild(q, s), 16, [&](int x, int y) { return std::optional(colorAt(x, y)); });
    }
}

TEST(Quantize, PicturesWithFewEnoughColorsComeBackExact) {
    struct Case {
        const char* why;
        SourceImage image;
        QuantizeSettings settings;
    };
    const auto four = [](int x, int y) { return Family((x / 8 + y / 8) % 4, (x + y) % 15); };
    std::vector<Case> cases;
    {
        QuantizeSettings s;
        s.paletteCount = 4;
        cases.push_back({"four families of 15 over four sub-palettes, checkerwise",
                         test::Picture24(32, 24, four), s});
    }
    {
        QuantizeSettings s;
        s.tileBits = 8;
        s.paletteCount = 1;
        s.colors = 61;
        cases.push_back({"60 colours in one 8-bit palette", test::Picture24(32, 24, four), s});
    }
    {
        QuantizeSettings s;
        s.paletteCount = 4;
        s.colorFormat = ColorFormat::Rgb565;
        cases.push_back({"RGB565 precision",
                         test::Picture24(32, 24,
                                         [](int x, int y) {
                                             return Color{Level5((x + y) % 15),
                                                          Level6(((x / 8 + y / 8) % 4) * 15 + 2),
                                                          Level5(7)};
                                         }),
                         s});
    }
    {
        QuantizeSettings s;
        s.paletteCount = 1;
        s.colors = 5;
        const std::vector<Color> colors = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        cases.push_back({"a 2-bit indexed picture into 4 colours and index 0",
                         test::PictureIndexed(
                             8, 16, 2, [](int x, int y) { return (x * y) % 4; }, colors),
                         s});
    }
    {
        QuantizeSettings s;
        s.paletteCount = 2;
        cases.push_back({"a 16-bit 5-5-5 picture of 12 colours a tile",
                         test::PictureWords(16, 8, 16,
                                            [](int x, int y) {
                                                return static_cast<std::uint32_t>(
                                                    (x / 8) * 20 << 10 | (y % 3) << 5 |
                                                    (x % 8) / 2);
                                            }),
                         s});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const QuantizedPicture q = Quantize(c.image, c.settings);
        const std::vector<std::uint8_t> rgb = [&] {
            std::vector<std::uint8_t> out;
            const auto& px = *c.image.pixels;
            for (int y = 0; y < c.image.height; ++y) {
                for (int x = 0; x < c.image.width; ++x) {
                    if (c.image.bitsPerPixel == 24) {
                        const std::size_t at =
                            static_cast<std::size_t>(y * c.image.bytesPerRow + x * 3);
                        out.insert(out.end(), {px[at + 2], px[at + 1], px[at]});
                    } else if (c.image.bitsPerPixel == 16) {
                        const std::size_t at =
                            static_cast<std::size_t>(y * c.image.bytesPerRow + x * 2);
                        const int w = px[at] | px[at + 1] << 8;
                        out.insert(out.end(),
                                   {Level5(w >> 10), Level5((w >> 5) & 31), Level5(w & 31)});
                    } else {
                        const int index = (x * y) % 4;
                        const auto* e = &(*c.image.palette)[static_cast<std::size_t>(index) * 4];
                        out.insert(out.end(), {e[2], e[1], e[0]});
                    }
                }
            }
            return out;
        }();
        ExpectExact(Rebuild(q, c.settings), c.image.width, [&](int x, int y) {
            const std::size_t at = static_cast<std::size_t>(y * c.image.width + x) * 3;
            return std::optional(Color{rgb[at], rgb[at + 1], rgb[at + 2]});
        });
    }
}

TEST(Quantize, BackdropTakesIndexZeroAndGivesEachTileOneColorMore) {
    // Every tile: the backdrop colour plus 15 colours of its own, 16 in all,
    // which only fits with the backdrop at index 0. Chosen, the backdrop is
    // that colour too, as both tiles hold it and no other colour.
    const Color backdrop{Level5(0), Level5(20), Level5(31)};
    const auto colorAt = [&](int x, int y) {
        return (x + y) % 3 == 0 ? backdrop : Family(x / 8, (y * 8 + x % 8) % 15);
    };
    const SourceImage image = test::Picture24(16, 8, colorAt);
    for (const bool given : {true, false}) {
        SCOPED_TRACE(given ? "given" : "chosen");
        QuantizeSettings s;
        s.paletteCount = 2;
        s.backdrop =
            given ? Backdrop{RgbColor{backdrop.red, backdrop.green, backdrop.blue}} : Backdrop{};
        const QuantizedPicture q = Quantize(image, s);
        ASSERT_TRUE(q.backdropWord.has_value());
        EXPECT_EQ(*q.backdropWord, Bgr555(0, 20, 31));
        EXPECT_EQ(q.palettes[0], Bgr555(0, 20, 31)) << "word 0 of the first sub-palette";
        EXPECT_EQ(q.palettes[16], 0);
        for (std::size_t i = 0; i < 128; ++i) {
            const int x = static_cast<int>(i % 16);
            const int y = static_cast<int>(i / 16);
            const QuantizedMapCell& m = q.map[static_cast<std::size_t>(x / 8)];
            const std::uint8_t index =
                q.tiles[m.tile * 64 + static_cast<std::size_t>(y * 8 + x % 8)];
            EXPECT_EQ(index == 0, (x + y) % 3 == 0) << "at " << x << "," << y;
        }
        ExpectExact(Rebuild(q, s), 16, [&](int x, int y) { return std::optional(colorAt(x, y)); });
    }

    // Without the backdrop, 16 colours per tile cannot all stay.
    QuantizeSettings s;
    s.paletteCount = 2;
    const QuantizedPicture plain = Quantize(image, s);
    const auto shown = Rebuild(plain, s);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const Color w = colorAt(static_cast<int>(i % 16), static_cast<int>(i / 16));
        if (!shown[i] || shown[i]->red != w.red || shown[i]->green != w.green ||
            shown[i]->blue != w.blue) {
            ++wrong;
        }
    }
    EXPECT_GT(wrong, 0u);
}

TEST(Quantize, ChosenBackdropIsTheColorTheMostTilesHoldOrComeWithinALevelOf) {
    struct Case {
        const char* name;
        std::uint16_t word;
        std::function<Color(int x, int y)> colorAt;
    };
    const Color red{Level5(31), 0, 0};
    const Color green{0, Level5(24), 0};
    const Color blue{0, 0, Level5(28)};
    const auto grey = [](int level) {
        const std::uint8_t v = Level5(level);
        return Color{v, v, v};
    };
    const Case cases[] = {
        // Blue has the most pixels, in three tiles; green is in all four.
        {"most tiles over most pixels", Bgr555(0, 24, 0),
         [&](int x, int) { return x % 8 == 7 ? green
                                  : x < 8    ? red
                                             : blue; }},
        // One pixel holds grey at level 12, and every tile level 11 or 13;
        // blue and red fill two tiles each.
        {"within a level", Bgr555(12, 12, 12),
         [&](int x, int y) {
             return y == 0 ? grey(x == 0 ? 12 : x / 8 % 2 == 0 ? 11 : 13) : x < 16 ? blue : red;
         }},
        // Grey at level 12 is within a level of every tile, but no pixel
        // holds it, so it would serve none exactly: blue, in two tiles with
        // the most pixels of those, is chosen.
        {"never a word no pixel holds", Bgr555(0, 0, 28),
         [&](int x, int y) {
             return y == 0 ? grey(x / 8 % 2 == 0 ? 11 : 13) : x < 16 ? blue : y < 5 ? red : green;
         }},
        // Each colour in two tiles, blue with the most pixels.
        {"ties to the most pixels", Bgr555(0, 0, 28),
         [&](int x, int y) { return x >= 16 ? blue
                                    : y < 6 ? red
                                            : green; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuantizeSettings s;
        s.paletteCount = 4;
        s.backdrop = Backdrop{};
        const QuantizedPicture q = Quantize(test::Picture24(32, 8, c.colorAt), s);
        ASSERT_TRUE(q.backdropWord.has_value());
        EXPECT_EQ(*q.backdropWord, c.word);
        EXPECT_EQ(q.palettes[0], c.word);
    }
}

TEST(Quantize, SpriteTransparentPixelsTakeIndexZeroAndNothingElseDoes) {
    const auto colorAt = [](int x, int y) {
        return (x * 3 + y) % 5 == 0 ? Color{255, 0, 255} : Family(2, (x + 2 * y) % 15);
    };
    for (const int bits : {4, 8}) {
        SCOPED_TRACE(bits);
        QuantizeSettings s;
        s.tileBits = bits;
        s.paletteCount = 1;
        s.imageKind = ImageKind::Sprite;
        s.transparent = {255, 0, 255};
        const QuantizedPicture q = Quantize(test::Picture24(16, 16, colorAt), s);
        ExpectExact(Rebuild(q, s), 16, [&](int x, int y) {
            return (x * 3 + y) % 5 == 0 ? std::nullopt : std::optional(colorAt(x, y));
        });
    }
}

TEST(Quantize, FixedPaletteIsMappedOntoAsGiven) {
    // Bank 0: reds; bank 1: blues. Worked by hand: tile 0 (dark and light red,
    // slightly off) takes bank 0, tile 1 (blue, near white) bank 1.
    std::vector<std::uint16_t> fixed(32, 0);
    fixed[1] = Bgr555(10, 0, 0);
    fixed[2] = Bgr555(31, 0, 0);
    fixed[3] = Bgr555(31, 31, 31);
    fixed[16 + 1] = Bgr555(0, 0, 31);
    fixed[16 + 2] = Bgr555(28, 28, 31);
    fixed[16 + 5] = Bgr555(31, 0, 0);  // past `colors`: never used
    const auto colorAt = [](int x, int y) {
        if (x < 8) return y < 4 ? Color{90, 4, 0} : Color{250, 8, 8};
        return y < 4 ? Color{0, 0, 240} : Color{230, 230, 255};
    };
    QuantizeSettings s;
    s.paletteCount = 2;
    s.colors = 4;
    s.fixedPalette = fixed;
    const QuantizedPicture q = Quantize(test::Picture24(16, 8, colorAt), s);
    EXPECT_EQ(q.map[0].bank, 0);
    EXPECT_EQ(q.map[1].bank, 1);
    for (std::size_t e = 0; e < 4; ++e) {
        EXPECT_EQ(q.palettes[e], fixed[e]);
        EXPECT_EQ(q.palettes[16 + e], fixed[16 + e]);
    }
    const std::array<std::uint8_t, 2> want0 = {1, 2};
    const std::array<std::uint8_t, 2> want1 = {1, 2};
    for (std::size_t p = 0; p < 64; ++p) {
        EXPECT_EQ(q.tiles[p], want0[p / 32]) << p;
        EXPECT_EQ(q.tiles[64 + p], want1[p / 32]) << p;
    }
}

TEST(Quantize, BudgetMergesMirrorsAndLikeTiles) {
    // Tile 1 is tile 0 mirrored left to right; tile 3 is tile 2 but for one
    // pixel a shade off. Two tiles must do.
    const auto base = [](int x, int y) { return Family(0, (x + 3 * y) % 15); };
    const auto other = [](int x, int y) { return Family(1, (2 * x + y) % 15); };
    const auto colorAt = [&](int x, int y) {
        const int tx = x / 8;
        const int lx = x % 8;
        if (tx == 0) return base(lx, y);
        if (tx == 1) return base(7 - lx, y);
        if (tx == 3 && lx == 3 && y == 3) return Family(1, 14);
        return other(lx, y);
    };
    QuantizeSettings s;
    s.paletteCount = 2;
    s.maxTiles = 2;
    const QuantizedPicture q = Quantize(test::Picture24(32, 8, colorAt), s);
    ASSERT_EQ(q.TileCount(), 2u);
    EXPECT_EQ(q.map[0].tile, q.map[1].tile);
    EXPECT_NE(q.map[0].flipHorizontal, q.map[1].flipHorizontal);
    EXPECT_EQ(q.map[0].flipVertical, q.map[1].flipVertical);
    EXPECT_EQ(q.map[2].tile, q.map[3].tile);
    EXPECT_NE(q.map[0].tile, q.map[2].tile);
    const auto shown = Rebuild(q, s);
    // The mirrored pair comes back exact; the merged pair shares one tile, so
    // both may be off where they differ, and nowhere else.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int x = static_cast<int>(i % 32);
        const int y = static_cast<int>(i / 32);
        const Color w = colorAt(x, y);
        const bool same = shown[i] && shown[i]->red == w.red && shown[i]->green == w.green &&
                          shown[i]->blue == w.blue;
        EXPECT_TRUE(same || (x >= 16 && x % 8 == 3 && y == 3)) << "at " << x << "," << y;
    }

    // With room enough, nothing merges but the exact mirror.
    s.maxTiles = 3;
    const QuantizedPicture roomy = Quantize(test::Picture24(32, 8, colorAt), s);
    EXPECT_EQ(roomy.TileCount(), 3u);
    ExpectExact(Rebuild(roomy, s), 32, [&](int x, int y) { return std::optional(colorAt(x, y)); });
}

TEST(Quantize, BudgetMergesTilesThatAreNoneOfEachOthersNearest) {
    // 48 flat tiles of red and green, and 48 checkerboards of blue in
    // different contrasts over different greens, all of different words: no
    // flat tile is among a board's nearest tiles, in plain colour or less the
    // mean, nor a board among a flat tile's. A budget of one must still be met.
    const auto colorAt = [](int x, int y) {
        const int tile = (y / 8) * 12 + x / 8;
        const int k = tile % 48;
        const auto green = static_cast<std::uint8_t>(60 + 8 * (k % 8));
        if (tile < 48) return Color{static_cast<std::uint8_t>(100 + 8 * (k / 8)), green, 0};
        const int half = 40 + 8 * (k / 8);
        const int level = (x + y) % 2 != 0 ? 128 + half : 128 - half;
        return Color{0, green, static_cast<std::uint8_t>(level)};
    };
    QuantizeSettings s;
    s.paletteCount = 2;
    s.maxTiles = 1;
    const QuantizedPicture q = Quantize(test::Picture24(96, 64, colorAt), s);
    ASSERT_EQ(q.TileCount(), 1u);
    const auto shown = Rebuild(q, s);
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_TRUE(shown[i].has_value()) << i;
}

TEST(Quantize, BudgetShowsAMergedPixelAsTheMeanOfItsUsersOnScreen) {
    // Two tiles of green but for pixel (3,3): red in one, blue in the other.
    // Red and blue lie nearer each other than either lies to green, so no
    // mirror does better than laying the two over each other. One tile must
    // do; what shows both with the least squared error is their mean as the
    // screen shows them, (123, 0, 123) at 5 bits. A mean taken in a
    // perceptual space would be a lighter violet, near (136, 80, 157).
    const auto colorAt = [](int x, int y) {
        if (x % 8 != 3 || y != 3) return Color{0, Level5(31), 0};
        return x < 8 ? Color{Level5(30), 0, 0} : Color{0, 0, Level5(30)};
    };
    QuantizeSettings s;
    s.paletteCount = 1;
    s.maxTiles = 1;
    const QuantizedPicture q = Quantize(test::Picture24(16, 8, colorAt), s);
    ASSERT_EQ(q.TileCount(), 1u);
    const auto shown = Rebuild(q, s);
    ExpectExact(shown, 16, [&](int x, int y) {
        if (x % 8 == 3 && y == 3) return std::optional(Color{Level5(15), 0, Level5(15)});
        return std::optional(colorAt(x, y));
    });
}

TEST(Quantize, BudgetShowsOneStoredTileThroughTwoSubPalettes) {
    // Two tiles of one pattern, a diagonal split, in different colours: red
    // over green, and blue over yellow, with sub-palette 0 holding the first
    // two and sub-palette 1 the others. One stored tile shown through each
    // sub-palette in turn rebuilds both exactly; a stored tile drawn through
    // one sub-palette everywhere could not.
    const auto colorAt = [](int x, int y) {
        const bool upper = x % 8 > y;
        if (x < 8) return upper ? Color{Level5(31), 0, 0} : Color{0, Level5(31), 0};
        return upper ? Color{0, 0, Level5(31)} : Color{Level5(31), Level5(31), 0};
    };
    QuantizeSettings s;
    s.paletteCount = 2;
    s.colors = 3;
    s.maxTiles = 1;
    std::vector<std::uint16_t> fixed(32, 0);
    fixed[1] = Bgr555(31, 0, 0), fixed[2] = Bgr555(0, 31, 0);
    fixed[17] = Bgr555(0, 0, 31), fixed[18] = Bgr555(31, 31, 0);
    s.fixedPalette = fixed;
    const QuantizedPicture q = Quantize(test::Picture24(16, 8, colorAt), s);
    ASSERT_EQ(q.TileCount(), 1u);
    ASSERT_EQ(q.map.size(), 2u);
    EXPECT_EQ(q.map[0].bank, 0);
    EXPECT_EQ(q.map[1].bank, 1);
    ExpectExact(Rebuild(q, s), 16, [&](int x, int y) { return std::optional(colorAt(x, y)); });
}

TEST(Quantize, SharedTilesKeepTheirOwnColorsWhateverTheirPlace) {
    // Tiles red, red, blue, each of 64 shades, so that no palette holds them
    // exactly: stored tile 1 (blue) stands where picture tile 1 is red, and
    // must still be drawn from its own colours.
    const auto colorAt = [](int x, int y) {
        const auto shade = static_cast<std::uint8_t>(96 + (y * 8 + x % 8) * 2);
        return x < 16 ? Color{shade, 20, 30} : Color{10, 40, shade};
    };
    for (const DitherMethod dither : {DitherMethod::None, DitherMethod::Ordered}) {
        QuantizeSettings s;
        s.paletteCount = 2;
        s.maxTiles = 3;
        s.dither = dither;
        s.ditherStrength = 20;
        const QuantizedPicture q = Quantize(test::Picture24(24, 8, colorAt), s);
        ASSERT_EQ(q.TileCount(), 2u);
        const auto shown = Rebuild(q, s);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Color w = colorAt(static_cast<int>(i % 24), static_cast<int>(i / 24));
            ASSERT_TRUE(shown[i].has_value());
            EXPECT_NEAR(shown[i]->red, w.red, 24) << i;
            EXPECT_NEAR(shown[i]->blue, w.blue, 24) << i;
        }
    }
}

// A picture of smooth gradients and noise: many colours in every tile.
SourceImage Busy(int width, int height) {
    return test::Picture24(width, height, [](int x, int y) {
        const auto ux = static_cast<unsigned>(x);
        const auto uy = static_cast<unsigned>(y);
        const unsigned h = ux * 73856093u ^ uy * 19349663u;
        return Color{static_cast<std::uint8_t>(ux * 4 + (h & 15)),
                     static_cast<std::uint8_t>(uy * 5 + ((h >> 4) & 31)),
                     static_cast<std::uint8_t>((ux + uy) * 2 + ((h >> 9) & 7))};
    });
}

std::vector<std::pair<std::string, QuantizeSettings>> OptionSets() {
    std::vector<std::pair<std::string, QuantizeSettings>> sets;
    const auto add = [&](std::string why, const std::function<void(QuantizeSettings&)>& change) {
        QuantizeSettings s;
        change(s);
        sets.emplace_back(std::move(why), s);
    };
    add("16 sub-palettes", [](QuantizeSettings&) {});
    add("3 sub-palettes of 7", [](QuantizeSettings& s) { s.paletteCount = 3, s.colors = 7; });
    add("8-bit", [](QuantizeSettings& s) { s.tileBits = 8, s.paletteCount = 1, s.colors = 256; });
    add("8-bit of 40, RGB565", [](QuantizeSettings& s) {
        s.tileBits = 8, s.paletteCount = 1, s.colors = 40, s.colorFormat = ColorFormat::Rgb565;
    });
    add("diffusion", [](QuantizeSettings& s) { s.dither = DitherMethod::Diffusion; });
    add("ordered at 60",
        [](QuantizeSettings& s) { s.dither = DitherMethod::Ordered, s.ditherStrength = 60; });
    add("backdrop", [](QuantizeSettings& s) { s.backdrop = Backdrop{RgbColor{40, 80, 120}}; });
    add("chosen backdrop", [](QuantizeSettings& s) { s.backdrop = Backdrop{}; });
    add("sprite", [](QuantizeSettings& s) {
        s.imageKind = ImageKind::Sprite, s.transparent = {4, 5, 2}, s.paletteCount = 4;
    });
    add("budget of 20", [](QuantizeSettings& s) { s.maxTiles = 20; });
    add("budget of 12 with a backdrop", [](QuantizeSettings& s) {
        s.maxTiles = 12, s.paletteCount = 3, s.backdrop = Backdrop{RgbColor{40, 80, 120}};
    });
    add("budget of 12 with a chosen backdrop",
        [](QuantizeSettings& s) { s.maxTiles = 12, s.paletteCount = 3, s.backdrop = Backdrop{}; });
    add("budget of 9, 8-bit of 40", [](QuantizeSettings& s) {
        s.maxTiles = 9, s.tileBits = 8, s.paletteCount = 1, s.colors = 40;
    });
    add("budget with diffusion, 8-bit", [](QuantizeSettings& s) {
        s.maxTiles = 9, s.tileBits = 8, s.paletteCount = 1, s.dither = DitherMethod::Diffusion;
    });
    add("fixed palette, ordered", [](QuantizeSettings& s) {
        std::vector<std::uint16_t> words(32);
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = static_cast<std::uint16_t>(i * 997u % 0x8000u);
        s.paletteCount = 2, s.fixedPalette = words, s.dither = DitherMethod::Ordered;
    });
    return sets;
}

TEST(Quantize, EveryOptionSetHoldsItsLimits) {
    const SourceImage image = Busy(56, 40);
    for (const auto& [why, s] : OptionSets()) {
        SCOPED_TRACE(why);
        const QuantizedPicture q = Quantize(image, s);
        const auto shown = Rebuild(q, s);
        for (std::size_t p = 0; p < q.PaletteCount(); ++p) {
            if (s.fixedPalette) continue;
            EXPECT_EQ(q.colorCounts[p], static_cast<std::size_t>(s.colors));
            // Chosen entries run darkest first, whatever moved them.
            for (std::size_t e = 2; e < q.colorCounts[p]; ++e) {
                const std::size_t at = p * q.entriesPerPalette + e;
                EXPECT_LE(Lightness(Shown(q.palettes[at - 1], s.colorFormat)),
                          Lightness(Shown(q.palettes[at], s.colorFormat)) + 1e-3)
                    << "palette " << p << " entry " << e;
            }
        }
        std::size_t transparent = 0;
        for (const auto& c : shown) transparent += c ? 0u : 1u;
        if (s.imageKind == ImageKind::Background && !s.backdrop) {
            EXPECT_EQ(transparent, 0u) << "a background without a backdrop never uses index 0";
        }
    }
}

TEST(Quantize, SameResultOnAnyNumberOfThreads) {
    const SourceImage image = Busy(64, 48);
    for (const auto& [why, s] : OptionSets()) {
        SCOPED_TRACE(why);
        const QuantizedPicture one = Quantize(image, s, 1);
        for (const unsigned threads : {2u, 3u, 16u}) {
            const QuantizedPicture many = Quantize(image, s, threads);
            EXPECT_EQ(many.palettes, one.palettes) << threads;
            EXPECT_EQ(many.colorCounts, one.colorCounts) << threads;
            EXPECT_EQ(many.tiles, one.tiles) << threads;
            EXPECT_EQ(many.map, one.map) << threads;
        }
    }
}

TEST(Quantize, RefusesSettingsThatDoNotFit) {
    struct Case {
        const char* why;
        std::function<void(QuantizeSettings&)> change;
        int width = 16;
    };
    const std::vector<Case> cases = {
        {"no sub-palette", [](QuantizeSettings& s) { s.paletteCount = 0; }},
        {"17 sub-palettes", [](QuantizeSettings& s) { s.paletteCount = 17; }},
        {"8-bit with 2 palettes", [](QuantizeSettings& s) { s.tileBits = 8, s.paletteCount = 2; }},
        {"tile bits 2", [](QuantizeSettings& s) { s.tileBits = 2; }},
        {"1 colour", [](QuantizeSettings& s) { s.colors = 1; }},
        {"17 colours at 4 bits", [](QuantizeSettings& s) { s.colors = 17; }},
        {"257 colours at 8 bits",
         [](QuantizeSettings& s) { s.tileBits = 8, s.paletteCount = 1, s.colors = 257; }},
        {"strength -1", [](QuantizeSettings& s) { s.ditherStrength = -1; }},
        {"strength 101",
         [](QuantizeSettings& s) { s.dither = DitherMethod::Diffusion, s.ditherStrength = 101; }},
        {"budget 0", [](QuantizeSettings& s) { s.maxTiles = 0; }},
        {"sprite backdrop",
         [](QuantizeSettings& s) {
             s.imageKind = ImageKind::Sprite, s.backdrop = Backdrop{RgbColor{}};
         }},
        {"fixed palette too short",
         [](QuantizeSettings& s) {
             s.paletteCount = 2, s.fixedPalette = std::vector<std::uint16_t>(16);
         }},
        {"fixed 8-bit palette of 257",
         [](QuantizeSettings& s) {
             s.tileBits = 8, s.paletteCount = 1, s.fixedPalette = std::vector<std::uint16_t>(257);
         }},
        {"fixed BGR555 palette with bit 15",
         [](QuantizeSettings& s) {
             s.paletteCount = 1, s.fixedPalette = std::vector<std::uint16_t>(16, 0x8001);
         }},
        {"fixed palette and backdrop",
         [](QuantizeSettings& s) {
             s.paletteCount = 1, s.fixedPalette = std::vector<std::uint16_t>(16);
             s.backdrop = Backdrop{RgbColor{}};
         }},
        {"width not a multiple of 8", [](QuantizeSettings&) {}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        QuantizeSettings s;
        c.change(s);
        const SourceImage image = Busy(c.width, 8);
        try {
            Quantize(image, s);
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::OptionMisfit);
            EXPECT_NE(std::string(e.what()), "");
        }
    }
    // The same fixed palette is accepted for RGB565, where bit 15 is red.
    QuantizeSettings s;
    s.paletteCount = 1;
    s.colorFormat = ColorFormat::Rgb565;
    s.fixedPalette = std::vector<std::uint16_t>(16, 0x8001);
    EXPECT_NO_THROW(Quantize(Busy(16, 8), s));
}

// Each tile holds 15 shades of one family, so that no two families fit one
// sub-palette. a (16x8) is a red tile beside a green one; b (8x16) a red
// tile above a blue one. Each picture alone needs two sub-palettes, and the
// two pictures' own pairs would make four; chosen together, three hold both
// pictures exactly, and the red tiles of both share one.
TEST(QuantizeSet, PicturesShareTheSubPalettesChosenForAllOfThem) {
    const auto a = [](int x, int y) { return Family(x < 8 ? 0 : 2, (y * 8 + x % 8) % 15); };
    const auto b = [](int x, int y) { return Family(y < 8 ? 0 : 1, ((y % 8) * 8 + x) % 15); };
    const std::vector<SourceImage> images = {test::Picture24(16, 8, a, "a"),
                                             test::Picture24(8, 16, b, "b")};
    QuantizeSettings s;
    s.paletteCount = 3;
    const std::vector<QuantizedPicture> set = QuantizeSet(images, s);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].tilesAcross, 2u);
    EXPECT_EQ(set[0].tilesDown, 1u);
    EXPECT_EQ(set[1].tilesAcross, 1u);
    EXPECT_EQ(set[1].tilesDown, 2u);
    EXPECT_EQ(set[0].palettes, set[1].palettes);
    EXPECT_EQ(set[0].tiles, set[1].tiles);
    ASSERT_EQ(set[0].TileCount(), 4u);
    const std::uint8_t red = set[0].map[0].bank;
    const std::uint8_t green = set[0].map[1].bank;
    const std::uint8_t blue = set[1].map[1].bank;
    EXPECT_EQ(set[1].map[0].bank, red);
    EXPECT_EQ((std::set<std::uint8_t>{red, green, blue}).size(), 3u);
    ExpectExact(Rebuild(set[0], s), 16, [&](int x, int y) { return std::optional(a(x, y)); });
    ExpectExact(Rebuild(set[1], s, 2), 8, [&](int x, int y) { return std::optional(b(x, y)); });
}

// a is tiles P and Q, b is P upside down and R: three stored tiles show both
// pictures exactly, P once for both, b's cell drawing it flipped.
TEST(QuantizeSet, ABudgetStoresATileOfBothPicturesOnce) {
    const auto p = [](int x, int y) { return Family(0, (x + 3 * y) % 15); };
    const auto a = [&](int x, int y) { return x < 8 ? p(x, y) : Family(1, (2 * x + y) % 15); };
    const auto b = [&](int x, int y) { return x < 8 ? p(x, 7 - y) : Family(2, (x + 5 * y) % 15); };
    const std::vector<SourceImage> images = {test::Picture24(16, 8, a, "a"),
                                             test::Picture24(16, 8, b, "b")};
    QuantizeSettings s;
    s.paletteCount = 3;
    s.maxTiles = 3;
    const std::vector<QuantizedPicture> set = QuantizeSet(images, s);
    ASSERT_EQ(set.size(), 2u);
    ASSERT_EQ(set[0].TileCount(), 3u);
    EXPECT_EQ(set[1].map[0].tile, set[0].map[0].tile);
    EXPECT_NE(set[1].map[0].flipVertical, set[0].map[0].flipVertical);
    EXPECT_EQ(set[1].map[0].flipHorizontal, set[0].map[0].flipHorizontal);
    EXPECT_NE(set[0].map[1].tile, set[1].map[1].tile);
    ExpectExact(Rebuild(set[0], s), 16, [&](int x, int y) { return std::optional(a(x, y)); });
    ExpectExact(Rebuild(set[1], s), 16, [&](int x, int y) { return std::optional(b(x, y)); });
}

// Three pictures of different sizes, each the top left of one busy scene, so
// that within a budget their like tiles are shared.
std::vector<SourceImage> BusySet() {
    return {Busy(56, 40), Busy(24, 16), Busy(16, 48)};
}

TEST(QuantizeSet, EveryOptionSetHoldsItsLimitsInEveryPicture) {
    const std::vector<SourceImage> images = BusySet();
    for (const auto& [why, s] : OptionSets()) {
        SCOPED_TRACE(why);
        const std::vector<QuantizedPicture> set = QuantizeSet(images, s);
        ASSERT_EQ(set.size(), images.size());
        std::size_t firstTile = 0;
        for (std::size_t i = 0; i < set.size(); ++i) {
            SCOPED_TRACE(i);
            const QuantizedPicture& q = set[i];
            EXPECT_EQ(q.tilesAcross * 8, static_cast<std::size_t>(images[i].width));
            EXPECT_EQ(q.tilesDown * 8, static_cast<std::size_t>(images[i].height));
            EXPECT_EQ(q.palettes, set.front().palettes);
            EXPECT_EQ(q.colorCounts, set.front().colorCounts);
            EXPECT_EQ(q.tiles, set.front().tiles);
            EXPECT_EQ(q.backdropWord, set.front().backdropWord);
            Rebuild(q, s, firstTile);
            firstTile += q.map.size();
        }
        // Without a budget every picture tile of the set is stored.
        EXPECT_EQ(set.front().TileCount(), s.maxTiles ? set.front().TileCount() : firstTile);
    }
}

TEST(QuantizeSet, SameResultOnAnyNumberOfThreads) {
    const std::vector<SourceImage> images = BusySet();
    for (const auto& [why, s] : OptionSets()) {
        SCOPED_TRACE(why);
        const std::vector<QuantizedPicture> one = QuantizeSet(images, s, 1);
        for (const unsigned threads : {2u, 3u, 16u}) {
            const std::vector<QuantizedPicture> many = QuantizeSet(images, s, threads);
            ASSERT_EQ(many.size(), one.size());
            for (std::size_t i = 0; i < one.size(); ++i) {
                EXPECT_EQ(many[i].palettes, one[i].palettes) << threads << " picture " << i;
                EXPECT_EQ(many[i].tiles, one[i].tiles) << threads << " picture " << i;
                EXPECT_EQ(many[i].map, one[i].map) << threads << " picture " << i;
            }
        }
    }
}

TEST(QuantizeSet, RefusesNoPictureAndAnyPictureNotOfWholeTiles) {
    const struct {
        const char* why;
        std::vector<SourceImage> images;
        std::string text;
    } cases[] = {
        {"no picture", {}, "quantizing a set of pictures needs at least one picture"},
        {"the second 12 wide",
         {Busy(16, 8), Busy(12, 8)},
         "quantizing into tiles needs a picture whose width and height are multiples of 8, not "
         "12x8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            QuantizeSet(c.images, QuantizeSettings{});
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.Kind(), ErrorKind::OptionMisfit);
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

}  // namespace
}  // namespace kestrin
