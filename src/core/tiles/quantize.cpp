// SPDX-License-Identifier: MIT
#include "core/tiles/quantize.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>
#include <string>

#include "core/picture/picture_rgb.h"
#include "core/support/error.h"
#include "core/support/parallel_for.h"
#include "core/tiles/quantize_color.h"

namespace kestrin {
namespace {

constexpr std::size_t kSide = 8;
constexpr std::size_t kPixels = kSide * kSide;
// The pixel word of a pixel that takes index 0 whatever the palette: a
// sprite's transparent pixels and a background's backdrop-coloured ones.
constexpr std::uint32_t kIndexZero = 0x10000;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Rounds of "build each group's palette, move each tile to the palette that
// rebuilds it best"; they stop early once no tile moves.
constexpr int kGroupRounds = 20;
constexpr int kPaletteIterations = 40;
// Rounds in which the two halves of a split group settle.
constexpr int kSplitRounds = 4;
// Rounds of k-means among words after the entries are rounded.
constexpr int kWordPasses = 4;
// Lloyd's rounds of the tile merge at most; most pictures settle sooner.
constexpr int kMergeIterations = 40;
// Candidates drawn for each seed of the merge. The merge only feeds the
// choice of palettes (the stored tiles are chosen again once the palettes are
// known), and past two the palettes come out no better.
constexpr int kSeedCandidates = 2;
// Rounds of polishing the chosen palettes and reassigning the tiles, and
// passes over each palette's words in each.
constexpr int kPolishRounds = 3;
constexpr int kPolishPasses = 4;
// Tiles drawn for each seed of the first grouping.
constexpr int kGroupSeedCandidates = 10;
// Attempts to leave a settled grouping for a better one (see ChoosePalettes);
// past about ten they rarely find one.
constexpr int kEscapes = 10;
// The groups start at this many times the palettes wanted, then shrink back
// one at a time, settling this many rounds after each.
constexpr std::size_t kGrowth = 2;
constexpr int kShrinkRounds = 2;
// Moves of a palette's least useful entry to its worst rebuilt colour, each
// kept if it lowers the palette's error: k-means stops in a local optimum.
constexpr int kPaletteSwaps = 2;
// Fresh starts of each palette once the grouping is chosen (see
// RestartPalette).
constexpr int kPaletteRestarts = 40;

// A fixed-seed generator of our own: the standard distributions differ
// between libraries, and the output must not.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }

  private:
    std::uint64_t state_;
};

// The order palettes are written in, darkest entry first (the word breaks
// ties), so that they read well in a viewer.
bool Darker(const WordSpace& space, std::uint16_t a, std::uint16_t b) {
    const float la = space.Color(a).l;
    const float lb = space.Color(b).l;
    return la != lb ? la < lb : a < b;
}

// Runs body(i) for every i in [0, count) on up to `threads` threads. Each call
// writes only its own results, so the outcome is that of a plain loop.
template <typename Body>
void ForEachIndex(std::size_t count, unsigned threads, const Body& body) {
    ParallelFor(count, threads, [&](std::size_t i, unsigned /*thread*/) { body(i); });
}

[[noreturn]] void Refuse(const std::string& text) {
    throw Error(ErrorKind::OptionMisfit, text);
}

bool HasBit15(ColorFormat format) {
    return format != ColorFormat::Rgb565;
}

void Validate(const SourceImage& image, const QuantizeSettings& settings) {
    if (image.width <= 0 || image.height <= 0 || image.width % 8 != 0 || image.height % 8 != 0) {
        Refuse(
            "quantizing into tiles needs a picture whose width and height are multiples of 8, "
            "not " +
            std::to_string(image.width) + "x" + std::to_string(image.height));
    }
    if (settings.tileBits != 4 && settings.tileBits != 8) {
        Refuse("tile bits must be 4 or 8, not " + std::to_string(settings.tileBits));
    }
    const int maxColors = settings.tileBits == 4 ? 16 : 256;
    if (settings.tileBits == 4 && (settings.paletteCount < 1 || settings.paletteCount > 16)) {
        Refuse("4-bit tiles take 1 to 16 sub-palettes, not " +
               std::to_string(settings.paletteCount));
    }
    if (settings.tileBits == 8 && settings.paletteCount != 1) {
        Refuse("8-bit tiles take one palette, not " + std::to_string(settings.paletteCount));
    }
    if (settings.colors < 2 || settings.colors > maxColors) {
        Refuse("a palette of " + std::to_string(settings.tileBits) + "-bit tiles holds 2 to " +
               std::to_string(maxColors) + " colors with index 0, not " +
               std::to_string(settings.colors));
    }
    if (settings.ditherStrength < 0 || settings.ditherStrength > 100) {
        Refuse("dither strength must be 0 to 100, not " + std::to_string(settings.ditherStrength));
    }
    if (settings.maxTiles && *settings.maxTiles == 0) Refuse("a tile budget must be at least 1");
    if (settings.backdrop && settings.imageKind == ImageKind::Sprite) {
        Refuse("a backdrop is for backgrounds; a sprite's index 0 is its transparent color");
    }
    if (settings.fixedPalette) {
        const std::vector<std::uint16_t>& words = *settings.fixedPalette;
        if (settings.backdrop) {
            Refuse("a fixed palette brings its own index 0; it cannot take a backdrop as well");
        }
        if (settings.tileBits == 4 &&
            words.size() != static_cast<std::size_t>(settings.paletteCount) * 16) {
            Refuse("a fixed palette for " + std::to_string(settings.paletteCount) +
                   " sub-palettes holds " + std::to_string(settings.paletteCount * 16) +
                   " colors, not " + std::to_string(words.size()));
        }
        if (settings.tileBits == 8 && (words.size() < 2 || words.size() > 256)) {
            Refuse("a fixed palette for 8-bit tiles holds 2 to 256 colors, not " +
                   std::to_string(words.size()));
        }
        if (HasBit15(settings.colorFormat) &&
            std::any_of(words.begin(), words.end(), [](std::uint16_t w) { return w > 0x7FFF; })) {
            Refuse("a fixed palette of BGR555 colors leaves bit 15 clear");
        }
    }
}

// The pictures quantised together, their pixels in tile order: tile t's 64
// pixels, rows from the top, are pixels [64t, 64t + 64). Tiles are numbered
// row by row, one picture after another, as a shared tile set numbers them;
// a single picture is a set of one.
struct TiledPictures {
    // A picture's tiles across and down, and the number of its first tile.
    struct Extent {
        std::size_t across = 0;
        std::size_t down = 0;
        std::size_t firstTile = 0;
    };
    // Red, green and blue of every pixel, in tile order.
    std::vector<std::uint8_t> rgb;
    std::vector<Extent> extents;

    const std::uint8_t* Rgb(std::size_t tile, std::size_t pixel) const {
        return &rgb[(tile * kPixels + pixel) * 3];
    }
};

TiledPictures InTileOrder(std::span<const SourceImage> images) {
    TiledPictures set;
    std::size_t pixels = 0;
    for (const SourceImage& image : images) {
        pixels += static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    }
    set.rgb.resize(pixels * 3);
    std::size_t first = 0;
    for (const SourceImage& image : images) {
        const std::vector<std::uint8_t> rgb = PictureRgb(image);
        const auto width = static_cast<std::size_t>(image.width);
        const TiledPictures::Extent extent{width / kSide,
                                           static_cast<std::size_t>(image.height) / kSide, first};
        for (std::size_t t = 0; t < extent.across * extent.down; ++t) {
            std::uint8_t* out = &set.rgb[(first + t) * kPixels * 3];
            for (std::size_t y = 0; y < kSide; ++y) {
                const std::size_t top = (t / extent.across) * kSide + y;
                const std::uint8_t* row = &rgb[(top * width + (t % extent.across) * kSide) * 3];
                std::copy(row, row + kSide * 3, out + y * kSide * 3);
            }
        }
        set.extents.push_back(extent);
        first += extent.across * extent.down;
    }
    return set;
}

// The word of every pixel, or kIndexZero for a sprite's transparent pixels
// and those of `forcedWord`.
std::vector<std::uint32_t> PixelWords(const std::vector<std::uint8_t>& rgb,
                                      const QuantizeSettings& settings, const WordSpace& space,
                                      std::optional<std::uint16_t> forcedWord, unsigned threads) {
    const std::size_t count = rgb.size() / 3;
    std::vector<std::uint32_t> words(count);
    const bool keyed = settings.imageKind == ImageKind::Sprite && !settings.transparent.IsNone();
    const TransparentColor key = settings.transparent;
    constexpr std::size_t kChunk = 16384;
    ForEachIndex((count + kChunk - 1) / kChunk, threads, [&](std::size_t chunk) {
        const std::size_t end = std::min(count, (chunk + 1) * kChunk);
        for (std::size_t i = chunk * kChunk; i < end; ++i) {
            const std::uint8_t* p = &rgb[i * 3];
            if (keyed && p[0] == key.red && p[1] == key.green && p[2] == key.blue) {
                words[i] = kIndexZero;
                continue;
            }
            const std::uint16_t word = space.Nearest(p[0], p[1], p[2]);
            words[i] = forcedWord && word == *forcedWord ? kIndexZero : word;
        }
    });
    return words;
}

// The backdrop chosen for a background: the word that the most tiles hold,
// or hold one a level away from, in any channel or several, since the
// backdrop frees an entry in every sub-palette that would hold it or a colour
// close to it. Ties go to the word more pixels round to, then to the lower
// word. Measured on the benchmark's 4-bit pictures, this gained 0.12 dB on
// photos and 0.06 dB on game art, where the word most pixels round to gained
// 0.10 and 0.05, and the best of ten frequent words tried in full 0.16 and 0.09.
// Only a word that some pixel rounds to is chosen: in art of few colours a
// word between several that the palettes hold exactly could otherwise win,
// and then served almost no pixel (on four of the sixteen game-art
// pictures); held words gave game art 0.04 dB more within 256 tiles.
std::uint16_t ChooseBackdrop(const std::vector<std::uint32_t>& pixelWords, const WordSpace& space,
                             unsigned threads) {
    const std::size_t tiles = pixelWords.size() / kPixels;
    const std::size_t words = space.WordCount();
    // Counted in one part of the tiles a thread, then summed: the counts are
    // whole numbers, so the sums are the same however the tiles are parted,
    // and the memory grows with the threads, not the picture.
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, tiles));
    std::vector<std::vector<std::uint32_t>> held(parts), rounded(parts);
    ForEachIndex(parts, threads, [&](std::size_t part) {
        std::vector<std::uint32_t>& tilesHolding = held[part];
        std::vector<std::uint32_t>& pixels = rounded[part];
        tilesHolding.assign(words, 0);
        pixels.assign(words, 0);
        constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
        std::vector<std::size_t> lastTile(words, kNever);
        const auto mark = [&](std::size_t word, std::size_t tile) {
            if (lastTile[word] != tile) lastTile[word] = tile, ++tilesHolding[word];
        };
        for (std::size_t t = part * tiles / parts; t < (part + 1) * tiles / parts; ++t) {
            for (std::size_t p = 0; p < kPixels; ++p) {
                const std::uint32_t word = pixelWords[t * kPixels + p];
                if (word == kIndexZero) continue;
                ++pixels[word];
                mark(word, t);
                for (int direction = 0; direction < 26; ++direction) {
                    const std::int32_t near =
                        space.Adjacent(static_cast<std::uint16_t>(word), direction);
                    if (near >= 0) mark(static_cast<std::size_t>(near), t);
                }
            }
        }
    });
    std::uint16_t best = 0;
    std::pair<std::uint32_t, std::uint32_t> bestScore{0, 0};
    for (std::size_t w = 0; w < words; ++w) {
        std::pair<std::uint32_t, std::uint32_t> score{0, 0};
        for (std::size_t part = 0; part < parts; ++part) {
            score.first += held[part][w], score.second += rounded[part][w];
        }
        if (score.second > 0 && score > bestScore) {
            bestScore = score, best = static_cast<std::uint16_t>(w);
        }
    }
    return best;
}

// The tiles the palettes are chosen for: their pixels' words, how many
// picture tiles each stands for, and what each picture tile shows.
struct WorkTiles {
    std::vector<std::uint32_t> words;  // 64 per tile
    std::vector<float> weights;
    // For dithering: the colour each pixel should have, 64 per tile; empty
    // when that is the picture's own pixel.
    std::vector<ColorPoint> targets;
    std::vector<QuantizedMapCell> map;

    std::size_t Count() const { return weights.size(); }
};

std::size_t Oriented(std::size_t pixel, unsigned orientation) {
    std::size_t x = pixel % kSide;
    std::size_t y = pixel / kSide;
    if (orientation & 1u) x = kSide - 1 - x;
    if (orientation & 2u) y = kSide - 1 - y;
    return y * kSide + x;
}

// `pixelWords` in tile order (TiledPictures) are the tiles' words as they stand.
WorkTiles EveryPictureTile(std::vector<std::uint32_t> pixelWords) {
    WorkTiles work;
    const std::size_t count = pixelWords.size() / kPixels;
    work.words = std::move(pixelWords);
    work.weights.assign(count, 1.0f);
    work.map.resize(count);
    for (std::size_t t = 0; t < count; ++t) work.map[t].tile = static_cast<std::uint32_t>(t);
    return work;
}

