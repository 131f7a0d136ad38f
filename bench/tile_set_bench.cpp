// SPDX-License-Identifier: MIT
// De-duplication of a 4096 x 4096 background (262,144 tiles) against the
// plain export of the same picture, both in memory and in both output forms,
// interleaved so that the machine's other work falls on both alike. Prints
// the medians and their ratio.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/files/export_target.h"
#include "core/plan/export_command.h"
#include "large_picture.h"

namespace kestrin::bench {
namespace {

// 64 motifs, each cell one of them in one of the four mirror forms: 256
// distinct tiles, 64 once mirrors count.
SourceImage RepeatedTiles() {
    SourceImage image;
    image.name = "tiles";
    image.width = kLargeSide;
    image.height = kLargeSide;
    image.bitsPerPixel = 8;
    image.bytesPerRow = kLargeSide;
    image.paletteCount = 256;
    // The palette takes four bytes for each of its 256 entries, all alike. The variety lies in the
    // pixel indices, which are drawn at random below.
    image.palette = std::vector<std::uint8_t>(1024, 0x40);
    // The fixed seed matters: the standard defines the sequence of mt19937, so each run of the
    // program builds the same picture and its times can be compared with earlier ones.
    std::mt19937 random(7);
    std::vector<std::array<std::uint8_t, 64>> motifs(64);
    for (auto& motif : motifs) {
        for (auto& value : motif) value = static_cast<std::uint8_t>(random());
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kLargeSide) * kLargeSide);
    // The side must be a multiple of 8, or the pixels past the last whole cell would stay zero.
    // 4096 gives 512 cells a side, hence 262,144 tiles.
    const int cells = kLargeSide / 8;
    for (int cy = 0; cy < cells; ++cy) {
        for (int cx = 0; cx < cells; ++cx) {
            const auto& motif = motifs[random() % motifs.size()];
            const unsigned form = random() % 4;
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // Bit 0 of form mirrors left to right and bit 1 top to bottom. With form 3,
                    // the cell's top left pixel (x = 0, y = 0) reads sx = 7, sy = 7, the motif's
                    // last value, 63.
                    const int sx = (form & 1) != 0 ? 7 - x : x;
                    const int sy = (form & 2) != 0 ? 7 - y : y;
                    pixels[static_cast<std::size_t>(cy * 8 + y) * kLargeSide +
                           static_cast<std::size_t>(cx * 8 + x)] =
                        motif[static_cast<std::size_t>(sy * 8 + sx)];
                }
            }
        }
    }
    image.pixels = std::move(pixels);
    return image;
}

// The time covers building the target and the export. The clock is read before target and result
// are destroyed, so freeing them is not counted. A failed export throws, so that its time never
// enters a median.
double SecondsOf(SourceImage& image, const ExportSettings& settings) {
    const auto start = std::chrono::steady_clock::now();
    MemoryTarget target;
    const ExportResult result = RunExport(image, image.name, settings, target);
    if (!result.written) throw std::runtime_error(result.message);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy, since sorting reorders it. The list must not be empty; for 21 values it returns
// index 10, the true middle, while an even count would give the upper of the two middle values.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace
}  // namespace kestrin::bench

int main() {
    using namespace kestrin;
    SourceImage image = bench::RepeatedTiles();
    for (const OutputKind output : {OutputKind::Binary, OutputKind::CSource}) {
        ExportSettings plain;
        plain.outputKind = output;
        // Copied after the output form is set, so that the runs differ in dedup alone.
        ExportSettings exact = plain;
        exact.tiles.dedup = TileDedup::Exact;
        ExportSettings flips = plain;
        flips.tiles.dedup = TileDedup::Flips;
        std::vector<double> plainTimes, exactTimes, flipTimes;
        for (int run = 0; run < 21; ++run) {
            plainTimes.push_back(bench::SecondsOf(image, plain));
            exactTimes.push_back(bench::SecondsOf(image, exact));
            flipTimes.push_back(bench::SecondsOf(image, flips));
        }
        const double p = bench::Median(plainTimes);
        const double e = bench::Median(exactTimes);
        const double f = bench::Median(flipTimes);
        // Ratios are taken against the plain median: 100 ms plain and 140 ms flips print 1.40x.
        // The bound in brackets is only printed, and the exit status does not depend on it.
        std::printf(
            "dedup 4096x4096 %s: plain %.1f ms; exact %.1f ms (%.2fx); flips %.1f ms "
            "(%.2fx)  [flips <= 1.5x]\n",
            output == OutputKind::Binary ? "binary" : "text", p * 1e3, e * 1e3, e / p, f * 1e3,
            f / p);
    }
}
