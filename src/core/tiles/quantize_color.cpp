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

// Lightness as CIEDE2000 weighs its steps: the integral of 1 / SL from 0,
// tabulated every tenth of a unit.
const std::array<double, 1002>& LightnessTable() {
    static const std::array<double, 1002> table = [] {
        std::array<double, 1002> values{};
        double sum = 0;
        for (std::size_t i = 1; i < values.size(); ++i) {
            for (int step = 0; step < 10; ++step) {
                const double l = (static_cast<double>(i - 1) * 10.0 + step + 0.5) / 100.0 - 50.0;
                sum += 0.01 / (1.0 + 0.015 * l * l / std::sqrt(20.0 + l * l));
            }
            values[i] = sum;
        }
        return values;
    }();
    return table;
}

// The perceptual part of a colour given in linear light (see the header).
ColorPoint PerceptualFromLinear(double red, double green, double blue) {
    const double x = (0.4124564 * red + 0.3575761 * green + 0.1804375 * blue) / 0.95047;
    const double y = 0.2126729 * red + 0.7151522 * green + 0.0721750 * blue;
    const double z = (0.0193339 * red + 0.1191920 * green + 0.9503041 * blue) / 1.08883;
    const auto f = [](double t) {
        return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
    };
    const double lightness = std::clamp(116.0 * f(y) - 16.0, 0.0, 100.0);
    const double a = 500.0 * (f(x) - f(y));
    const double b = 200.0 * (f(y) - f(z));
    const double c = std::sqrt(a * a + b * b);
    const double c7 = c * c * c * c * c * c * c;
    const double g = 0.5 * (1.0 - std::sqrt(c7 / (c7 + 6103515625.0)));
    const double a1 = (1.0 + g) * a;
    const double c1 = std::sqrt(a1 * a1 + b * b);
    // The integral of 1 / SC, with a steeper fall than SC's 0.045: measured on
    // the quantisation benchmark, 0.05 gives photos in 4-bit tiles both a
    // better PSNR and a better mean CIEDE2000 than 0.035 does.
    constexpr double kChromaFall = 0.05;
    const double scale = c1 > 0 ? std::log1p(kChromaFall * c1) / kChromaFall / c1 : 0.0;
    const auto& table = LightnessTable();
    const double at = lightness * 10.0;
    const auto i = static_cast<std::size_t>(at);
    const double lp = table[i] + (table[i + 1] - table[i]) * (at - static_cast<double>(i));
    return {static_cast<float>(lp / 100.0), static_cast<float>(scale * a1 / 100.0),
            static_cast<float>(scale * b / 100.0)};
}

}  // namespace

ColorPoint LightnessStep(float amount) {
    const auto rgb = static_cast<float>(kRgbWeight) * amount;
    return {amount, 0, 0, rgb, rgb, rgb};
}

ColorPoint ColorFromRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    const auto& linear = LinearTable();
    ColorPoint c = PerceptualFromLinear(linear[red], linear[green], linear[blue]);
    constexpr double kScale = kRgbWeight / 255.0;
    c.red = static_cast<float>(kScale * red);
    c.green = static_cast<float>(kScale * green);
    c.blue = static_cast<float>(kScale * blue);
    return c;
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
    color_.resize(std::size_t{1} << (bits_[0] + bits_[1] + bits_[2]));
    for (std::uint32_t word = 0; word < color_.size(); ++word) {
        std::uint8_t rgb[3];
        Rgb(static_cast<std::uint16_t>(word), rgb);
        color_[word] = ColorFromRgb(rgb[0], rgb[1], rgb[2]);
    }
}

std::uint16_t WordSpace::Nearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const {
    return static_cast<std::uint16_t>((std::uint32_t{nearestLevel_[0][red]} << shift_[0]) |
                                      (std::uint32_t{nearestLevel_[1][green]} << shift_[1]) |
                                      (std::uint32_t{nearestLevel_[2][blue]} << shift_[2]));
}

std::uint16_t WordSpace::NearestTo(const ColorPoint& color) const {
    // From the word nearest the point's RGB, one step at a time to whichever
    // of the 26 neighbouring words comes nearest, while one does: the
    // distance is smooth, so steps along one channel alone would stop in
    // the diagonal valleys the perceptual part makes.
    constexpr double kScale = 255.0 / kRgbWeight;
    const auto channel = [&](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v * kScale, 0.0, 255.0)));
    };
    std::uint16_t word = Nearest(channel(color.red), channel(color.green), channel(color.blue));
    float best = SquaredDistance(color, color_[word]);
    for (bool improved = true; improved;) {
        improved = false;
        const std::uint16_t from = word;
        for (int direction = 0; direction < 26; ++direction) {
            const std::int32_t next = Adjacent(from, direction);
            if (next < 0) continue;
            const float d = SquaredDistance(color, color_[static_cast<std::size_t>(next)]);
            if (d < best) best = d, word = static_cast<std::uint16_t>(next), improved = true;
        }
    }
    return word;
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

std::int32_t WordSpace::Adjacent(std::uint16_t word, int direction) const {
    // Directions 0-25 stand for the moves -1, 0, +1 of each channel, all but
    // standing still.
    const int move = direction < 13 ? direction : direction + 1;
    const int steps[3] = {move % 3 - 1, move / 3 % 3 - 1, move / 9 - 1};
    std::int32_t next = word;
    for (int c = 0; c < 3 && next >= 0; ++c) {
        if (steps[c] != 0) next = Neighbour(static_cast<std::uint16_t>(next), c, steps[c]);
    }
    return next;
}

}  // namespace kestrin