// How far tile `tile` lies from centroid `centre` seen in `orientation`:
// colour differences where both are opaque, a fixed price where only one is.
constexpr float kOpacityPrice = 0.5f;

// A colour as the score sees it: the widened 8-bit channels over 255. Tiles
// are merged in this space, because a stored tile that is the mean of its
// users there is the one that shows them with the least squared error.
struct ShownRgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

float SquaredDistance(const ShownRgb& p, const ShownRgb& q) {
    const float dr = p.r - q.r;
    const float dg = p.g - q.g;
    const float db = p.b - q.b;
    return dr * dr + dg * dg + db * db;
}

struct MergeTile {
    std::array<ShownRgb, kPixels> color;
    std::array<float, kPixels> opacity;
    // Mirroring keeps the mean colour, so between two opaque tiles 64 times
    // the squared distance of their means is a lower bound on MergeDistance
    // in every orientation, which spares most comparisons.
    ShownRgb mean;
    bool opaque = false;

    void Summarise() {
        double r = 0, g = 0, b = 0;
        opaque = true;
        for (std::size_t p = 0; p < kPixels; ++p) {
            r += color[p].r, g += color[p].g, b += color[p].b;
            opaque = opaque && opacity[p] == 1.0f;
        }
        mean = {static_cast<float>(r / kPixels), static_cast<float>(g / kPixels),
                static_cast<float>(b / kPixels)};
    }
};

ShownRgb ShownColor(const WordSpace& space, std::uint16_t word) {
    std::uint8_t rgb[3];
    space.Rgb(word, rgb);
    return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
}

// The 8-bit channels nearest a shown colour.
std::array<std::uint8_t, 3> Channels(const ShownRgb& c) {
    const auto level = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {level(c.r), level(c.g), level(c.b)};
}

float MergeLowerBound(const MergeTile& tile, const MergeTile& centre) {
    // A little under the bound, for the float rounding of the means.
    return tile.opaque && centre.opaque ? 63.9f * SquaredDistance(tile.mean, centre.mean) : 0.0f;
}

float MergeDistance(const MergeTile& tile, const MergeTile& centre, unsigned orientation,
                    float bound) {
    float sum = 0;
    for (std::size_t p = 0; p < kPixels; ++p) {
        const std::size_t q = Oriented(p, orientation);
        const float both = tile.opacity[p] * centre.opacity[q];
        sum += both * SquaredDistance(tile.color[p], centre.color[q]) +
               std::abs(tile.opacity[p] - centre.opacity[q]) * kOpacityPrice;
        if ((p & 15) == 15 && sum >= bound) return sum;
    }
    return sum;
}

struct Placement {
    std::uint32_t centre = 0;
    unsigned orientation = 0;
    float distance = kInfinity;
};

Placement NearestCentre(const MergeTile& tile, const std::vector<MergeTile>& centres) {
    Placement best;
    for (std::size_t c = 0; c < centres.size(); ++c) {
        if (MergeLowerBound(tile, centres[c]) >= best.distance) continue;
        for (unsigned o = 0; o < 4; ++o) {
            const float d = MergeDistance(tile, centres[c], o, best.distance);
            if (d < best.distance) best = {static_cast<std::uint32_t>(c), o, d};
        }
    }
    return best;
}

// Picture tiles alike but for a mirror, from their pixel words in tile
// order: each tile read in the mirror that orders its words first (its
// canonical form), and the first tile of those of the same form.
struct AlikeTiles {
    std::vector<std::uint32_t> canonical;
    std::vector<unsigned> orientation;
    std::vector<std::uint32_t> first;

    std::span<const std::uint32_t, kPixels> Canonical(std::size_t tile) const {
        return std::span<const std::uint32_t, kPixels>(&canonical[tile * kPixels], kPixels);
    }
};

AlikeTiles GroupAlikeTiles(const std::vector<std::uint32_t>& pixelWords, unsigned threads) {
    const std::size_t count = pixelWords.size() / kPixels;
    AlikeTiles alike;
    alike.canonical.resize(count * kPixels);
    alike.orientation.resize(count);
    ForEachIndex(count, threads, [&](std::size_t t) {
        std::array<std::uint32_t, kPixels> best{};
        for (unsigned o = 0; o < 4; ++o) {
            std::array<std::uint32_t, kPixels> seen;
            for (std::size_t p = 0; p < kPixels; ++p)
                seen[p] = pixelWords[t * kPixels + Oriented(p, o)];
            if (o == 0 || seen < best) best = seen, alike.orientation[t] = o;
        }
        std::copy(best.begin(), best.end(), &alike.canonical[t * kPixels]);
    });
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto ta = alike.Canonical(a);
        const auto tb = alike.Canonical(b);
        return std::lexicographical_compare(ta.begin(), ta.end(), tb.begin(), tb.end());
    });
    // The sort keeps equal tiles in tile order, so a run's first is its least.
    alike.first.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const bool same =
            i > 0 && std::ranges::equal(alike.Canonical(order[i]), alike.Canonical(order[i - 1]));
        alike.first[order[i]] = same ? alike.first[order[i - 1]] : order[i];
    }
    return alike;
}

