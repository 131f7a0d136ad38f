// SPDX-License-Identifier: MIT
#include "core/tiles/quantize_color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "core/picture/pixel_format.h"

namespace kestrin {
namespace {

double LinearFromEncoded(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double EncodedFromLinear(double value) {
    if (value <= 0.0) return 0.0;
    if (value >= 1.0) return 1.0;
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
}

// Linear light of every 8-bit channel value; worked out in double so that the
// rounding to float is the same wherever the library's pow differs by an ulp.
const std::array<double, 256>& LinearTable() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int v = 0; v < 256; ++v)
            values[static_cast<std::size_t>(v)] = LinearFromEncoded(v / 255.0);
        return values;
    }();
    return table;
}

Oklab OklabFromLinear(double red, double green, double blue) {
    const double l = std::cbrt(0.4122214708 * red + 0.5363325363 * green + 0.0514459929 * blue);
    const double m = std::cbrt(0.2119034982 * red + 0.6806995451 * green + 0.1073969566 * blue);
    const double s = std::cbrt(0.0883024619 * red + 0.2817188376 * green + 0.6299787005 * blue);
    return {static_cast<float>(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s),
            static_cast<float>(kChroma * (1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s)),
            static_cast<float>(kChroma * (0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s))};
}

}  // namespace

Oklab OklabFromRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const auto& linear = LinearTable();
    return OklabFromLinear(linear[red], linear[green], linear[blue]);
}

WordSpace::WordSpace(ColorFormat format) {
    // Red, green, blue: where each channel sits in the word and how wide it is.
    if (format == ColorFormat::Rgb565) {
        shift_[0] = 11, shift_[1] = 5, shift_[2] = 0;
        bits_[0] = 5, bits_[1] = 6, bits_[2] = 5;
    } else {
        shift_[0] = 0, shift_[1] = 5, shift_[2] = 10;
        bits_[0] = 5, bits_[1] = 5, bits_[2] = 5;
    }
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t levels = 1u << bits_[c];
        for (int v = 0; v < 256; ++v) {
            std::uint32_t best = 0;
            int bestGap = 256;
            for (std::uint32_t level = 0; level < levels; ++level) {
                const int gap = std::abs(int{WidenChannel(level, bits_[c])} - v);
                if (gap < bestGap) best = level, bestGap = gap;
            }
            nearestLevel_[c][v] = static_cast<std::uint8_t>(best);
        }
    }
    lab_.resize(std::size_t{1} << (bits_[0] + bits_[1] + bits_[2]));
    for (std::uint32_t word = 0; word < lab_.size(); ++word) {
        std::uint8_t rgb[3];
        Rgb(static_cast<std::uint16_t>(word), rgb);
        lab_[word] = OklabFromRgb(rgb[0], rgb[1], rgb[2]);
    }
}

std::uint16_t WordSpace::Nearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    return static_cast<std::uint16_t>((std::uint32_t{nearestLevel_[0][red]} << shift_[0]) |
                                      (std::uint32_t{nearestLevel_[1][green]} << shift_[1]) |
                                      (std::uint32_t{nearestLevel_[2][blue]} << shift_[2]));
}

std::uint16_t WordSpace::NearestToLab(const Oklab& color) const {
    const double a = color.a / kChroma;
    const double b = color.b / kChroma;
    const double l = color.l + 0.3963377774 * a + 0.2158037573 * b;
    const double m = color.l - 0.1055613458 * a - 0.0638541728 * b;
    const double s = color.l - 0.0894841775 * a - 1.2914855480 * b;
    const double l3 = l * l * l;
    const double m3 = m * m * m;
    const double s3 = s * s * s;
    const double linear[3] = {4.0767416621 * l3 - 3.3077115913 * m3 + 0.2309699292 * s3,
                              -1.2684380046 * l3 + 2.6097574011 * m3 - 0.3413193965 * s3,
                              -0.0041960863 * l3 - 0.7034186147 * m3 + 1.7076147010 * s3};
    std::uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) {
        rgb[c] = static_cast<std::uint8_t>(std::lround(EncodedFromLinear(linear[c]) * 255.0));
    }
    return Nearest(rgb[0], rgb[1], rgb[2]);
}

void WordSpace::Rgb(std::uint16_t word, std::uint8_t* rgb) const {
    for (int c = 0; c < 3; ++c) {
        rgb[c] =
            WidenChannel((std::uint32_t{word} >> shift_[c]) & ((1u << bits_[c]) - 1), bits_[c]);
    }
}

std::int32_t WordSpace::Neighbour(std::uint16_t word, int channel, int step) const {
    const int level =
        static_cast<int>((std::uint32_t{word} >> shift_[channel]) & ((1u << bits_[channel]) - 1));
    const int moved = level + step;
    if (moved < 0 || moved >= (1 << bits_[channel])) return -1;
    return static_cast<std::int32_t>(
        (std::uint32_t{word} & ~(((1u << bits_[channel]) - 1) << shift_[channel])) |
        (static_cast<std::uint32_t>(moved) << shift_[channel]));
}

}  // namespace kestrin
