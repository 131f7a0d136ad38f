// SPDX-License-Identifier: MIT
// Quantisation quality and speed: for each picture named on the command line
// (24-bit BMP or PNG files, whose names start "photo-" or "art-"), the PSNR and
// mean CIEDE2000 of
//   - 4-bit tiles, 16 sub-palettes of 15 colours and index 0, no dither;
//   - the same within a budget of 256 tiles;
//   - both again with the backdrop chosen (--backdrop auto), which gives
//     every tile one shared colour at index 0;
//   - 8-bit tiles over one palette of 255 colours and index 0;
//   - libimagequant's 256 colours, told that the output keeps 5 bits, with
//     its palette rounded to BGR555 as the console would show it;
//   - every pixel rounded to BGR555 (the ceiling);
// with the time per picture of the 4-bit, budget and 8-bit runs on the
// threads given by --threads (default 2), and the processor time they took
// over all threads. Prints a Markdown table and the means per kind, then one row a
// method with its means over photos and game art.
//
// Other programs' results for the same job stand beside ours, read from the
// files they wrote: --peer NAME=DIR for the 16 x 15 job, --peer-256 NAME=DIR
// for the job within 256 tiles; --own NAME=DIR and --own-chosen NAME=DIR
// read kestrin-cli's files of the 16 x 15 job, as given and with --backdrop
// auto, which must score as our own runs do. For the picture "photo-x.bmp"
// DIR holds either photo-x.tiles, photo-x.pal and photo-x.map in the
// console's layout, or photo-x.indexed.bmp (see outside_result.h), and
// photo-x.seconds, the program's time; or else photo-x.refused when the
// program refused the picture. Each peer's column is followed by the pictures, if any, on which
// ours scores a lower PSNR than the peer's.

#include <libimagequant.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bgr555.h"
#include "core/picture/picture_rgb.h"
#include "core/support/error.h"
#include "core/tiles/quantize.h"
#include "input/picture_decoder.h"
#include "input/picture_loader.h"
#include "outside_result.h"

namespace {

using kestrin::QuantizedPicture;
using kestrin::QuantizeSettings;
using kestrin::bench::Bgr555Words;
using kestrin::bench::ShowAtBgr555;

// The 8-bit RGB the console shows for a quantised picture.
std::vector<std::uint8_t> Shown(const QuantizedPicture& q) {
    const std::size_t width = q.tilesAcross * 8;
    std::vector<std::uint8_t> rgb(width * q.tilesDown * 8 * 3);
    for (std::size_t cell = 0; cell < q.map.size(); ++cell) {
        const auto& m = q.map[cell];
        for (std::size_t y = 0; y < 8; ++y) {
            for (std::size_t x = 0; x < 8; ++x) {
                const std::size_t sx = m.flipHorizontal ? 7 - x : x;
                const std::size_t sy = m.flipVertical ? 7 - y : y;
                const std::uint8_t index = q.tiles[m.tile * 64 + sy * 8 + sx];
                // Index 0 is transparent: the screen shows the backdrop, word 0
                // of bank 0, through it.
                const std::uint16_t word =
                    q.palettes[index == 0 ? 0 : m.bank * q.entriesPerPalette + index];
                const std::size_t at =
                    (((cell / q.tilesAcross) * 8 + y) * width + (cell % q.tilesAcross) * 8 + x) * 3;
                Bgr555Words().Rgb(word, &rgb[at]);
            }
        }
    }
    return rgb;
}

double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct Lab {
    double l, a, b;
};

Lab CieLab(const std::uint8_t* rgb) {
    double linear[3];
    for (int c = 0; c < 3; ++c) {
        const double v = rgb[c] / 255.0;
        linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    const double x =
        (0.4124564 * linear[0] + 0.3575761 * linear[1] + 0.1804375 * linear[2]) / 0.95047;
    const double y = 0.2126729 * linear[0] + 0.7151522 * linear[1] + 0.0721750 * linear[2];
    const double z =
        (0.0193339 * linear[0] + 0.1191920 * linear[1] + 0.9503041 * linear[2]) / 1.08883;
    const auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    return {116.0 * f(y) - 16.0, 500.0 * (f(x) - f(y)), 200.0 * (f(y) - f(z))};
}

// CIEDE2000 with kL = kC = kH = 1.
double DeltaE2000(const Lab& p, const Lab& q) {
    constexpr double kPi = 3.14159265358979323846;
    const double c1 = std::hypot(p.a, p.b);
    const double c2 = std::hypot(q.a, q.b);
    const double cMean = (c1 + c2) / 2;
    const double c7 = std::pow(cMean, 7);
    const double g = 0.5 * (1 - std::sqrt(c7 / (c7 + std::pow(25.0, 7))));
    const double a1 = (1 + g) * p.a;
    const double a2 = (1 + g) * q.a;
    const double cp1 = std::hypot(a1, p.b);
    const double cp2 = std::hypot(a2, q.b);
    const auto hue = [&](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        double h = std::atan2(b, a) * 180 / kPi;
        return h < 0 ? h + 360 : h;
    };
    const double h1 = hue(p.b, a1);
    const double h2 = hue(q.b, a2);
    const double dL = q.l - p.l;
    const double dC = cp2 - cp1;
    double dh = 0;
    if (cp1 * cp2 != 0) {
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(cp1 * cp2) * std::sin(dh / 2 * kPi / 180);
    const double lMean = (p.l + q.l) / 2;
    const double cpMean = (cp1 + cp2) / 2;
    double hMean = h1 + h2;
    if (cp1 * cp2 != 0) {
        if (std::abs(h1 - h2) <= 180) {
            hMean = (h1 + h2) / 2;
        } else {
            hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
        }
    }
    const double t = 1 - 0.17 * std::cos((hMean - 30) * kPi / 180) +
                     0.24 * std::cos(2 * hMean * kPi / 180) +
                     0.32 * std::cos((3 * hMean + 6) * kPi / 180) -
                     0.20 * std::cos((4 * hMean - 63) * kPi / 180);
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cp7 = std::pow(cpMean, 7);
    const double rc = 2 * std::sqrt(cp7 / (cp7 + std::pow(25.0, 7)));
    const double l50 = (lMean - 50) * (lMean - 50);
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cpMean;
    const double sh = 1 + 0.015 * cpMean * t;
    const double rt = -std::sin(2 * dTheta * kPi / 180) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dC / sc) * (dH / sh));
}

double MeanDeltaE(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) sum += DeltaE2000(CieLab(&a[i]), CieLab(&b[i]));
    return sum / static_cast<double>(a.size() / 3);
}