// Down to `budget` tiles: identical tiles (mirrors included) first become one,
// then the rest are clustered by k-means in shown RGB (each member in the
// mirror that suits it), each cluster's tile being the mean of its members.
// The palettes are chosen afterwards for these merged tiles, so that their
// colours serve what the map will show.
// `pixelWords` are in tile order (TiledPictures).
WorkTiles MergeToBudget(const std::vector<std::uint32_t>& pixelWords, const WordSpace& space,
                        std::size_t budget, unsigned threads) {
    const std::size_t pictureTiles = pixelWords.size() / kPixels;
    const AlikeTiles alike = GroupAlikeTiles(pixelWords, threads);
    const auto tileAt = [&](std::size_t t) { return alike.Canonical(t); };
    const std::vector<unsigned>& canonicalOrientation = alike.orientation;
    // Distinct tiles numbered in order of first use.
    std::vector<std::size_t> distinctOf(pictureTiles);
    std::vector<std::size_t> firstUse;
    {
        std::vector<std::size_t> numberOf(pictureTiles, pictureTiles);
        for (std::size_t t = 0; t < pictureTiles; ++t) {
            std::size_t& number = numberOf[alike.first[t]];
            if (number == pictureTiles) number = firstUse.size(), firstUse.push_back(t);
            distinctOf[t] = number;
        }
    }
    const std::size_t distinct = firstUse.size();
    std::vector<float> distinctWeight(distinct, 0.0f);
    for (std::size_t t = 0; t < pictureTiles; ++t) distinctWeight[distinctOf[t]] += 1.0f;

    WorkTiles work;
    work.map.resize(pictureTiles);
    if (distinct <= budget) {
        work.words.resize(distinct * kPixels);
        for (std::size_t d = 0; d < distinct; ++d) {
            const auto tile = tileAt(firstUse[d]);
            std::copy(tile.begin(), tile.end(), &work.words[d * kPixels]);
        }
        work.weights = distinctWeight;
        // A shared tile's colours are its words.
        work.targets.resize(work.words.size());
        for (std::size_t p = 0; p < work.words.size(); ++p) {
            if (work.words[p] != kIndexZero) {
                work.targets[p] = space.Color(static_cast<std::uint16_t>(work.words[p]));
            }
        }
        for (std::size_t t = 0; t < pictureTiles; ++t) {
            // The stored tile is the first user's canonical form; each user is
            // that form seen in its own orientation.
            const unsigned o = canonicalOrientation[t];
            work.map[t] = {static_cast<std::uint32_t>(distinctOf[t]), (o & 1u) != 0, (o & 2u) != 0,
                           0};
        }
        return work;
    }

    std::vector<MergeTile> tiles(distinct);
    ForEachIndex(distinct, threads, [&](std::size_t d) {
        const auto words = tileAt(firstUse[d]);
        for (std::size_t p = 0; p < kPixels; ++p) {
            const bool opaque = words[p] != kIndexZero;
            tiles[d].opacity[p] = opaque ? 1.0f : 0.0f;
            if (opaque) tiles[d].color[p] = ShownColor(space, static_cast<std::uint16_t>(words[p]));
        }
        tiles[d].Summarise();
    });

    // Seeds far from each other (k-means++), from a fixed seed: of several
    // candidates drawn, the one that leaves the tiles nearest their centres.
    std::vector<MergeTile> centres;
    centres.reserve(budget);
    std::vector<float> nearest(distinct, kInfinity);
    Random random(0x4b657374'72696e31ull);
    // Nearest distances once `candidate` is a centre too.
    const auto withCentre = [&](const MergeTile& candidate, std::vector<float>& out) {
        out = nearest;
        ForEachIndex(distinct, threads, [&](std::size_t d) {
            if (MergeLowerBound(tiles[d], candidate) >= out[d]) return;
            for (unsigned o = 0; o < 4; ++o) {
                out[d] = std::min(out[d], MergeDistance(tiles[d], candidate, o, out[d]));
            }
        });
        double total = 0;
        for (std::size_t d = 0; d < distinct; ++d) total += double{out[d]} * distinctWeight[d];
        return total;
    };
    std::size_t pick = static_cast<std::size_t>(
        std::max_element(distinctWeight.begin(), distinctWeight.end()) - distinctWeight.begin());
    std::vector<float> tried;
    double total = withCentre(tiles[pick], nearest);
    centres.push_back(tiles[pick]);
    while (centres.size() < budget && total > 0) {
        std::vector<float> bestNearest;
        double bestTotal = std::numeric_limits<double>::infinity();
        std::size_t bestPick = 0;
        for (int candidate = 0; candidate < kSeedCandidates; ++candidate) {
            double target = random.Unit() * total;
            pick = distinct - 1;
            for (std::size_t d = 0; d < distinct; ++d) {
                target -= double{nearest[d]} * distinctWeight[d];
                if (target < 0) {
                    pick = d;
                    break;
                }
            }
            const double after = withCentre(tiles[pick], tried);
            if (after < bestTotal) bestTotal = after, bestPick = pick, bestNearest.swap(tried);
        }
        centres.push_back(tiles[bestPick]);
        nearest.swap(bestNearest);
        total = bestTotal;
    }

    // Lloyd's rounds until no tile moves. A centre left without members
    // restarts at the tile its centre shows worst, which is then taken.
    std::vector<Placement> placement(distinct);
    for (int iteration = 0; iteration < kMergeIterations; ++iteration) {
        std::atomic<bool> moved{iteration == 0};
        ForEachIndex(distinct, threads, [&](std::size_t d) {
            const Placement next = NearestCentre(tiles[d], centres);
            if (next.centre != placement[d].centre ||
                next.orientation != placement[d].orientation) {
                moved = true;
            }
            placement[d] = next;
        });
        if (!moved || iteration + 1 == kMergeIterations) break;
        std::vector<std::array<double, kPixels * 4>> sums(centres.size());
        for (auto& sum : sums) sum.fill(0.0);
        std::vector<double> members(centres.size(), 0.0);
        for (std::size_t d = 0; d < distinct; ++d) {
            auto& sum = sums[placement[d].centre];
            const double w = distinctWeight[d];
            members[placement[d].centre] += w;
            for (std::size_t p = 0; p < kPixels; ++p) {
                // The member seen as the centre sees it.
                const std::size_t q = Oriented(p, placement[d].orientation);
                const double opaque = w * tiles[d].opacity[q];
                sum[p * 4] += opaque * tiles[d].color[q].r;
                sum[p * 4 + 1] += opaque * tiles[d].color[q].g;
                sum[p * 4 + 2] += opaque * tiles[d].color[q].b;
                sum[p * 4 + 3] += opaque;
            }
        }
        std::vector<double> cost(distinct);
        for (std::size_t d = 0; d < distinct; ++d) {
            cost[d] = double{placement[d].distance} * distinctWeight[d];
        }
        for (std::size_t c = 0; c < centres.size(); ++c) {
            if (members[c] == 0) {
                const auto worst = static_cast<std::size_t>(
                    std::max_element(cost.begin(), cost.end()) - cost.begin());
                if (cost[worst] <= 0) continue;
                centres[c] = tiles[worst];
                cost[worst] = 0;
                continue;
            }
            for (std::size_t p = 0; p < kPixels; ++p) {
                const double opaque = sums[c][p * 4 + 3];
                centres[c].opacity[p] = static_cast<float>(opaque / members[c]);
                if (opaque > 0) {
                    centres[c].color[p] = {static_cast<float>(sums[c][p * 4] / opaque),
                                           static_cast<float>(sums[c][p * 4 + 1] / opaque),
                                           static_cast<float>(sums[c][p * 4 + 2] / opaque)};
                }
            }
            centres[c].Summarise();
        }
    }

    // Centres that kept members, in order of first use.
    std::vector<std::uint32_t> storedOf(centres.size(), std::numeric_limits<std::uint32_t>::max());
    std::vector<std::uint32_t> storedCentres;
    for (std::size_t t = 0; t < pictureTiles; ++t) {
        const std::uint32_t c = placement[distinctOf[t]].centre;
        if (storedOf[c] == std::numeric_limits<std::uint32_t>::max()) {
            storedOf[c] = static_cast<std::uint32_t>(storedCentres.size());
            storedCentres.push_back(c);
        }
        const unsigned o = canonicalOrientation[t] ^ placement[distinctOf[t]].orientation;
        work.map[t] = {storedOf[c], (o & 1u) != 0, (o & 2u) != 0, 0};
    }
    const std::size_t stored = storedCentres.size();
    work.words.resize(stored * kPixels);
    work.targets.resize(stored * kPixels);
    work.weights.assign(stored, 0.0f);
    for (std::size_t d = 0; d < distinct; ++d) {
        work.weights[storedOf[placement[d].centre]] += distinctWeight[d];
    }
    for (std::size_t s = 0; s < stored; ++s) {
        const MergeTile& centre = centres[storedCentres[s]];
        for (std::size_t p = 0; p < kPixels; ++p) {
            const bool opaque = centre.opacity[p] >= 0.5f;
            const ShownRgb& c = centre.color[p];
            const auto [r, g, b] = Channels(c);
            work.words[s * kPixels + p] = opaque ? space.Nearest(r, g, b) : kIndexZero;
            work.targets[s * kPixels + p] = ColorFromRgb(r, g, b);
        }
    }
    return work;
}

// The pixels of one tile that round to one word: the word, how many there
// are (times the tile's weight), and their mean colour.
struct WeightedColor {
    std::uint16_t word = 0;
    float weight = 0;
    ColorPoint lab;
};

// Each work tile's distinct words with their weights and colours.
struct TileColors {
    std::vector<std::size_t> start;
    std::vector<WeightedColor> colors;

    std::span<const WeightedColor> Of(std::size_t tile) const {
        return {colors.data() + start[tile], start[tile + 1] - start[tile]};
    }
};

// `colorOf(tile, pixel)` is the colour the pixel should show.
template <typename ColorOf>
TileColors CollectTileColors(const WorkTiles& work, const ColorOf& colorOf) {
    TileColors result;
    result.start.reserve(work.Count() + 1);
    result.start.push_back(0);
    for (std::size_t t = 0; t < work.Count(); ++t) {
        std::array<std::pair<std::uint32_t, std::uint8_t>, kPixels> words;
        for (std::size_t p = 0; p < kPixels; ++p) {
            words[p] = {work.words[t * kPixels + p], static_cast<std::uint8_t>(p)};
        }
        std::sort(words.begin(), words.end());
        for (std::size_t p = 0; p < kPixels;) {
            std::size_t q = p;
            ColorSum sum;
            for (; q < kPixels && words[q].first == words[p].first; ++q) {
                sum.Add(colorOf(t, words[q].second), 1.0);
            }
            if (words[p].first != kIndexZero) {
                result.colors.push_back({static_cast<std::uint16_t>(words[p].first),
                                         static_cast<float>(q - p) * work.weights[t], sum.Mean()});
            }
            p = q;
        }
        result.start.push_back(result.colors.size());
    }
    return result;
}

float NearestDistance(const ColorPoint& color, std::span<const ColorPoint> entries) {
    float best = kInfinity;
    for (const ColorPoint& entry : entries) best = std::min(best, SquaredDistance(color, entry));
    return best;
}

// A palette's entries laid out coordinate by coordinate, eight entries at a
// time, so that the distances to eight entries are worked out together (the
// inner loops of choosing palettes). Each distance is summed in the order
// SquaredDistance sums it, so the results are the same.
class PaletteEntries {
  public:
    PaletteEntries() = default;
    explicit PaletteEntries(std::span<const ColorPoint> entries) : count_(entries.size()) {
        // Unused places hold a point far from every colour.
        values_.assign((count_ + kLanes - 1) / kLanes * kBlock, 1e6f);
        for (std::size_t e = 0; e < count_; ++e) {
            float* at = &values_[e / kLanes * kBlock + e % kLanes];
            const ColorPoint& c = entries[e];
            at[0] = c.l, at[kLanes] = c.a, at[2 * kLanes] = c.b;
            at[3 * kLanes] = c.red, at[4 * kLanes] = c.green, at[5 * kLanes] = c.blue;
        }
    }

    bool empty() const { return count_ == 0; }

    // The squared distance from `color` to the nearest entry.
    float Nearest(const ColorPoint& color) const {
        float best = kInfinity;
        for (std::size_t block = 0; block < values_.size(); block += kBlock) {
            float d[kLanes];
            Distances(color, block, d);
            for (std::size_t j = 0; j < kLanes; ++j) best = std::min(best, d[j]);
        }
        return best;
    }

    // The same, and the first of the nearest entries.
    std::pair<float, std::uint32_t> NearestIndexed(const ColorPoint& color) const {
        float best = kInfinity;
        std::uint32_t who = 0;
        for (std::size_t block = 0; block < values_.size(); block += kBlock) {
            float d[kLanes];
            Distances(color, block, d);
            for (std::size_t j = 0; j < kLanes; ++j) {
                if (d[j] < best) best = d[j], who = static_cast<std::uint32_t>(block / 6 + j);
            }
        }
        return {best, who};
    }

  private:
    void Distances(const ColorPoint& color, std::size_t block, float* d) const {
        const float coordinates[6] = {color.l,   color.a,     color.b,
                                      color.red, color.green, color.blue};
        const float* v = &values_[block];
        for (std::size_t j = 0; j < kLanes; ++j) {
            const float x = coordinates[0] - v[j];
            d[j] = x * x;
        }
        for (std::size_t k = 1; k < 6; ++k) {
            for (std::size_t j = 0; j < kLanes; ++j) {
                const float x = coordinates[k] - v[k * kLanes + j];
                d[j] += x * x;
            }
        }
    }

    static constexpr std::size_t kLanes = 8;
    static constexpr std::size_t kBlock = 6 * kLanes;
    std::size_t count_ = 0;
    std::vector<float> values_;
};

// How badly `entries` rebuild a tile, given up once past `bound`.
float TileError(std::span<const WeightedColor> colors, const PaletteEntries& entries, float bound) {
    float sum = 0;
    for (const WeightedColor& c : colors) {
        sum += c.weight * entries.Nearest(c.lab);
        if (sum > bound) break;
    }
    return sum;
}

struct Point {
    ColorPoint lab;
    std::uint16_t word;
    float weight;
};

// The chosen words of one palette, and the unrounded centres they came from
// (where the next round starts).
struct Palette {
    std::vector<std::uint16_t> words;
    std::vector<ColorPoint> centres;
};

// Weighted k-means over `points` with `slots` free entries beside the fixed
// ones, rounded to words: each entry takes the word nearest its points' mean,
// repeats are dropped and every freed slot goes to the colour rebuilt worst.
Palette BuildPalette(const std::vector<Point>& points, std::size_t slots,
                     std::span<const ColorPoint> fixed, const std::vector<ColorPoint>& warm,
                     const WordSpace& space, std::uint64_t seed, unsigned threads) {
    Palette palette;
    if (points.size() <= slots) {
        for (const Point& p : points)
            palette.words.push_back(p.word), palette.centres.push_back(p.lab);
        return palette;
    }
    const std::size_t n = points.size();
    std::vector<ColorPoint> centres;
    std::vector<float> nearest(n);
    for (std::size_t i = 0; i < n; ++i) nearest[i] = NearestDistance(points[i].lab, fixed);
    if (warm.size() == slots) {
        centres = warm;
    } else {
        Random random(seed);
        std::size_t heaviest = 0;
        for (std::size_t i = 1; i < n; ++i) {
            if (points[i].weight > points[heaviest].weight) heaviest = i;
        }
        std::size_t pick = heaviest;
        while (centres.size() < slots) {
            centres.push_back(points[pick].lab);
            double total = 0;
            for (std::size_t i = 0; i < n; ++i) {
                nearest[i] = std::min(nearest[i], SquaredDistance(points[i].lab, centres.back()));
                total += double{nearest[i]} * points[i].weight;
            }
            if (total <= 0) break;
            double target = random.Unit() * total;
            pick = n - 1;
            for (std::size_t i = 0; i < n; ++i) {
                target -= double{nearest[i]} * points[i].weight;
                if (target < 0) {
                    pick = i;
                    break;
                }
            }
        }
    }
    const std::size_t k = centres.size();
    // Entry of each point: fixed ones first, then the centres.
    std::vector<std::uint32_t> owner(n);
    std::vector<float> distance(n);
    const auto assign = [&](std::span<const ColorPoint> free) {
        std::vector<ColorPoint> all(fixed.begin(), fixed.end());
        all.insert(all.end(), free.begin(), free.end());
        const PaletteEntries entries(all);
        constexpr std::size_t kChunk = 2048;
        ForEachIndex((n + kChunk - 1) / kChunk, threads, [&](std::size_t chunk) {
            const std::size_t end = std::min(n, (chunk + 1) * kChunk);
            for (std::size_t i = chunk * kChunk; i < end; ++i) {
                const auto [best, who] = entries.NearestIndexed(points[i].lab);
                owner[i] = who;
                distance[i] = best * points[i].weight;
            }
        });
    };
    // Lloyd's rounds from `centres`; returns the weighted error.
    const auto lloyd = [&](std::vector<ColorPoint>& at, int iterations) {
        for (int iteration = 0; iteration < iterations; ++iteration) {
            assign(at);
            std::vector<ColorSum> sums(k);
            for (std::size_t i = 0; i < n; ++i) {
                if (owner[i] < fixed.size()) continue;
                sums[owner[i] - fixed.size()].Add(points[i].lab, points[i].weight);
            }
            bool moved = false;
            for (std::size_t c = 0; c < k; ++c) {
                ColorPoint next = at[c];
                if (sums[c].weight > 0) {
                    next = sums[c].Mean();
                } else {
                    // An entry nobody uses restarts at the worst rebuilt colour.
                    const std::size_t worst = static_cast<std::size_t>(
                        std::max_element(distance.begin(), distance.end()) - distance.begin());
                    next = points[worst].lab;
                    distance[worst] = 0;
                }
                moved = moved || SquaredDistance(next, at[c]) > 1e-10f;
                at[c] = next;
            }
            if (!moved) break;
        }
        assign(at);
        return std::accumulate(distance.begin(), distance.end(), 0.0);
    };
    double spent = lloyd(centres, kPaletteIterations);
    // Swaps: the entry whose points lose least by going to their next
    // nearest entries moves to the colour rebuilt worst, kept if better.
    for (int swap = 0; swap < kPaletteSwaps && k > 1; ++swap) {
        std::vector<double> loss(k, 0.0);
        std::size_t worst = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (distance[i] > distance[worst]) worst = i;
            if (owner[i] < fixed.size()) continue;
            float second = kInfinity;
            for (std::size_t f = 0; f < fixed.size(); ++f) {
                second = std::min(second, SquaredDistance(points[i].lab, fixed[f]));
            }
            for (std::size_t c = 0; c < k; ++c) {
                if (c + fixed.size() != owner[i]) {
                    second = std::min(second, SquaredDistance(points[i].lab, centres[c]));
                }
            }
            loss[owner[i] - fixed.size()] += double{second} * points[i].weight - distance[i];
        }
        const auto cheapest =
            static_cast<std::size_t>(std::min_element(loss.begin(), loss.end()) - loss.begin());
        std::vector<ColorPoint> tried = centres;
        tried[cheapest] = points[worst].lab;
        const double after = lloyd(tried, kPaletteIterations / 4);
        if (after < spent) {
            spent = after, centres = std::move(tried);
        } else {
            assign(centres);
        }
    }
    palette.centres = centres;

    // Each centre rounds to the word nearest it, which for squared distances
    // is the word its points like best.
    std::vector<std::uint16_t> words;
    for (const ColorPoint& centre : centres) words.push_back(space.NearestTo(centre));
    // Repeats (and words the fixed entries already show) make room.
    std::vector<std::uint16_t> kept;
    for (const std::uint16_t word : words) {
        const bool repeat = std::find(kept.begin(), kept.end(), word) != kept.end() ||
                            NearestDistance(space.Color(word), fixed) == 0.0f;
        if (!repeat) kept.push_back(word);
    }
    std::vector<ColorPoint> entries(fixed.begin(), fixed.end());
    for (const std::uint16_t word : kept) entries.push_back(space.Color(word));
    while (kept.size() < slots) {
        std::size_t worst = 0;
        float worstError = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const float e = points[i].weight * NearestDistance(points[i].lab, entries);
            if (e > worstError) worstError = e, worst = i;
        }
        if (worstError <= 0) break;
        kept.push_back(points[worst].word);
        entries.push_back(points[worst].lab);
    }
    // Rounding moved the entries: the points choose again among the words,
    // and each word settles where its new points want it.
    for (int pass = 0; pass < kWordPasses; ++pass) {
        std::vector<ColorPoint> labs;
        for (const std::uint16_t word : kept) labs.push_back(space.Color(word));
        assign(labs);
        std::vector<ColorSum> own(kept.size());
        for (std::size_t i = 0; i < n; ++i) {
            if (owner[i] >= fixed.size())
                own[owner[i] - fixed.size()].Add(points[i].lab, points[i].weight);
        }
        bool changed = false;
        for (std::size_t j = 0; j < kept.size(); ++j) {
            if (own[j].weight <= 0) continue;
            const std::uint16_t word = space.NearestTo(own[j].Mean());
            const bool taken = std::find(kept.begin(), kept.end(), word) != kept.end() ||
                               NearestDistance(space.Color(word), fixed) == 0.0f;
            if (!taken) kept[j] = word, changed = true;
        }
        if (!changed) break;
    }
    palette.words = std::move(kept);
    return palette;
}

