// SPDX-License-Identifier: MIT
// Quantisation quality and speed: for each picture named on the command line
// (24-bit BMP or PNG files, whose names start "photo-" or "art-"), the PSNR and
// mean CIEDE2000 of
//   - 4-bit tiles, 16 sub-palettes of 15 colours and index 0, no dither;
//   - the same within a budget of 256 tiles;
//   - 8-bit tiles over one palette of 255 colours and index 0;
//   - libimagequant's 256 colours, told that the output keeps 5 bits, with
//     its palette rounded to BGR555 as the console would show it;
//   - every pixel rounded to BGR555 (the ceiling);
// with the time per picture of the 4-bit, budget and 8-bit runs on the threads given
// by --threads (default 2), and the processor time they took over all
// threads. Prints a Markdown table and the means per kind.

#include <libimagequant.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "core/picture/picture_rgb.h"
#include "core/tiles/quantize.h"
#include "input/picture_decoder.h"
#include "input/picture_loader.h"

namespace {

using kestrin::QuantizedPicture;
using kestrin::QuantizeSettings;

std::uint8_t Widen5(unsigned v) {
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}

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
                const std::uint16_t word = q.palettes[m.bank * q.entriesPerPalette + index];
                const std::size_t at =
                    (((cell / q.tilesAcross) * 8 + y) * width + (cell % q.tilesAcross) * 8 + x) * 3;
                rgb[at] = Widen5(word & 31u);
                rgb[at + 1] = Widen5((word >> 5) & 31u);
                rgb[at + 2] = Widen5((word >> 10) & 31u);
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

std::uint8_t Nearest5(std::uint8_t v) {
    unsigned best = 0;
    int gap = 256;
    for (unsigned level = 0; level < 32; ++level) {
        const int g = std::abs(int{Widen5(level)} - int{v});
        if (g < gap) gap = g, best = level;
    }
    return Widen5(best);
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
        shown[i * 3] = Nearest5(c.r), shown[i * 3 + 1] = Nearest5(c.g),
                  shown[i * 3 + 2] = Nearest5(c.b);
    }
    liq_result_destroy(result);
    liq_image_destroy(image);
    liq_attr_destroy(attr);
    return Measure(source, shown, took.count());
}

Score Ceiling(const std::vector<std::uint8_t>& source) {
    std::vector<std::uint8_t> shown(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) shown[i] = Nearest5(source[i]);
    return Measure(source, shown);
}

const char* kColumns[] = {"4-bit 16x15", "4-bit 256 tiles", "8-bit 255", "libimagequant 256",
                          "BGR555 ceiling"};
constexpr std::size_t kColumnCount = 5;

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = 2;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::atoi(argv[++i]));
        } else {
            files.push_back(arg);
        }
    }
    QuantizeSettings four;
    QuantizeSettings budget;
    budget.maxTiles = 256;
    QuantizeSettings eight;
    eight.tileBits = 8;
    eight.paletteCount = 1;
    eight.colors = 256;

    std::printf("| picture | size |");
    for (const char* c : kColumns) std::printf(" %s dB / dE |", c);
    std::printf(" s 4-bit | s 256 tiles | s 8-bit |\n|---|---|");
    for (std::size_t c = 0; c < kColumnCount + 3; ++c) std::printf("---|");
    std::printf("\n");
    struct Sum {
        std::size_t count = 0;
        double psnr[kColumnCount] = {};
        double deltaE[kColumnCount] = {};
        // 4-bit, 256 tiles, 8-bit.
        double seconds[3] = {};
        double seconds256[3] = {};
        double cpu256[3] = {};
        std::size_t count256 = 0;
    };
    std::map<std::string, Sum> sums;
    for (const std::string& file : files) {
        kestrin::DecodeResult decoded = kestrin::DecodePicture(kestrin::ReadFileBytes(file));
        if (!decoded.picture) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), decoded.error->what());
            return 1;
        }
        const kestrin::SourceImage& image = *decoded.picture;
        const std::vector<std::uint8_t> source = kestrin::PictureRgb(image);
        const Score scores[kColumnCount] = {
            RunOurs(image, source, four, threads), RunOurs(image, source, budget, threads),
            RunOurs(image, source, eight, threads),
            RunLibimagequant(source, image.width, image.height), Ceiling(source)};
        const std::string name = file.substr(file.find_last_of('/') + 1);
        const std::string kind = name.rfind("photo-", 0) == 0 ? "photos" : "game art";
        Sum& sum = sums[kind];
        ++sum.count;
        std::printf("| %s | %dx%d |", name.c_str(), image.width, image.height);
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            std::printf(" %.2f / %.2f |", scores[c].psnr, scores[c].deltaE);
            sum.psnr[c] += scores[c].psnr;
            sum.deltaE[c] += scores[c].deltaE;
        }
        std::printf(" %.3f | %.3f | %.3f |\n", scores[0].seconds, scores[1].seconds,
                    scores[2].seconds);
        std::fflush(stdout);
        const bool square = image.width == 256 && image.height == 256;
        if (square) ++sum.count256;
        for (std::size_t c = 0; c < 3; ++c) {
            sum.seconds[c] += scores[c].seconds;
            if (square) {
                sum.seconds256[c] += scores[c].seconds;
                sum.cpu256[c] += scores[c].cpuSeconds;
            }
        }
    }
    for (const auto& [kind, sum] : sums) {
        const auto n = static_cast<double>(sum.count);
        std::printf("| **mean, %s** (%zu) | |", kind.c_str(), sum.count);
        for (std::size_t c = 0; c < kColumnCount; ++c) {
            std::printf(" %.2f / %.2f |", sum.psnr[c] / n, sum.deltaE[c] / n);
        }
        std::printf(" %.3f | %.3f | %.3f |\n", sum.seconds[0] / n, sum.seconds[1] / n,
                    sum.seconds[2] / n);
    }
    for (const auto& [kind, sum] : sums) {
        if (sum.count256 == 0) continue;
        const auto n = static_cast<double>(sum.count256);
        std::printf(
            "%s, 256x256 on %u threads: %.3f s 4-bit, %.3f s 256 tiles, %.3f s 8-bit per "
            "picture (processor time %.3f s, %.3f s, %.3f s)\n",
            kind.c_str(), threads, sum.seconds256[0] / n, sum.seconds256[1] / n,
            sum.seconds256[2] / n, sum.cpu256[0] / n, sum.cpu256[1] / n, sum.cpu256[2] / n);
    }
    return 0;
}