struct Score {
    double psnr = 0;
    double deltaE = 0;
    double seconds = 0;
    // Processor time over every thread: steadier than the wall clock on a
    // machine that others share.
    double cpuSeconds = 0;
};

Score Measure(const std::vector<std::uint8_t>& source, const std::vector<std::uint8_t>& shown,
              double seconds = 0) {
    return {Psnr(source, shown), MeanDeltaE(source, shown), seconds};
}

double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Score RunOurs(const kestrin::SourceImage& image, const std::vector<std::uint8_t>& source,
              const QuantizeSettings& settings, unsigned threads) {
    const double cpuStart = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    const QuantizedPicture q = kestrin::Quantize(image, settings, threads);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    Score score = Measure(source, Shown(q), took.count());
    score.cpuSeconds = ProcessorSeconds() - cpuStart;
    return score;
}

Score RunLibimagequant(const std::vector<std::uint8_t>& source, int width, int height) {
    std::vector<std::uint8_t> rgba(source.size() / 3 * 4);
    for (std::size_t i = 0, j = 0; i < source.size(); i += 3, j += 4) {
        rgba[j] = source[i], rgba[j + 1] = source[i + 1], rgba[j + 2] = source[i + 2],
        rgba[j + 3] = 255;
    }
    const auto start = std::chrono::steady_clock::now();
    liq_attr* attr = liq_attr_create();
    liq_set_max_colors(attr, 256);
    liq_set_min_posterization(attr, 3);
    liq_image* image = liq_image_create_rgba(attr, rgba.data(), width, height, 0);
    liq_result* result = nullptr;
    if (liq_image_quantize(image, attr, &result) != LIQ_OK) {
        std::fprintf(stderr, "libimagequant failed\n");
        std::exit(1);
    }
    liq_set_dithering_level(result, 0.0f);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    liq_write_remapped_image(result, image, indices.data(), indices.size());
    const liq_palette* palette = liq_get_palette(result);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::vector<std::uint8_t> shown(source.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const liq_color c = palette->entries[indices[i]];
        ShowAtBgr555(c.r, c.g, c.b, &shown[i * 3]);
    }
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return Measure(source, shown, took.count());
}