// The points of some tiles' colours: each word once, with its colours' mean.
// Words that the fixed entries show are left out.
std::vector<Point> PointsOf(std::vector<WeightedColor> all, const WordSpace& space,
                            std::span<const ColorPoint> fixed) {
    // Stable, so that the means are summed in the same order everywhere.
    std::stable_sort(all.begin(), all.end(), [](const WeightedColor& a, const WeightedColor& b) {
        return a.word < b.word;
    });
    std::vector<Point> points;
    for (std::size_t i = 0; i < all.size();) {
        ColorSum sum;
        std::size_t j = i;
        for (; j < all.size() && all[j].word == all[i].word; ++j)
            sum.Add(all[j].lab, all[j].weight);
        if (NearestDistance(space.Color(all[i].word), fixed) > 0.0f) {
            points.push_back({sum.Mean(), all[i].word, static_cast<float>(sum.weight)});
        }
        i = j;
    }
    return points;
}

// The points of the tiles of one group.
std::vector<Point> GroupPoints(const TileColors& colors, const std::vector<std::uint8_t>& bank,
                               std::size_t group, const WordSpace& space,
                               std::span<const ColorPoint> fixed) {
    std::vector<WeightedColor> all;
    for (std::size_t t = 0; t + 1 < colors.start.size(); ++t) {
        if (bank[t] != group) continue;
        const auto own = colors.Of(t);
        all.insert(all.end(), own.begin(), own.end());
    }
    return PointsOf(std::move(all), space, fixed);
}

PaletteEntries EntriesOf(std::span<const ColorPoint> fixed, const std::vector<std::uint16_t>& words,
                         const WordSpace& space) {
    std::vector<ColorPoint> entries(fixed.begin(), fixed.end());
    for (const std::uint16_t word : words) entries.push_back(space.Color(word));
    return PaletteEntries(entries);
}

// Each tile to the palette that rebuilds it best (the first of equals).
// Returns whether any tile moved.
// Given `only`, just the tiles of those two groups choose, between them.
bool Reassign(const TileColors& colors, const std::vector<PaletteEntries>& entries,
              std::vector<std::uint8_t>& bank, std::vector<float>& error, unsigned threads,
              std::optional<std::pair<std::size_t, std::size_t>> only = std::nullopt) {
    std::atomic<bool> moved{false};
    ForEachIndex(bank.size(), threads, [&](std::size_t t) {
        if (only && bank[t] != only->first && bank[t] != only->second) return;
        const auto own = colors.Of(t);
        std::uint8_t best = bank[t];
        float bestError = own.empty() ? 0.0f : TileError(own, entries[best], kInfinity);
        for (std::size_t p = 0; p < entries.size(); ++p) {
            if (p == best || entries[p].empty()) continue;
            const float e = TileError(own, entries[p], bestError);
            if (e < bestError || (e == bestError && p < best)) {
                best = static_cast<std::uint8_t>(p), bestError = e;
            }
        }
        if (best != bank[t]) bank[t] = best, moved = true;
        error[t] = bestError;
    });
    return moved;
}

struct Choice {
    std::vector<std::vector<std::uint16_t>> words;  // each palette's entries from index 1
    std::vector<std::uint8_t> bank;                 // per work tile
};

// The weighted mean colour of each tile.
std::vector<ColorPoint> TileMeans(const TileColors& colors, std::vector<double>& weight) {
    const std::size_t tiles = colors.start.size() - 1;
    std::vector<ColorPoint> mean(tiles);
    weight.assign(tiles, 0.0);
    for (std::size_t t = 0; t < tiles; ++t) {
        ColorSum sum;
        for (const WeightedColor& c : colors.Of(t)) sum.Add(c.lab, c.weight);
        weight[t] = sum.weight;
        if (weight[t] > 0) mean[t] = sum.Mean();
    }
    return mean;
}

// Splits group `from`: its tiles whose mean colour lies beyond the weighted
// mean along the main axis of their spread move to group `to`. Returns whether
// any moved.
bool SplitGroup(const std::vector<ColorPoint>& mean, const std::vector<double>& weight,
                std::vector<std::uint8_t>& bank, std::size_t from, std::size_t to) {
    double total = 0;
    std::array<double, 3> centre{};
    for (std::size_t t = 0; t < bank.size(); ++t) {
        if (bank[t] != from || weight[t] <= 0) continue;
        total += weight[t];
        centre[0] += weight[t] * mean[t].l, centre[1] += weight[t] * mean[t].a;
        centre[2] += weight[t] * mean[t].b;
    }
    if (total <= 0) return false;
    for (double& c : centre) c /= total;
    std::array<std::array<double, 3>, 3> spread{};
    for (std::size_t t = 0; t < bank.size(); ++t) {
        if (bank[t] != from || weight[t] <= 0) continue;
        const double d[3] = {mean[t].l - centre[0], mean[t].a - centre[1], mean[t].b - centre[2]};
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) spread[i][j] += weight[t] * d[i] * d[j];
        }
    }
    // The main axis by power iteration, from lightness.
    std::array<double, 3> axis = {1, 0.5, 0.25};
    for (int iteration = 0; iteration < 24; ++iteration) {
        std::array<double, 3> next{};
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) next[i] += spread[i][j] * axis[j];
        }
        const double length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
        if (length <= 0) return false;
        for (std::size_t i = 0; i < 3; ++i) axis[i] = next[i] / length;
    }
    bool moved = false;
    for (std::size_t t = 0; t < bank.size(); ++t) {
        if (bank[t] != from || weight[t] <= 0) continue;
        const double along = (mean[t].l - centre[0]) * axis[0] + (mean[t].a - centre[1]) * axis[1] +
                             (mean[t].b - centre[2]) * axis[2];
        if (along > 0) bank[t] = static_cast<std::uint8_t>(to), moved = true;
    }
    return moved;
}

// Moves of single entries to neighbouring words (any of the 26 one level
// away), each kept while it lowers the error of `points`, the points choosing
// their entries afresh: Lloyd's rounds stop where no mean moves, yet moving
// one word can still win by taking points from its neighbours.
void PolishWords(const std::vector<Point>& points, std::vector<std::uint16_t>& words,
                 std::span<const ColorPoint> fixed, const WordSpace& space) {
    const std::size_t n = points.size();
    if (n == 0 || words.empty()) return;
    // Each point's nearest and second nearest entries, fixed ones as kNone.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<float> first(n), second(n);
    std::vector<std::uint32_t> owner(n), runnerUp(n);
    const auto rank = [&](std::size_t i) {
        float d1 = kInfinity, d2 = kInfinity;
        std::uint32_t who = kNone, next = kNone;
        const auto consider = [&](float d, std::uint32_t entry) {
            if (d < d1) {
                d2 = d1, next = who, d1 = d, who = entry;
            } else if (d < d2) {
                d2 = d, next = entry;
            }
        };
        for (const ColorPoint& f : fixed) consider(SquaredDistance(points[i].lab, f), kNone);
        for (std::size_t j = 0; j < words.size(); ++j) {
            consider(SquaredDistance(points[i].lab, space.Color(words[j])),
                     static_cast<std::uint32_t>(j));
        }
        first[i] = d1, second[i] = d2, owner[i] = who, runnerUp[i] = next;
    };
    for (std::size_t i = 0; i < n; ++i) rank(i);
    for (int pass = 0; pass < kPolishPasses; ++pass) {
        bool improved = false;
        for (std::size_t j = 0; j < words.size(); ++j) {
            double bestGain = 0;
            std::int32_t bestWord = -1;
            for (int direction = 0; direction < 26; ++direction) {
                const std::int32_t next = space.Adjacent(words[j], direction);
                if (next < 0) continue;
                const auto word = static_cast<std::uint16_t>(next);
                if (std::find(words.begin(), words.end(), word) != words.end() ||
                    NearestDistance(space.Color(word), fixed) == 0.0f) {
                    continue;
                }
                const ColorPoint& at = space.Color(word);
                double gain = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    const float without = owner[i] == j ? second[i] : first[i];
                    const float with = std::min(without, SquaredDistance(points[i].lab, at));
                    gain += double{points[i].weight} * (first[i] - with);
                }
                if (gain > bestGain) bestGain = gain, bestWord = next;
            }
            if (bestWord < 0) continue;
            words[j] = static_cast<std::uint16_t>(bestWord);
            improved = true;
            // Only the points that had the moved word among their two nearest
            // need all their distances again.
            const ColorPoint& at = space.Color(words[j]);
            for (std::size_t i = 0; i < n; ++i) {
                if (owner[i] == j || runnerUp[i] == j) {
                    rank(i);
                    continue;
                }
                const float d = SquaredDistance(points[i].lab, at);
                const auto entry = static_cast<std::uint32_t>(j);
                if (d < first[i]) {
                    second[i] = first[i], runnerUp[i] = owner[i], first[i] = d, owner[i] = entry;
                } else if (d < second[i]) {
                    second[i] = d, runnerUp[i] = entry;
                }
            }
        }
        if (!improved) break;
    }
}

double PointsError(const std::vector<Point>& points, const PaletteEntries& entries) {
    double sum = 0;
    for (const Point& p : points) sum += double{p.weight} * entries.Nearest(p.lab);
    return sum;
}

// `words` become the best for `points` of themselves and kPaletteRestarts
// palettes built from fresh seeds: the rounds before warm each palette from
// the last one's centres, so they keep to one local optimum of its entries,
// where seeds drawn anew find others, some of them better. Only for
// sub-palettes (at most 15 entries beside index 0): one palette of 255
// entries gained nothing from them on the benchmark, and took five times as
// long.
void RestartPalette(const std::vector<Point>& points, std::size_t slots,
                    std::span<const ColorPoint> fixed, const WordSpace& space, std::uint64_t seed,
                    std::vector<std::uint16_t>& words) {
    if (slots >= 16 || points.size() <= slots || words.empty()) return;
    double lowest = PointsError(points, EntriesOf(fixed, words, space));
    for (int restart = 0; restart < kPaletteRestarts; ++restart) {
        Palette tried = BuildPalette(points, slots, fixed, {}, space,
                                     seed + static_cast<std::uint64_t>(restart), 1);
        const double e = PointsError(points, EntriesOf(fixed, tried.words, space));
        if (e < lowest) lowest = e, words = std::move(tried.words);
    }
}

// No palette may hold a word twice, yet BuildPalette fills a freed slot with
// the colour rebuilt worst, which may be one whose word it already holds (a
// colour of many pixels that round to that word). Each repeat gives its place
// to the point rebuilt worst among those of words the palette does not hold,
// or is dropped. On the benchmark's pictures a few palettes held a word
// twice, some of them several; the means moved by no more than 0.01 dB.
void DropRepeats(const std::vector<Point>& points, std::span<const ColorPoint> fixed,
                 const WordSpace& space, std::vector<std::uint16_t>& words) {
    std::vector<std::uint16_t> kept;
    std::size_t repeats = 0;
    for (const std::uint16_t word : words) {
        if (std::find(kept.begin(), kept.end(), word) == kept.end()) {
            kept.push_back(word);
        } else {
            ++repeats;
        }
    }
    if (repeats == 0) return;
    for (; repeats > 0; --repeats) {
        std::vector<ColorPoint> entries(fixed.begin(), fixed.end());
        for (const std::uint16_t word : kept) entries.push_back(space.Color(word));
        std::size_t worst = 0;
        float worstError = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (std::find(kept.begin(), kept.end(), points[i].word) != kept.end()) continue;
            const float e = points[i].weight * NearestDistance(points[i].lab, entries);
            if (e > worstError) worstError = e, worst = i;
        }
        if (worstError <= 0) break;
        kept.push_back(points[worst].word);
    }
    words = std::move(kept);
}

