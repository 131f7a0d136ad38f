// SPDX-License-Identifier: MIT
#pragma once

// The colour space the quantiser measures in, and the colour words it
// chooses from.
//
// A colour is a point in six dimensions, and distances are squared Euclidean
// distances between points. The first three are a CIELAB colour bent the
// way CIEDE2000 weighs small differences: lightness stretched by the integral
// of 1 / SL, so that steps near black and white count less than those in the
// middle; a* widened by 1 + G for colours near grey; chroma compressed
// logarithmically as 1 / SC does. Its distance follows CIEDE2000 far more
// closely than Oklab's does (on photo pixels and their neighbours, the spread
// of the ratio between the two falls from about 0.47 to 0.09 in log terms),
// while staying a plain Euclidean distance, so that a mean of colours is the
// entry that serves them best.
//
// The last three are the colour's own 8-bit RGB, scaled by kRgbWeight: PSNR
// measures squared RGB differences, which a perceptual distance alone lets
// grow in dark and saturated colours. Measured on the quantisation
// benchmark's photos in 4-bit tiles, with the rest of the quantiser as it
// then was: Oklab (chroma counted 1.5 times) gave 34.64 dB / 2.31 mean
// CIEDE2000, RGB alone 35.06 / 2.45, this space about 34.9 / 2.28.

#include <cstdint>
#include <vector>

#include "core/plan/export_settings.h"

namespace kestrin {

// How much a step of RGB counts beside a step of the perceptual part: 1 makes
// one level of 8-bit RGB weigh as much as 0.4 of a unit of CIEDE2000. On the
// benchmark's 4-bit photos 1.0 gave 35.19 dB / 2.10, 1.3 gives 35.26 / 2.15
// and 2.0 about 35.35 / 2.24; at 1.3 no game-art picture falls below the
// PSNR of the best other converter measured, as one did at 1.0.
inline constexpr double kRgbWeight = 1.3;

struct ColorPoint {
    // Perceptual lightness and the two colour axes, a unit of CIEDE2000 being
    // about 0.01.
    float l = 0;
    float a = 0;
    float b = 0;
    // 8-bit RGB divided by 255, times kRgbWeight.
    float red = 0;
    float green = 0;
    float blue = 0;

    ColorPoint& operator+=(const ColorPoint& o) {
        l += o.l, a += o.a, b += o.b, red += o.red, green += o.green, blue += o.blue;
        return *this;
    }
    friend ColorPoint operator-(const ColorPoint& p, const ColorPoint& q) {
        return {p.l - q.l, p.a - q.a, p.b - q.b, p.red - q.red, p.green - q.green, p.blue - q.blue};
    }
    friend ColorPoint operator*(const ColorPoint& p, float s) {
        return {p.l * s, p.a * s, p.b * s, p.red * s, p.green * s, p.blue * s};
    }
};

inline float SquaredDistance(const ColorPoint& p, const ColorPoint& q) {
    const float dl = p.l - q.l;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    const float dr = p.red - q.red;
    const float dg = p.green - q.green;
    const float du = p.blue - q.blue;
    return dl * dl + da * da + db * db + dr * dr + dg * dg + du * du;
}

// Weighted sums of colours, for their mean. Summed in double, in the order
// given, so that the mean is the same on every machine.
struct ColorSum {
    double v[6] = {};
    double weight = 0;

    void Add(const ColorPoint& c, double w) {
        v[0] += w * c.l, v[1] += w * c.a, v[2] += w * c.b;
        v[3] += w * c.red, v[4] += w * c.green, v[5] += w * c.blue;
        weight += w;
    }
    ColorPoint Mean() const {
        const auto at = [&](int i) { return static_cast<float>(v[i] / weight); };
        return {at(0), at(1), at(2), at(3), at(4), at(5)};
    }
};

// A step of lightness, in both parts, for ordered dithering.
ColorPoint LightnessStep(float amount);

ColorPoint ColorFromRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The colour words of one output format (BGR555, or RGB565), each with its
// widened RGB and its colour point, and the way back from a point to a word.
class WordSpace {
  public:
    explicit WordSpace(ColorFormat format);

    std::uint32_t WordCount() const { return static_cast<std::uint32_t>(color_.size()); }
    // The word whose widened channels lie nearest the given ones, channel by
    // channel.
    std::uint16_t Nearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;
    // The word whose point lies nearest `color` (which need not be a colour's
    // own point, as with a mean).
    std::uint16_t NearestTo(const ColorPoint& color) const;
    const ColorPoint& Color(std::uint16_t word) const { return color_[word]; }
    // Red, green and blue widened to 8 bits.
    void Rgb(std::uint16_t word, std::uint8_t* rgb) const;
    // The word with channel `channel` (0 red, 1 green, 2 blue) moved by `step`
    // levels, or -1 past either end.
    std::int32_t Neighbour(std::uint16_t word, int channel, int step) const;
    // The word one level away in direction `direction` (0-25) of the 26
    // that move one, two or three channels, or -1 past an end.
    std::int32_t Adjacent(std::uint16_t word, int direction) const;

  private:
    int shift_[3];
    int bits_[3];
    std::uint8_t nearestLevel_[3][256];
    std::vector<ColorPoint> color_;
};

}  // namespace kestrin