Score Ceiling(const std::vector<std::uint8_t>& source) {
    std::vector<std::uint8_t> shown(source.size());
    for (std::size_t i = 0; i + 2 < source.size(); i += 3) {
        ShowAtBgr555(source[i], source[i + 1], source[i + 2], &shown[i]);
    }
    return Measure(source, shown);
}

// A program beside ours, and where its results lie.
struct Peer {
    std::string name;
    std::filesystem::path folder;
    // The 256-tile job rather than the 16 x 15 one.
    bool withinBudget = false;
    // Kestrin's own files: the column of our runs that they repeat.
    std::optional<std::size_t> repeats;
};

constexpr std::size_t kBudget = 256;

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    return kestrin::ReadFileBytes(path.string());
}

// A peer's result for one picture, scored as ours are; none when the peer
// refused the picture or its files break the console's limits (said why on
// the error output).
std::optional<Score> RunPeer(const Peer& peer, const std::string& stem,
                             const std::vector<std::uint8_t>& source, int width, int height) {
    const std::filesystem::path base = peer.folder / stem;
    const auto with = [&](const char* extension) {
        return std::filesystem::path(base.string() + extension);
    };
    if (std::filesystem::exists(with(".refused"))) {
        std::fprintf(stderr, "%s: %s: refused\n", peer.name.c_str(), stem.c_str());
        return std::nullopt;
    }
    try {
        kestrin::bench::ConsoleFiles files;
        if (std::filesystem::exists(with(".indexed.bmp"))) {
            kestrin::DecodeResult decoded =
                kestrin::DecodePicture(ReadWholeFile(with(".indexed.bmp")));
            if (!decoded.picture) throw *decoded.error;
            if (decoded.picture->width != width || decoded.picture->height != height) {
                throw kestrin::Error(kestrin::ErrorKind::Malformed,
                                     "the result is not the picture's size");
            }
            files = kestrin::bench::ConsoleFilesOfIndexed(*decoded.picture);
        } else {
            files = {ReadWholeFile(with(".tiles")), ReadWholeFile(with(".pal")),
                     ReadWholeFile(with(".map"))};
        }
        if (peer.withinBudget && files.TileCount() > kBudget) {
            throw kestrin::Error(kestrin::ErrorKind::Malformed, std::to_string(files.TileCount()) +
                                                                    " tiles, over the budget of " +
                                                                    std::to_string(kBudget));
        }
        double seconds = 0;
        std::ifstream time(with(".seconds"));
        if (!(time >> seconds)) {
            throw kestrin::Error(kestrin::ErrorKind::Malformed,
                                 "no time in " + with(".seconds").string());
        }
        return Measure(source, kestrin::bench::ShownRgb(files, width, height), seconds);
    } catch (const kestrin::Error& error) {
        std::fprintf(stderr, "%s: %s: not scored: %s\n", peer.name.c_str(), stem.c_str(),
                     error.what());
        return std::nullopt;
    }
}

// Ours, then libimagequant and the ceiling; the peers follow.
enum Column : std::size_t {
    kFour,
    kFourBudget,
    kFourChosen,
    kFourBudgetChosen,
    kEight,
    kLibimagequant,
    kCeiling,
    kOwnColumns
};
const char* kColumns[kOwnColumns] = {"4-bit 16x15",
                                     "4-bit 256 tiles",
                                     "4-bit 16x15 backdrop chosen",
                                     "4-bit 256 tiles backdrop chosen",
                                     "8-bit 255",
                                     "libimagequant 256",
                                     "BGR555 ceiling"};

// Means over the pictures a column scored.
struct Tally {
    std::size_t scored = 0;
    double psnr = 0;
    double deltaE = 0;
    double seconds = 0;

    void Add(const Score& score) {
        ++scored;
        psnr += score.psnr;
        deltaE += score.deltaE;
        seconds += score.seconds;
    }
    double Mean(double sum) const { return sum / static_cast<double>(scored); }
};

// Our runs whose time is kept: 4-bit, 256 tiles, 8-bit.
constexpr Column kTimed[] = {kFour, kFourBudget, kEight};

struct Kind {
    std::size_t count = 0;
    std::vector<Tally> columns;
    double seconds256[3] = {};
    double cpu256[3] = {};
    std::size_t count256 = 0;
};

// One picture's PSNR in every column, for the comparison with each peer.
struct PictureScores {
    std::string name;
    std::vector<std::optional<Score>> scores;
};

void PrintMeanCell(const Tally& tally, std::size_t count) {
    if (tally.scored == 0) {
        std::printf(" refused |");
        return;
    }
    std::printf(" %.2f / %.2f", tally.Mean(tally.psnr), tally.Mean(tally.deltaE));
    if (tally.scored < count) std::printf(" (%zu of %zu)", tally.scored, count);
    std::printf(" |");
}