// The first grouping, k-means++ over tiles: each seed is the palette of one
// tile's own colours, drawn with odds in proportion to how badly the seeds so
// far rebuild that tile (the first in proportion to the tile's weight). Of
// kGroupSeedCandidates draws, the one that lowers the total most is kept.
// Each tile goes to the first of the seeds that rebuild it best.
std::vector<std::uint8_t> SeedGroups(const TileColors& colors, const std::vector<double>& weight,
                                     const WordSpace& space, std::size_t groups, std::size_t slots,
                                     std::span<const ColorPoint> fixed, unsigned threads) {
    const std::size_t tiles = weight.size();
    std::vector<std::uint8_t> bank(tiles, 0);
    // How badly the seeds so far rebuild each tile; before the first, the
    // tile's weight stands in as the odds.
    std::vector<float> nearest(tiles);
    for (std::size_t t = 0; t < tiles; ++t) nearest[t] = static_cast<float>(weight[t]);
    double total = std::accumulate(weight.begin(), weight.end(), 0.0);
    Random random(0x4b657374'5eed0000ull);
    for (std::size_t g = 0; g < groups && total > 0; ++g) {
        std::vector<float> best;
        double bestTotal = std::numeric_limits<double>::infinity();
        for (int candidate = 0; candidate < kGroupSeedCandidates; ++candidate) {
            double target = random.Unit() * total;
            std::size_t pick = tiles - 1;
            for (std::size_t t = 0; t < tiles; ++t) {
                target -= nearest[t];
                if (target < 0) {
                    pick = t;
                    break;
                }
            }
            const auto own = colors.Of(pick);
            const std::vector<Point> points =
                PointsOf(std::vector<WeightedColor>(own.begin(), own.end()), space, fixed);
            const Palette seed = points.empty()
                                     ? Palette{}
                                     : BuildPalette(points, slots, fixed, {}, space, pick, threads);
            const PaletteEntries entries = EntriesOf(fixed, seed.words, space);
            std::vector<float> after(tiles);
            ForEachIndex(tiles, threads, [&](std::size_t t) {
                const float bound = g == 0 ? kInfinity : nearest[t];
                after[t] = std::min(bound, TileError(colors.Of(t), entries, bound));
            });
            const double sum = std::accumulate(after.begin(), after.end(), 0.0);
            if (sum < bestTotal) bestTotal = sum, best = std::move(after);
        }
        for (std::size_t t = 0; t < tiles && g > 0; ++t) {
            if (best[t] < nearest[t]) bank[t] = static_cast<std::uint8_t>(g);
        }
        nearest = std::move(best);
        total = bestTotal;
    }
    return bank;
}

// The groups start from seeds (see SeedGroups) and settle: each group's
// palette is built for its tiles and every tile moves to the palette that
// rebuilds it best, round after round.
Choice ChoosePalettes(const TileColors& colors, const WordSpace& space, std::size_t wanted,
                      std::size_t slots, std::span<const ColorPoint> fixed, unsigned threads) {
    const std::size_t groups = wanted > 1 ? std::min<std::size_t>(wanted * kGrowth, 256) : 1;
    const std::size_t tiles = colors.start.size() - 1;
    Choice choice;
    choice.bank.assign(tiles, 0);
    std::vector<Palette> palettes(groups);
    std::vector<PaletteEntries> entries(groups);
    std::vector<bool> retired(groups, false);
    std::vector<float> error(tiles, 0.0f);
    std::vector<double> weight;
    const std::vector<ColorPoint> mean = TileMeans(colors, weight);

    const auto showEntries = [&](std::size_t g) {
        entries[g] = retired[g] || (palettes[g].words.empty() && fixed.empty())
                         ? PaletteEntries{}
                         : EntriesOf(fixed, palettes[g].words, space);
    };
    const auto build = [&](const std::vector<std::size_t>& which) {
        const unsigned inner = which.size() == 1 ? threads : 1;
        ForEachIndex(which.size(), which.size() == 1 ? 1 : threads, [&](std::size_t i) {
            const std::size_t g = which[i];
            const std::vector<Point> points = GroupPoints(colors, choice.bank, g, space, fixed);
            palettes[g] = points.empty() ? Palette{}
                                         : BuildPalette(points, slots, fixed, palettes[g].centres,
                                                        space, 0x4b657374'00000000ull + g, inner);
        });
        for (const std::size_t g : which) showEntries(g);
    };
    std::vector<std::size_t> everyGroup(groups);
    std::iota(everyGroup.begin(), everyGroup.end(), 0);

    // Group `from` splits in two, the second half becoming group `to`, and
    // the tiles of the two settle between them.
    const auto split = [&](std::size_t from, std::size_t to) {
        if (!SplitGroup(mean, weight, choice.bank, from, to)) return false;
        palettes[from].centres.clear();
        palettes[to].centres.clear();
        for (int round = 0; round < kSplitRounds; ++round) {
            build({from, to});
            // Only the two halves' tiles choose, between the two.
            std::vector<PaletteEntries> pair(groups);
            pair[from] = entries[from];
            pair[to] = entries[to];
            if (!Reassign(colors, pair, choice.bank, error, threads, std::pair{from, to})) {
                break;
            }
        }
        return true;
    };
    const auto worstGroup = [&](std::size_t count) {
        std::vector<double> groupError(count, 0.0);
        for (std::size_t t = 0; t < tiles; ++t) {
            if (choice.bank[t] < count) groupError[choice.bank[t]] += error[t];
        }
        const auto worst = static_cast<std::size_t>(
            std::max_element(groupError.begin(), groupError.end()) - groupError.begin());
        return std::pair{worst, groupError[worst]};
    };
    // The tiles of the group that loses least by their moving to their next
    // best palettes (or, given `skip`, of the skip-th cheapest) move there.
    // Returns the emptied group, if there was one to empty.
    const auto empty = [&](std::size_t skip) -> std::optional<std::size_t> {
        std::vector<std::uint8_t> second(tiles, 0);
        std::vector<float> secondError(tiles, 0.0f);
        ForEachIndex(tiles, threads, [&](std::size_t t) {
            const auto own = colors.Of(t);
            const std::uint8_t mine = choice.bank[t];
            error[t] = TileError(own, entries[mine], kInfinity);
            float bestOther = kInfinity;
            for (std::size_t p = 0; p < groups; ++p) {
                if (p == mine || entries[p].empty()) continue;
                const float e = TileError(own, entries[p], bestOther);
                if (e < bestOther) bestOther = e, second[t] = static_cast<std::uint8_t>(p);
            }
            secondError[t] = bestOther;
        });
        std::vector<double> loss(groups, 0.0);
        for (std::size_t t = 0; t < tiles; ++t) loss[choice.bank[t]] += secondError[t] - error[t];
        std::vector<std::size_t> order;
        for (std::size_t g = 0; g < groups; ++g) {
            if (!retired[g]) order.push_back(g);
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return loss[a] < loss[b]; });
        if (skip >= order.size() || !(loss[order[skip]] < kInfinity)) return std::nullopt;
        const std::size_t gone = order[skip];
        for (std::size_t t = 0; t < tiles; ++t) {
            if (choice.bank[t] == gone) choice.bank[t] = second[t], error[t] = secondError[t];
        }
        palettes[gone] = Palette{};
        showEntries(gone);
        return gone;
    };

    choice.bank = SeedGroups(colors, weight, space, groups, slots, fixed, threads);
    build(everyGroup);
    Reassign(colors, entries, choice.bank, error, threads);
    // Rounds until the total stops falling by a ten-thousandth; moves can
    // cycle between two states, so the best one seen is kept.
    struct State {
        double error = std::numeric_limits<double>::infinity();
        std::vector<std::uint8_t> bank;
        std::vector<Palette> palettes;
    };
    const auto settle = [&](int rounds) {
        State best;
        int stale = 0;
        for (int round = 0; round < rounds; ++round) {
            build(everyGroup);
            const bool moved = Reassign(colors, entries, choice.bank, error, threads);
            const double total = std::accumulate(error.begin(), error.end(), 0.0);
            stale = total < best.error * (1 - 1e-4) ? 0 : stale + 1;
            if (total < best.error) best = {total, choice.bank, palettes};
            if (!moved || stale == 2) break;
        }
        return best;
    };
    const auto restore = [&](const State& state) {
        choice.bank = state.bank;
        palettes = state.palettes;
        for (std::size_t g = 0; g < groups; ++g) showEntries(g);
    };
    State best = settle(kGroupRounds);
    // Seeded past the count wanted, the groups shrink back by retiring the
    // cheapest one at a time.
    for (std::size_t active = groups; active > wanted; --active) {
        restore(best);
        const std::optional<std::size_t> gone = empty(0);
        if (!gone) break;
        retired[*gone] = true;
        showEntries(*gone);
        best = settle(kShrinkRounds);
    }
    // Escapes from a local optimum: the cheapest group gives way and the
    // worst group splits in two. A better grouping is kept; after a worse one
    // the next candidate gives way instead.
    std::size_t skip = 0;
    for (int attempt = 0; attempt < kEscapes && wanted > 1; ++attempt) {
        restore(best);
        const std::optional<std::size_t> gone = empty(skip);
        if (!gone) break;
        const auto [worst, worstError] = worstGroup(groups);
        if (worstError <= 0 || !split(worst, *gone)) break;
        State tried = settle(kGroupRounds);
        if (tried.error < best.error) {
            best = std::move(tried), skip = 0;
        } else {
            ++skip;
        }
    }
    // The groups still in use, numbered afresh in order.
    std::vector<std::uint8_t> number(groups, 0);
    choice.words.clear();
    for (std::size_t g = 0; g < groups; ++g) {
        if (retired[g]) continue;
        number[g] = static_cast<std::uint8_t>(choice.words.size());
        choice.words.push_back(best.palettes[g].words);
    }
    choice.words.resize(wanted);
    choice.bank = std::move(best.bank);
    for (std::uint8_t& b : choice.bank) b = number[b];
    // Each palette from fresh seeds too, before the polish.
    ForEachIndex(wanted, threads, [&](std::size_t p) {
        const std::vector<Point> points = GroupPoints(colors, choice.bank, p, space, fixed);
        RestartPalette(points, slots, fixed, space, 0x4b657374'52000000ull + p * kPaletteRestarts,
                       choice.words[p]);
        DropRepeats(points, fixed, space, choice.words[p]);
    });
    // Polish: the words of each palette move where they serve its tiles
    // better, and the tiles choose again.
    for (int round = 0; round < kPolishRounds; ++round) {
        ForEachIndex(wanted, threads, [&](std::size_t p) {
            PolishWords(GroupPoints(colors, choice.bank, p, space, fixed), choice.words[p], fixed,
                        space);
        });
        std::vector<PaletteEntries> polished(wanted);
        for (std::size_t p = 0; p < wanted; ++p) {
            if (!choice.words[p].empty() || !fixed.empty()) {
                polished[p] = EntriesOf(fixed, choice.words[p], space);
            }
        }
        if (!Reassign(colors, polished, choice.bank, error, threads)) break;
    }
    return choice;
}

// 8x8 threshold matrix, values 0-63.
constexpr std::array<std::uint8_t, kPixels> kBayer = {
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
    6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
    49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

// A palette's usable entries in index order, with their indices.
struct IndexedEntries {
    std::vector<ColorPoint> labs;
    std::vector<std::uint8_t> indices;
    // The same entries, for finding the nearest.
    PaletteEntries nearest;
    // For ordered dithering: how far apart its colours typically lie.
    float spread = 0;
};

// The entry nearest `color` among a palette's usable indices (the first of
// equals), or 0 if it has none.
std::uint8_t NearestIndex(const ColorPoint& color, const IndexedEntries& entries) {
    if (entries.labs.empty()) return 0;
    return entries.indices[entries.nearest.NearestIndexed(color).second];
}

// The entry nearest `want`, its error passed on the Floyd-Steinberg way:
// `row` and `below` point at the carried errors of this row and the next,
// one slot left of the pixel.
std::uint8_t NearestDiffused(const ColorPoint& want, const IndexedEntries& entries, float strength,
                             ColorPoint* row, ColorPoint* below) {
    if (entries.labs.empty()) return 0;
    const std::uint32_t slot = entries.nearest.NearestIndexed(want).second;
    const ColorPoint err = (want - entries.labs[slot]) * strength;
    row[2] += err * (7.0f / 16);
    below[0] += err * (3.0f / 16);
    below[1] += err * (5.0f / 16);
    below[2] += err * (1.0f / 16);
    return entries.indices[slot];
}

// With a tile budget the tiles were merged before their colours were chosen.
// Once the palettes are known, round after round: each picture tile takes the
// stored tile, mirror and sub-palette that show it best, so that picture
// tiles of one pattern in different colours can share a stored tile; stored
// tiles that serve little start again as picture tiles shown badly; each
// stored tile's indices are chosen for the picture tiles that use it, each
// seen through its own sub-palette; and chosen palette entries move to the
// mean of what they show. Tiles no longer used are dropped.
class SharedTileRefit {
  public:
    // `pixelWords` are those of `pictures`, in its tile order.
    SharedTileRefit(const TiledPictures& pictures, const std::vector<std::uint32_t>& pixelWords,
                    const QuantizedPicture& result, const WordSpace& space)
        : entriesPerPalette_(result.entriesPerPalette) {
        wanted_.resize(pixelWords.size());
        for (std::size_t i = 0; i < pixelWords.size(); ++i) {
            const std::uint8_t* c = pictures.Rgb(i / kPixels, i % kPixels);
            wanted_[i] = {{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f},
                          ColorFromRgb(c[0], c[1], c[2]),
                          pixelWords[i]};
        }
        hasBackdrop_ = result.backdropWord.has_value();
        entries_.resize(result.PaletteCount());
        for (std::size_t b = 0; b < result.PaletteCount(); ++b) {
            for (std::size_t e = 0; e < result.colorCounts[b]; ++e) {
                const std::uint16_t word = result.palettes[b * entriesPerPalette_ + e];
                if (e == 0) {
                    entries_[b].push_back(
                        hasBackdrop_ ? PixelOf(space, *result.backdropWord, kIndexZero) : Pixel{});
                } else {
                    entries_[b].push_back(PixelOf(space, word, word));
                }
            }
            stride_ = std::max(stride_, entries_[b].size());
        }
    }

    // `refitPalettes`: the palettes were chosen here and may move too.
    void Run(QuantizedPicture& result, std::vector<QuantizedMapCell>& map, bool refitPalettes,
             std::size_t budget, const WordSpace& space, unsigned threads) {
        Agglomerate(result, map, budget, threads);
        for (int round = 0; round < kRefitRounds; ++round) {
            Place(result, map, threads);
            Refit(result, map, threads);
            if (refitPalettes) RefitPalettes(result, map, space);
        }
        if (refitPalettes) {
            DarkestFirst(result, space);
            // The entries moved under the indices: the indices are chosen again.
            Refit(result, map, threads);
        }
        DropUnused(result, map);
    }

  private:
    // A picture pixel: its colour as shown and as a colour point, and its word
    // (kIndexZero for one that must take index 0); a shown pixel likewise.
    struct Pixel {
        ShownRgb color;
        ColorPoint lab;
        std::uint32_t word = kIndexZero;
    };

    // Word `word`'s colours, standing for `as`.
    static Pixel PixelOf(const WordSpace& space, std::uint16_t word, std::uint32_t as) {
        return {ShownColor(space, word), space.Color(word), as};
    }

    // Squared error in shown RGB, which PSNR scores, plus a share of the
    // colour points' distance, which holds hue where RGB alone would trade it for
    // lightness. Measured on the benchmark at 256 tiles, 4 keeps nearly all
    // of RGB's gain in PSNR and undoes most of its loss in CIEDE2000.
    static float Distance(const Pixel& p, const Pixel& q) {
        return SquaredDistance(p.color, q.color) + kPerceptualShare * SquaredDistance(p.lab, q.lab);
    }

    float Cost(const Pixel& want, const Pixel& shown) const {
        if (want.word == kIndexZero) return shown.word == kIndexZero ? 0.0f : kMismatchPrice;
        if (shown.word == kIndexZero) {
            return hasBackdrop_ ? Distance(want, shown) : kMismatchPrice;
        }
        // A pixel whose own word is shown is exact, as when tiles are not merged.
        return shown.word == want.word ? 0.0f : Distance(want, shown);
    }

    static unsigned OrientationOf(const QuantizedMapCell& cell) {
        return (cell.flipHorizontal ? 1u : 0u) | (cell.flipVertical ? 2u : 0u);
    }

    // What showing entry e of sub-palette b at pixel p costs picture tile t,
    // at table[(b * kPixels + p) * stride_ + e]; entries a sub-palette does
    // not have cost infinitely much. And for each sub-palette, what the
    // cheapest entry at every pixel adds up to: no stored tile shown with it
    // costs less.
    void CostTable(std::size_t t, std::vector<float>& table, std::vector<float>& bound) const {
        table.assign(entries_.size() * kPixels * stride_, kInfinity);
        bound.assign(entries_.size(), 0.0f);
        for (std::size_t b = 0; b < entries_.size(); ++b) {
            for (std::size_t p = 0; p < kPixels; ++p) {
                float* row = &table[(b * kPixels + p) * stride_];
                float cheapest = kInfinity;
                for (std::size_t e = 0; e < entries_[b].size(); ++e) {
                    row[e] = Cost(wanted_[t * kPixels + p], entries_[b][e]);
                    cheapest = std::min(cheapest, row[e]);
                }
                bound[b] += cheapest;
            }
        }
    }

    // Each stored tile's indices as shown in each orientation.
    struct ShownTiles {
        std::size_t count = 0;
        std::vector<std::uint8_t> indices;

        explicit ShownTiles(const QuantizedPicture& result)
            : count(result.TileCount()), indices(count * 4 * kPixels) {
            for (std::size_t s = 0; s < count; ++s) {
                for (unsigned o = 0; o < 4; ++o) {
                    for (std::size_t p = 0; p < kPixels; ++p) {
                        indices[(s * 4 + o) * kPixels + p] =
                            result.tiles[s * kPixels + Oriented(p, o)];
                    }
                }
            }
        }
    };

    // The stored tile (other than `other`), mirror and sub-palette that show
    // picture tile `t` best, starting from `cell` at `best`, which a better
    // one replaces. Sub-palettes are tried cheapest bound first, and none
    // whose bound reaches the best found so far.
    float Search(const ShownTiles& shown, const std::vector<float>& table,
                 const std::vector<float>& bound, std::size_t other, QuantizedMapCell& cell,
                 float best) const {
        const auto cost = [&](std::size_t s, unsigned o, std::size_t b, float limit) {
            const std::uint8_t* seen = &shown.indices[(s * 4 + o) * kPixels];
            const float* rows = &table[b * kPixels * stride_];
            float sum = 0;
            for (std::size_t p = 0; p < kPixels; ++p) {
                sum += rows[p * stride_ + seen[p]];
                if ((p & 15) == 15 && sum >= limit) return sum;
            }
            return sum;
        };
        std::vector<std::size_t> order(entries_.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return bound[x] < bound[y]; });
        for (const std::size_t b : order) {
            if (bound[b] >= best) break;
            for (std::size_t s = 0; s < shown.count; ++s) {
                if (s == other) continue;
                for (unsigned o = 0; o < 4; ++o) {
                    const float c = cost(s, o, b, best);
                    if (c < best) {
                        best = c;
                        cell = {static_cast<std::uint32_t>(s), (o & 1u) != 0, (o & 2u) != 0,
                                static_cast<std::uint8_t>(b)};
                    }
                }
            }
        }
        return best;
    }

    // The stored tiles chosen afresh for the chosen palettes, by Ward's
    // agglomeration in the error as shown: every picture tile starts as a
    // cluster of its own (identical ones, mirrors included, together), seen
    // through the sub-palette that shows it best; a cluster's stored tile
    // takes at each pixel the index that costs its members least; and the two
    // clusters whose merging (in the mirror that suits them) adds least to
    // that cost become one, until the budget is met. Tiles of one pattern in
    // different colours thus merge early, as different sub-palettes show them,
    // where a merge in plain colour would keep them apart. Pairs are taken
    // only among each tile's nearest in plain colour and in colour less its
    // mean, and the pairs of the clusters merged.
    void Agglomerate(QuantizedPicture& result, std::vector<QuantizedMapCell>& map,
                     std::size_t budget, unsigned threads) const {
        const std::size_t n = map.size();
        const std::size_t width = kPixels * stride_;
        std::vector<std::uint32_t> words(wanted_.size());
        for (std::size_t i = 0; i < words.size(); ++i) words[i] = wanted_[i].word;
        AlikeTiles alike = GroupAlikeTiles(words, threads);
        const std::vector<unsigned> base = std::move(alike.orientation);
        // A cluster is named by its first picture tile; parent and turn lead
        // from each picture tile to its cluster, turn being the mirror between
        // the two. Identical picture tiles go straight to the first of them.
        std::vector<std::uint32_t> parent = std::move(alike.first);
        alike = {};
        std::vector<unsigned> turn(n, 0);
        std::vector<bool> alive(n);
        for (std::size_t t = 0; t < n; ++t) alive[t] = parent[t] == t;

        // What each entry costs at each pixel of each cluster's stored tile,
        // and the least at each pixel.
        std::vector<float> sums(n * width, 0.0f);
        std::vector<float> least(n * kPixels, 0.0f);
        std::vector<std::uint8_t> bankOf(n);
        ForEachIndex(n, threads, [&](std::size_t t) {
            std::vector<float> table, bound;
            CostTable(t, table, bound);
            const auto bank = static_cast<std::size_t>(
                std::min_element(bound.begin(), bound.end()) - bound.begin());
            bankOf[t] = static_cast<std::uint8_t>(bank);
            for (std::size_t q = 0; q < kPixels; ++q) {
                const float* row = &table[(bank * kPixels + Oriented(q, base[t])) * stride_];
                std::copy(row, row + stride_, &sums[t * width + q * stride_]);
            }
        });
        std::vector<std::vector<std::uint32_t>> members(n);
        for (std::size_t t = 0; t < n; ++t) {
            if (parent[t] != t) members[parent[t]].push_back(static_cast<std::uint32_t>(t));
        }
        ForEachIndex(n, threads, [&](std::size_t t) {
            if (!alive[t]) return;
            float* sum = &sums[t * width];
            for (const std::uint32_t u : members[t]) {
                const float* own = &sums[u * width];
                for (std::size_t i = 0; i < width; ++i) sum[i] += own[i];
            }
            for (std::size_t q = 0; q < kPixels; ++q) {
                least[t * kPixels + q] =
                    *std::min_element(sum + q * stride_, sum + (q + 1) * stride_);
            }
        });
        std::vector<std::uint32_t> clusters;
        for (std::size_t t = 0; t < n; ++t) {
            if (alive[t]) clusters.push_back(static_cast<std::uint32_t>(t));
        }
        std::vector<std::vector<std::uint32_t>> near = CandidatePairs(clusters, threads);

        struct Neighbour {
            std::uint32_t cluster = 0;
            unsigned orientation = 0;
            float cost = kInfinity;
        };
        std::vector<Neighbour> nearest(n);
        // Whether merging b into a beats `best` (the lower cluster on a tie).
        // Each pixel adds what the merged tile costs beyond the two apart,
        // which is never less than nothing, so a sum past the best can stop.
        const auto consider = [&](std::size_t a, std::uint32_t b, Neighbour& best) {
            for (unsigned o = 0; o < 4; ++o) {
                float sum = 0;
                for (std::size_t q = 0; q < kPixels && sum <= best.cost; ++q) {
                    const std::size_t r = Oriented(q, o);
                    const float* x = &sums[a * width + q * stride_];
                    const float* y = &sums[b * width + r * stride_];
                    float merged = kInfinity;
                    for (std::size_t e = 0; e < stride_; ++e)
                        merged = std::min(merged, x[e] + y[e]);
                    sum += merged - least[a * kPixels + q] - least[b * kPixels + r];
                }
                if (sum < best.cost || (sum == best.cost && b < best.cluster)) best = {b, o, sum};
            }
        };
        const auto findNearest = [&](std::size_t a) {
            Neighbour best;
            for (const std::uint32_t b : near[a]) consider(a, b, best);
            nearest[a] = best;
        };
        ForEachIndex(clusters.size(), threads, [&](std::size_t i) { findNearest(clusters[i]); });
        for (std::size_t active = clusters.size(); active > budget; --active) {
            std::size_t a = n;
            for (const std::uint32_t i : clusters) {
                if (alive[i] && (a == n || nearest[i].cost < nearest[a].cost)) a = i;
            }
            if (nearest[a].cost == kInfinity) {
                // The pairs ran out first: every cluster pairs with every other.
                std::vector<std::uint32_t> left;
                for (const std::uint32_t i : clusters) {
                    if (alive[i]) left.push_back(i);
                }
                for (const std::uint32_t i : left) {
                    near[i] = left;
                    near[i].erase(std::find(near[i].begin(), near[i].end(), i));
                }
                ForEachIndex(left.size(), threads, [&](std::size_t k) { findNearest(left[k]); });
                ++active;
                continue;
            }
            const std::uint32_t b = nearest[a].cluster;
            const unsigned o = nearest[a].orientation;
            for (std::size_t q = 0; q < kPixels; ++q) {
                float* x = &sums[a * width + q * stride_];
                const float* y = &sums[b * width + Oriented(q, o) * stride_];
                for (std::size_t e = 0; e < stride_; ++e) x[e] += y[e];
                least[a * kPixels + q] = *std::min_element(x, x + stride_);
            }
            alive[b] = false;
            parent[b] = static_cast<std::uint32_t>(a);
            turn[b] = o;
            // a pairs with the pairs of both; b's pairs pair with a instead.
            std::vector<std::uint32_t> joined;
            std::set_union(near[a].begin(), near[a].end(), near[b].begin(), near[b].end(),
                           std::back_inserter(joined));
            std::erase_if(joined, [&](std::uint32_t x) { return x == a || x == b; });
            for (const std::uint32_t i : near[b]) {
                if (i == a) continue;
                std::vector<std::uint32_t>& pairs = near[i];
                std::erase(pairs, b);
                const auto at = std::lower_bound(pairs.begin(), pairs.end(), a);
                if (at == pairs.end() || *at != a) pairs.insert(at, static_cast<std::uint32_t>(a));
            }
            near[a] = std::move(joined);
            near[b].clear();
            findNearest(a);
            const std::vector<std::uint32_t>& touched = near[a];
            ForEachIndex(touched.size(), threads, [&](std::size_t k) {
                const std::uint32_t i = touched[k];
                if (nearest[i].cluster == a || nearest[i].cluster == b) {
                    findNearest(i);
                } else {
                    consider(i, static_cast<std::uint32_t>(a), nearest[i]);
                }
            });
        }

        // The clusters left are the stored tiles, in order of first use.
        std::vector<std::uint8_t> tiles;
        std::vector<std::uint32_t> number(n, std::numeric_limits<std::uint32_t>::max());
        for (std::size_t t = 0; t < n; ++t) {
            std::size_t c = t;
            unsigned o = base[t];
            while (parent[c] != c) o ^= turn[c], c = parent[c];
            if (number[c] == std::numeric_limits<std::uint32_t>::max()) {
                number[c] = static_cast<std::uint32_t>(tiles.size() / kPixels);
                for (std::size_t q = 0; q < kPixels; ++q) {
                    const float* sum = &sums[c * width + q * stride_];
                    tiles.push_back(
                        static_cast<std::uint8_t>(std::min_element(sum, sum + stride_) - sum));
                }
            }
            map[t] = {number[c], (o & 1u) != 0, (o & 2u) != 0, bankOf[t]};
        }
        result.tiles = std::move(tiles);
    }

    // For each of `clusters` (picture tiles), the others among the
    // kPairNeighbours nearest to it in shown colour, and those nearest in
    // shown colour less each tile's mean (patterns alike in other colours),
    // or to which it is among those; in increasing order.
    std::vector<std::vector<std::uint32_t>> CandidatePairs(
        const std::vector<std::uint32_t>& clusters, unsigned threads) const {
        const std::size_t count = clusters.size();
        std::vector<std::vector<std::uint32_t>> pairs(wanted_.size() / kPixels);
        // Each tile's colours, plain and less their mean, its mean and the
        // length of the second.
        std::vector<std::array<ShownRgb, kPixels>> plain(count), flat(count);
        std::vector<ShownRgb> mean(count);
        std::vector<float> length(count);
        ForEachIndex(count, threads, [&](std::size_t i) {
            double r = 0, g = 0, b = 0;
            for (std::size_t p = 0; p < kPixels; ++p) {
                const ShownRgb& c = wanted_[clusters[i] * kPixels + p].color;
                plain[i][p] = c;
                r += c.r, g += c.g, b += c.b;
            }
            mean[i] = {static_cast<float>(r / kPixels), static_cast<float>(g / kPixels),
                       static_cast<float>(b / kPixels)};
            double square = 0;
            for (std::size_t p = 0; p < kPixels; ++p) {
                flat[i][p] = {plain[i][p].r - mean[i].r, plain[i][p].g - mean[i].g,
                              plain[i][p].b - mean[i].b};
                square += SquaredDistance(flat[i][p], ShownRgb{});
            }
            length[i] = static_cast<float>(std::sqrt(square));
        });
        // Mirroring keeps a tile's mean and the length of its colours less
        // the mean, so a difference of means, or of lengths, bounds the
        // distance from below. The tiles are searched in the order of a key
        // that bounds it too (the mean's grey, the length), outwards from the
        // tile, until the key's bound passes the nearest found.
        std::vector<std::vector<std::uint32_t>> chosen(count);
        for (const bool less : {false, true}) {
            const auto& colors = less ? flat : plain;
            std::vector<float> key(count);
            for (std::size_t i = 0; i < count; ++i) {
                key[i] = less ? length[i] : (mean[i].r + mean[i].g + mean[i].b) * 0.57735f;
            }
            std::vector<std::uint32_t> sorted(count);
            std::iota(sorted.begin(), sorted.end(), 0u);
            std::stable_sort(sorted.begin(), sorted.end(),
                             [&](std::uint32_t x, std::uint32_t y) { return key[x] < key[y]; });
            std::vector<std::size_t> rank(count);
            for (std::size_t r = 0; r < count; ++r) rank[sorted[r]] = r;
            const float scale = less ? 0.999f : 63.9f;
            ForEachIndex(count, threads, [&](std::size_t i) {
                // The nearest so far, nearest first, (distance, index).
                std::vector<std::pair<float, std::uint32_t>> best;
                const auto limit = [&] {
                    return best.size() < kPairNeighbours ? kInfinity : best.back().first;
                };
                const auto bound = [&](std::size_t j) {
                    const float d = key[i] - key[j];
                    return scale * d * d;
                };
                const auto consider = [&](std::size_t j) {
                    const float lower = less ? bound(j) : 63.9f * SquaredDistance(mean[i], mean[j]);
                    if (lower >= limit()) return;
                    float distance = limit();
                    for (unsigned o = 0; o < 4; ++o) {
                        float sum = 0;
                        for (std::size_t q = 0; q < kPixels && sum < distance; ++q) {
                            sum += SquaredDistance(colors[i][q], colors[j][Oriented(q, o)]);
                        }
                        distance = std::min(distance, sum);
                    }
                    if (!(distance < limit())) return;
                    const std::pair item{distance, static_cast<std::uint32_t>(j)};
                    best.insert(std::upper_bound(best.begin(), best.end(), item), item);
                    if (best.size() > kPairNeighbours) best.pop_back();
                };
                std::size_t up = rank[i] + 1;
                std::size_t down = rank[i];
                for (std::size_t looked = 0; looked < kPairSearch; ++looked) {
                    const bool upOpen = up < count && bound(sorted[up]) < limit();
                    const bool downOpen = down > 0 && bound(sorted[down - 1]) < limit();
                    if (!upOpen && !downOpen) break;
                    if (upOpen && (!downOpen || bound(sorted[up]) <= bound(sorted[down - 1]))) {
                        consider(sorted[up++]);
                    } else {
                        consider(sorted[--down]);
                    }
                }
                for (const auto& [distance, j] : best) chosen[i].push_back(j);
            });
        }
        for (std::size_t i = 0; i < count; ++i) {
            for (const std::uint32_t j : chosen[i]) {
                pairs[clusters[i]].push_back(clusters[j]);
                pairs[clusters[j]].push_back(clusters[i]);
            }
        }
        for (std::vector<std::uint32_t>& list : pairs) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        return pairs;
    }

    // Each picture tile to the stored tile, mirror and sub-palette that show
    // it best, keeping its own on a tie.
    void Place(QuantizedPicture& result, std::vector<QuantizedMapCell>& map,
               unsigned threads) const {
        const ShownTiles shown(result);
        constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
        std::vector<float> placed(map.size()), gain(map.size());
        ForEachIndex(map.size(), threads, [&](std::size_t t) {
            std::vector<float> table, bound;
            CostTable(t, table, bound);
            QuantizedMapCell& cell = map[t];
            const unsigned o = OrientationOf(cell);
            const float* rows = &table[cell.bank * kPixels * stride_];
            float own = 0;
            for (std::size_t p = 0; p < kPixels; ++p) {
                own += rows[p * stride_ + shown.indices[(cell.tile * 4 + o) * kPixels + p]];
            }
            placed[t] = Search(shown, table, bound, kNone, cell, own);
            gain[t] = placed[t] - *std::min_element(bound.begin(), bound.end());
        });
        Reseed(result, map, shown, placed, gain, threads);
    }

    // Stored tiles are freed for the picture tiles that would gain most by
    // a stored tile of their own: first those left without users, then those
    // of one user who loses less by moving to its next best stored tile. A
    // freed tile becomes that picture tile in its own best sub-palette.
    void Reseed(QuantizedPicture& result, std::vector<QuantizedMapCell>& map,
                const ShownTiles& shown, const std::vector<float>& placed,
                const std::vector<float>& gain, unsigned threads) const {
        const std::size_t stored = result.TileCount();
        std::vector<std::size_t> users(stored, 0), only(stored, 0);
        for (std::size_t t = 0; t < map.size(); ++t) ++users[map[t].tile], only[map[t].tile] = t;
        // A lone user's next best place, and what moving there loses.
        std::vector<std::size_t> lone;
        for (std::size_t s = 0; s < stored; ++s) {
            if (users[s] == 1) lone.push_back(s);
        }
        std::vector<QuantizedMapCell> next(lone.size());
        std::vector<float> loss(lone.size());
        ForEachIndex(lone.size(), threads, [&](std::size_t i) {
            const std::size_t t = only[lone[i]];
            std::vector<float> table, bound;
            CostTable(t, table, bound);
            next[i] = map[t];
            loss[i] = Search(shown, table, bound, lone[i], next[i], kInfinity) - placed[t];
        });
        // Freed first: the unused, then the lone users' cheapest to move.
        std::vector<std::pair<float, std::size_t>> free;  // loss, index into lone or none
        for (std::size_t s = 0; s < stored; ++s) {
            if (users[s] == 0) free.emplace_back(0.0f, s);
        }
        const std::size_t unused = free.size();
        std::vector<std::size_t> byLoss(lone.size());
        std::iota(byLoss.begin(), byLoss.end(), std::size_t{0});
        std::stable_sort(byLoss.begin(), byLoss.end(),
                         [&](std::size_t x, std::size_t y) { return loss[x] < loss[y]; });
        for (const std::size_t i : byLoss) free.emplace_back(loss[i], i);
        std::vector<std::size_t> byGain(map.size());
        std::iota(byGain.begin(), byGain.end(), std::size_t{0});
        std::stable_sort(byGain.begin(), byGain.end(),
                         [&](std::size_t x, std::size_t y) { return gain[x] > gain[y]; });

        std::vector<bool> freed(stored, false);
        std::vector<std::pair<std::size_t, std::size_t>> seeds;  // stored tile, picture tile
        std::size_t g = 0;
        for (std::size_t f = 0; f < free.size(); ++f) {
            // A gainer must leave a stored tile that keeps another user.
            while (g < byGain.size() && users[map[byGain[g]].tile] < 2) ++g;
            if (g == byGain.size() || !(gain[byGain[g]] > free[f].first)) break;
            std::size_t s = free[f].second;
            if (f >= unused) {
                const std::size_t i = s;
                s = lone[i];
                // Its user must still be alone, and its next place not freed.
                if (users[s] != 1 || freed[next[i].tile]) continue;
                map[only[s]] = next[i];
                ++users[next[i].tile];
                --users[s];
            }
            const std::size_t t = byGain[g++];
            --users[map[t].tile];
            ++users[s];
            freed[s] = true;
            seeds.emplace_back(s, t);
        }
        ForEachIndex(seeds.size(), threads, [&](std::size_t i) {
            const auto [s, t] = seeds[i];
            std::vector<float> table, bound;
            CostTable(t, table, bound);
            const auto b = static_cast<std::size_t>(std::min_element(bound.begin(), bound.end()) -
                                                    bound.begin());
            for (std::size_t p = 0; p < kPixels; ++p) {
                const float* row = &table[(b * kPixels + p) * stride_];
                result.tiles[s * kPixels + p] =
                    static_cast<std::uint8_t>(std::min_element(row, row + stride_) - row);
            }
            map[t] = {static_cast<std::uint32_t>(s), false, false, static_cast<std::uint8_t>(b)};
        });
    }

    // Each stored tile's indices, chosen for its users, each user seeing the
    // tile through its own sub-palette.
    void Refit(QuantizedPicture& result, const std::vector<QuantizedMapCell>& map,
               unsigned threads) const {
        const std::size_t stored = result.TileCount();
        std::vector<std::vector<std::size_t>> users(stored);
        for (std::size_t t = 0; t < map.size(); ++t) users[map[t].tile].push_back(t);
        ForEachIndex(stored, threads, [&](std::size_t s) {
            if (users[s].empty()) return;
            // The summed cost of each entry at each stored pixel.
            std::vector<float> sum(kPixels * stride_, 0.0f);
            for (const std::size_t t : users[s]) {
                const QuantizedMapCell& cell = map[t];
                const unsigned o = OrientationOf(cell);
                const std::vector<Pixel>& entries = entries_[cell.bank];
                for (std::size_t q = 0; q < kPixels; ++q) {
                    const Pixel& want = wanted_[t * kPixels + Oriented(q, o)];
                    float* row = &sum[q * stride_];
                    for (std::size_t e = 0; e < stride_; ++e) {
                        row[e] += e < entries.size() ? Cost(want, entries[e]) : kInfinity;
                    }
                }
            }
            for (std::size_t q = 0; q < kPixels; ++q) {
                const float* row = &sum[q * stride_];
                result.tiles[s * kPixels + q] =
                    static_cast<std::uint8_t>(std::min_element(row, row + stride_) - row);
            }
        });
    }

    // Each chosen entry to the word nearest the mean of the picture pixels it
    // shows, which is what rebuilds them with the least squared error, unless
    // its palette (or the backdrop) already holds that word.
    void RefitPalettes(QuantizedPicture& result, const std::vector<QuantizedMapCell>& map,
                       const WordSpace& space) {
        const std::size_t palettes = result.PaletteCount();
        std::vector<std::array<double, 4>> sums(palettes * entriesPerPalette_, {0, 0, 0, 0});
        for (std::size_t t = 0; t < map.size(); ++t) {
            const QuantizedMapCell& cell = map[t];
            const unsigned o = OrientationOf(cell);
            const std::size_t bank = cell.bank;
            for (std::size_t p = 0; p < kPixels; ++p) {
                const Pixel& want = wanted_[t * kPixels + p];
                const std::uint8_t index = result.tiles[cell.tile * kPixels + Oriented(p, o)];
                if (index == 0 || want.word == kIndexZero) continue;
                auto& sum = sums[bank * entriesPerPalette_ + index];
                sum[0] += want.color.r, sum[1] += want.color.g, sum[2] += want.color.b;
                sum[3] += 1;
            }
        }
        for (std::size_t b = 0; b < palettes; ++b) {
            for (std::size_t e = 1; e < result.colorCounts[b]; ++e) {
                const auto& sum = sums[b * entriesPerPalette_ + e];
                if (sum[3] == 0) continue;
                const auto [red, green, blue] = Channels({static_cast<float>(sum[0] / sum[3]),
                                                          static_cast<float>(sum[1] / sum[3]),
                                                          static_cast<float>(sum[2] / sum[3])});
                const std::uint16_t word = space.Nearest(red, green, blue);
                const bool taken =
                    (result.backdropWord && word == *result.backdropWord) ||
                    std::any_of(entries_[b].begin() + 1, entries_[b].end(),
                                [&](const Pixel& entry) { return entry.word == word; });
                if (taken) continue;
                entries_[b][e] = PixelOf(space, word, word);
                result.palettes[b * entriesPerPalette_ + e] = word;
            }
        }
    }

    // Chosen entries back in order darkest first. A stored tile may be shown
    // through several sub-palettes, so its indices are chosen afresh after.
    void DarkestFirst(QuantizedPicture& result, const WordSpace& space) {
        for (std::size_t b = 0; b < result.PaletteCount(); ++b) {
            std::uint16_t* words = &result.palettes[b * entriesPerPalette_];
            std::vector<std::uint8_t> order(result.colorCounts[b] - 1);
            std::iota(order.begin(), order.end(), std::uint8_t{1});
            std::sort(order.begin(), order.end(), [&](std::uint8_t x, std::uint8_t y) {
                return Darker(space, words[x], words[y]);
            });
            std::vector<std::uint16_t> sorted;
            std::vector<Pixel> entries(1, entries_[b][0]);
            for (const std::uint8_t e : order) {
                sorted.push_back(words[e]);
                entries.push_back(entries_[b][e]);
            }
            std::copy(sorted.begin(), sorted.end(), words + 1);
            entries_[b] = std::move(entries);
        }
    }

    // Stored tiles renumbered in order of first use, unused ones dropped.
    static void DropUnused(QuantizedPicture& result, std::vector<QuantizedMapCell>& map) {
        constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
        std::vector<std::uint32_t> number(result.TileCount(), kNone);
        std::vector<std::uint8_t> tiles;
        for (QuantizedMapCell& cell : map) {
            if (number[cell.tile] == kNone) {
                number[cell.tile] = static_cast<std::uint32_t>(tiles.size() / kPixels);
                const auto from =
                    result.tiles.begin() + static_cast<std::ptrdiff_t>(cell.tile * kPixels);
                tiles.insert(tiles.end(), from, from + kPixels);
            }
            cell.tile = number[cell.tile];
        }
        result.tiles = std::move(tiles);
    }

    static constexpr int kRefitRounds = 3;
    // How many nearest tiles of each kind a tile may merge with at first.
    static constexpr std::size_t kPairNeighbours = 16;
    // How many tiles nearest by the key are searched at most for them.
    static constexpr std::size_t kPairSearch = 256;
    static constexpr float kPerceptualShare = 4.0f;
    // The price of a pixel shown transparent that is not, or the reverse:
    // above any colour difference, so that it is paid only where no stored
    // tile avoids it.
    static constexpr float kMismatchPrice = 16.0f;

    std::size_t entriesPerPalette_;
    // The most entries any sub-palette has.
    std::size_t stride_ = 0;
    bool hasBackdrop_ = false;
    std::vector<Pixel> wanted_;
    // Each sub-palette's entries by index; index 0 stands for index zero.
    std::vector<std::vector<Pixel>> entries_;
};

}  // namespace