// The pictures on which our column `ours` scores below the peer's, one a
// line, or the closest margin when there are none.
void PrintComparison(const Peer& peer, std::size_t peerColumn, std::size_t ours,
                     const std::vector<PictureScores>& pictures) {
    std::size_t compared = 0;
    std::vector<const PictureScores*> below;
    const PictureScores* closest = nullptr;
    const auto margin = [&](const PictureScores& p) {
        return p.scores[ours]->psnr - p.scores[peerColumn]->psnr;
    };
    for (const PictureScores& picture : pictures) {
        if (!picture.scores[peerColumn]) continue;
        ++compared;
        if (!closest || margin(picture) < margin(*closest)) closest = &picture;
        if (margin(picture) < 0) below.push_back(&picture);
    }
    std::printf("Kestrin vs %s (%s): ", peer.name.c_str(), kColumns[ours]);
    if (compared == 0) {
        std::printf("no picture scored\n");
    } else if (below.empty()) {
        std::printf("below on none of %zu pictures; closest %+.2f dB on %s\n", compared,
                    margin(*closest), closest->name.c_str());
    } else {
        std::printf("below on %zu of %zu pictures:\n", below.size(), compared);
        for (const PictureScores* p : below) {
            std::printf("  %s: %.2f < %.2f dB (%+.2f)\n", p->name.c_str(), p->scores[ours]->psnr,
                        p->scores[peerColumn]->psnr, margin(*p));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = 2;
    std::vector<Peer> peers;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        } else if ((arg == "--peer" || arg == "--peer-256" || arg == "--own" ||
                    arg == "--own-chosen") &&
                   i + 1 < argc) {
            const std::string peerFolder = argv[++i];
            const std::size_t equals = peerFolder.find('=');
            if (equals == std::string::npos || equals == 0) {
                std::fprintf(stderr, "%s wants NAME=DIR, not %s\n", arg.c_str(),
                             peerFolder.c_str());
                return 2;
            }
            std::optional<std::size_t> repeats;
            if (arg == "--own") repeats = kFour;
            if (arg == "--own-chosen") repeats = kFourChosen;
            peers.push_back({peerFolder.substr(0, equals), peerFolder.substr(equals + 1),
                             arg == "--peer-256", repeats});
        } else {
            files.push_back(arg);
        }
    }
    QuantizeSettings four;
    QuantizeSettings budget;
    budget.maxTiles = kBudget;
    QuantizeSettings fourChosen;
    fourChosen.backdrop = kestrin::Backdrop{};
    QuantizeSettings budgetChosen = budget;
    budgetChosen.backdrop = kestrin::Backdrop{};
    QuantizeSettings eight;
    eight.tileBits = 8;
    eight.paletteCount = 1;
    eight.colors = 256;
    std::vector<std::string> names(std::begin(kColumns), std::end(kColumns));
    for (const Peer& peer : peers) {
        names.push_back(peer.withinBudget ? peer.name + " 256 tiles" : peer.name);
    }

    std::printf("| picture | size |");
    for (const std::string& c : names) std::printf(" %s dB / dE |", c.c_str());
    std::printf(" s 4-bit | s 256 tiles | s 8-bit |");
    for (std::size_t p = 0; p < peers.size(); ++p)
        std::printf(" s %s |", names[kOwnColumns + p].c_str());
    std::printf("\n|---|---|");
    for (std::size_t c = 0; c < names.size() + 3 + peers.size(); ++c) std::printf("---|");
    std::printf("\n");
    std::map<std::string, Kind> kinds;
    std::vector<PictureScores> pictures;
    for (const std::string& file : files) {
        kestrin::DecodeResult decoded = kestrin::DecodePicture(kestrin::ReadFileBytes(file));
        if (!decoded.picture) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), decoded.error->what());
            return 1;
        }
        const kestrin::SourceImage& image = *decoded.picture;
        const std::vector<std::uint8_t> source = kestrin::PictureRgb(image);
        const std::string name = file.substr(file.find_last_of('/') + 1);
        const std::string stem = name.substr(0, name.find_last_of('.'));
        std::vector<std::optional<Score>> scores = {
            RunOurs(image, source, four, threads),
            RunOurs(image, source, budget, threads),
            RunOurs(image, source, fourChosen, threads),
            RunOurs(image, source, budgetChosen, threads),
            RunOurs(image, source, eight, threads),
            RunLibimagequant(source, image.width, image.height),
            Ceiling(source)};
        for (const Peer& peer : peers) {
            scores.push_back(RunPeer(peer, stem, source, image.width, image.height));
        }
        const std::string kindName = name.rfind("photo-", 0) == 0 ? "photos" : "game art";
        Kind& kind = kinds[kindName];
        kind.columns.resize(names.size());
        ++kind.count;
        std::printf("| %s | %dx%d |", name.c_str(), image.width, image.height);
        for (std::size_t c = 0; c < names.size(); ++c) {
            if (scores[c]) {
                std::printf(" %.2f / %.2f |", scores[c]->psnr, scores[c]->deltaE);
                kind.columns[c].Add(*scores[c]);
            } else {
                std::printf(" refused |");
            }
        }
        for (const Column c : kTimed) std::printf(" %.3f |", scores[c]->seconds);
        for (std::size_t c = kOwnColumns; c < names.size(); ++c) {
            if (scores[c]) {
                std::printf(" %.3f |", scores[c]->seconds);
            } else {
                std::printf(" |");
            }
        }
        std::printf("\n");
        std::fflush(stdout);
        if (image.width == 256 && image.height == 256) {
            ++kind.count256;
            for (std::size_t t = 0; t < std::size(kTimed); ++t) {
                kind.seconds256[t] += scores[kTimed[t]]->seconds;
                kind.cpu256[t] += scores[kTimed[t]]->cpuSeconds;
            }
        }
        pictures.push_back({name, std::move(scores)});
    }
    for (const auto& [name, kind] : kinds) {
        std::printf("| **mean, %s** (%zu) | |", name.c_str(), kind.count);
        for (const Tally& tally : kind.columns) PrintMeanCell(tally, kind.count);
        const auto n = static_cast<double>(kind.count);
        for (const Column c : kTimed) std::printf(" %.3f |", kind.columns[c].seconds / n);
        for (std::size_t c = kOwnColumns; c < names.size(); ++c) {
            const Tally& tally = kind.columns[c];
            if (tally.scored == 0) {
                std::printf(" |");
            } else {
                std::printf(" %.3f |", tally.Mean(tally.seconds));
            }
        }
        std::printf("\n");
    }
    for (const auto& [name, kind] : kinds) {
        if (kind.count256 == 0) continue;
        const auto n = static_cast<double>(kind.count256);
        std::printf(
            "%s, 256x256 on %u threads: %.3f s 4-bit, %.3f s 256 tiles, %.3f s 8-bit per "
            "picture (processor time %.3f s, %.3f s, %.3f s)\n",
            name.c_str(), threads, kind.seconds256[0] / n, kind.seconds256[1] / n,
            kind.seconds256[2] / n, kind.cpu256[0] / n, kind.cpu256[1] / n, kind.cpu256[2] / n);
    }

    // The methods side by side, as means over every picture of each kind.
    std::printf(
        "\n| method | photos dB / dE | game art dB / dE | s per picture |\n|---|---|---|---|\n");
    for (std::size_t c = 0; c < names.size(); ++c) {
        std::printf("| %s%s |", c < kLibimagequant ? "Kestrin " : "", names[c].c_str());
        Tally all;
        for (const char* kindName : {"photos", "game art"}) {
            const auto found = kinds.find(kindName);
            if (found == kinds.end()) {
                std::printf(" |");
                continue;
            }
            const Tally& tally = found->second.columns[c];
            PrintMeanCell(tally, found->second.count);
            all.scored += tally.scored;
            all.seconds += tally.seconds;
        }
        if (c == kCeiling || all.scored == 0) {
            std::printf(" |\n");
        } else {
            std::printf(" %.3f |\n", all.Mean(all.seconds));
        }
    }
    if (!peers.empty()) std::printf("\n");
    // Each peer beside ours of its job, as given and with the backdrop
    // chosen; Kestrin's own files beside the run they repeat.
    for (std::size_t p = 0; p < peers.size(); ++p) {
        const Peer& peer = peers[p];
        if (peer.repeats) {
            PrintComparison(peer, kOwnColumns + p, *peer.repeats, pictures);
            continue;
        }
        for (const Column ours : peer.withinBudget ? std::array{kFourBudget, kFourBudgetChosen}
                                                   : std::array{kFour, kFourChosen}) {
            PrintComparison(peer, kOwnColumns + p, ours, pictures);
        }
    }
    return 0;
}