QuantizedPicture Quantize(const SourceImage& image, const QuantizeSettings& settings,
                          unsigned threads) {
    return std::move(QuantizeSet({&image, 1}, settings, threads).front());
}

std::vector<QuantizedPicture> QuantizeSet(std::span<const SourceImage> images,
                                          const QuantizeSettings& settings, unsigned threads) {
    if (images.empty()) Refuse("quantizing a set of pictures needs at least one picture");
    for (const SourceImage& image : images) Validate(image, settings);
    if (threads == 0) threads = LoopThreads(std::numeric_limits<std::size_t>::max());
    const WordSpace space(settings.colorFormat);

    // The set's tiles, palettes and every picture's cells, one picture after
    // another; each picture's own size and map come at the end.
    QuantizedPicture result;
    result.tileBits = settings.tileBits;
    result.entriesPerPalette = settings.tileBits == 4 ? 16 : 256;
    // The pixels of a given backdrop's word take index 0; a chosen backdrop
    // is one more colour that every tile may use.
    std::optional<std::uint16_t> forcedWord;
    if (settings.backdrop && settings.backdrop->color) {
        const RgbColor& given = *settings.backdrop->color;
        forcedWord = space.Nearest(given.red, given.green, given.blue);
        result.backdropWord = forcedWord;
    }

    const TiledPictures pictures = InTileOrder(images);
    // The words of the pixels are needed only until they are in tiles.
    WorkTiles work = [&] {
        std::vector<std::uint32_t> pixelWords =
            PixelWords(pictures.rgb, settings, space, forcedWord, threads);
        if (settings.backdrop && !settings.backdrop->color) {
            result.backdropWord = ChooseBackdrop(pixelWords, space, threads);
        }
        return settings.maxTiles ? MergeToBudget(pixelWords, space, *settings.maxTiles, threads)
                                 : EveryPictureTile(std::move(pixelWords));
    }();
    const auto targetOf = [&](std::size_t tile, std::size_t pixel) {
        if (!work.targets.empty()) return work.targets[tile * kPixels + pixel];
        const std::uint8_t* p = pictures.Rgb(tile, pixel);
        return ColorFromRgb(p[0], p[1], p[2]);
    };
    const TileColors colors = CollectTileColors(work, targetOf);
    const std::size_t palettes = static_cast<std::size_t>(settings.paletteCount);
    const auto usable = static_cast<std::size_t>(settings.colors);

    // Each palette's entries from index 1, and each work tile's palette.
    std::vector<std::vector<std::uint16_t>> words(palettes);
    std::vector<std::uint8_t> bank(work.Count(), 0);
    std::vector<ColorPoint> fixedEntries;
    if (result.backdropWord) fixedEntries.push_back(space.Color(*result.backdropWord));
    if (settings.fixedPalette) {
        const std::vector<std::uint16_t>& given = *settings.fixedPalette;
        const std::size_t length = settings.tileBits == 4 ? 16 : given.size();
        std::vector<PaletteEntries> entries(palettes);
        for (std::size_t p = 0; p < palettes; ++p) {
            const std::size_t used = std::min(length, usable);
            words[p].assign(given.begin() + static_cast<std::ptrdiff_t>(p * length + 1),
                            given.begin() + static_cast<std::ptrdiff_t>(p * length + used));
            entries[p] = EntriesOf({}, words[p], space);
        }
        std::vector<float> error(work.Count());
        Reassign(colors, entries, bank, error, threads);
    } else {
        Choice choice = ChoosePalettes(colors, space, palettes, usable - 1, fixedEntries, threads);
        words = std::move(choice.words);
        bank = std::move(choice.bank);
        // Entries darkest first, so that palettes read well in a viewer.
        for (auto& w : words) {
            std::sort(w.begin(), w.end(),
                      [&](std::uint16_t a, std::uint16_t b) { return Darker(space, a, b); });
        }
    }

    result.palettes.assign(palettes * result.entriesPerPalette, 0);
    result.colorCounts.resize(palettes);
    std::vector<IndexedEntries> indexed(palettes);
    for (std::size_t p = 0; p < palettes; ++p) {
        std::uint16_t* out = &result.palettes[p * result.entriesPerPalette];
        if (settings.fixedPalette) {
            const std::size_t length = settings.tileBits == 4 ? 16 : settings.fixedPalette->size();
            out[0] = (*settings.fixedPalette)[p * length];
        } else if (p == 0 && result.backdropWord) {
            out[0] = *result.backdropWord;
        }
        if (result.backdropWord) {
            indexed[p].labs.push_back(space.Color(*result.backdropWord));
            indexed[p].indices.push_back(0);
        }
        for (std::size_t e = 0; e < words[p].size(); ++e) {
            out[e + 1] = words[p][e];
            indexed[p].labs.push_back(space.Color(words[p][e]));
            indexed[p].indices.push_back(static_cast<std::uint8_t>(e + 1));
        }
        result.colorCounts[p] = words[p].size() + 1;
        double spread = 0;
        for (std::size_t e = 0; e < indexed[p].labs.size(); ++e) {
            float nearest = kInfinity;
            for (std::size_t f = 0; f < indexed[p].labs.size(); ++f) {
                if (f != e)
                    nearest =
                        std::min(nearest, SquaredDistance(indexed[p].labs[e], indexed[p].labs[f]));
            }
            if (nearest < kInfinity) spread += std::sqrt(nearest);
        }
        indexed[p].nearest = PaletteEntries(indexed[p].labs);
        if (!indexed[p].labs.empty()) {
            indexed[p].spread =
                static_cast<float>(spread / static_cast<double>(indexed[p].labs.size()));
        }
    }

    // The indices: nearest entry of the tile's palette, dithered if asked.
    const std::size_t stored = work.Count();
    result.tiles.assign(stored * kPixels, 0);
    const float strength = static_cast<float>(settings.ditherStrength) / 100.0f;
    if (settings.dither == DitherMethod::Diffusion && work.targets.empty()) {
        // Floyd-Steinberg across each whole picture, row by row.
        for (const TiledPictures::Extent& extent : pictures.extents) {
            const std::size_t width = extent.across * kSide;
            const std::size_t height = extent.down * kSide;
            std::vector<ColorPoint> carried(width + 2), next(width + 2);
            for (std::size_t y = 0; y < height; ++y) {
                std::fill(next.begin(), next.end(), ColorPoint{});
                for (std::size_t x = 0; x < width; ++x) {
                    const std::size_t tile =
                        extent.firstTile + (y / kSide) * extent.across + x / kSide;
                    const std::size_t pixel = (y % kSide) * kSide + x % kSide;
                    if (work.words[tile * kPixels + pixel] == kIndexZero) continue;
                    const IndexedEntries& e = indexed[bank[tile]];
                    ColorPoint want = targetOf(tile, pixel);
                    want += carried[x + 1];
                    result.tiles[tile * kPixels + pixel] =
                        NearestDiffused(want, e, strength, &carried[x], &next[x]);
                }
                std::swap(carried, next);
            }
        }
    } else {
        ForEachIndex(stored, threads, [&](std::size_t tile) {
            const IndexedEntries& e = indexed[bank[tile]];
            std::array<ColorPoint, kSide + 2> carried{}, next{};
            for (std::size_t pixel = 0; pixel < kPixels; ++pixel) {
                const std::uint32_t word = work.words[tile * kPixels + pixel];
                if (pixel % kSide == 0 && pixel > 0)
                    std::swap(carried, next), next.fill(ColorPoint{});
                if (word == kIndexZero || e.labs.empty()) continue;
                const std::size_t x = pixel % kSide;
                ColorPoint want;
                switch (settings.dither) {
                    case DitherMethod::None:
                        // The entry nearest the pixel's own colour, which may
                        // beat its rounded word: rounding channel by channel
                        // is not what the eye sees as nearest.
                        want = targetOf(tile, pixel);
                        break;
                    case DitherMethod::Ordered:
                        want = targetOf(tile, pixel);
                        want += LightnessStep((static_cast<float>(kBayer[pixel]) + 0.5f - 32.0f) /
                                              64.0f * e.spread * strength);
                        break;
                    case DitherMethod::Diffusion:
                        // A budget's shared tiles are dithered each on its own.
                        want = targetOf(tile, pixel);
                        want += carried[x + 1];
                        break;
                }
                result.tiles[tile * kPixels + pixel] =
                    settings.dither == DitherMethod::Diffusion
                        ? NearestDiffused(want, e, strength, &carried[x], &next[x])
                        : NearestIndex(want, e);
            }
        });
    }

    result.map = std::move(work.map);
    for (QuantizedMapCell& cell : result.map) cell.bank = bank[cell.tile];
    if (settings.maxTiles && settings.dither == DitherMethod::None) {
        const std::vector<std::uint32_t> pixelWords =
            PixelWords(pictures.rgb, settings, space, forcedWord, threads);
        SharedTileRefit(pictures, pixelWords, result, space)
            .Run(result, result.map, !settings.fixedPalette, *settings.maxTiles, space, threads);
    }

    // Each picture its cells of the set's map; the last takes the set's
    // tiles and palettes, the others copies of them.
    const std::vector<QuantizedMapCell> cells = std::move(result.map);
    std::vector<QuantizedPicture> set;
    set.reserve(pictures.extents.size());
    for (const TiledPictures::Extent& extent : pictures.extents) {
        const bool last = set.size() + 1 == pictures.extents.size();
        QuantizedPicture& picture = set.emplace_back(last ? std::move(result) : result);
        picture.tilesAcross = extent.across;
        picture.tilesDown = extent.down;
        const auto first = cells.begin() + static_cast<std::ptrdiff_t>(extent.firstTile);
        picture.map.assign(first, first + static_cast<std::ptrdiff_t>(extent.across * extent.down));
    }
    return set;
}

}  // namespace kestrin
