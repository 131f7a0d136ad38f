// SPDX-License-Identifier: MIT
#pragma once

// The colour space the quantiser measures in, and the colour words it
// chooses from.
//
// Distances are squared Euclidean distances in Oklab. Oklab is as uniform as
// CIELAB for the small differences that decide between neighbouring palette
// entries, keeps hue straight where CIELAB bends blues towards purple (which
// matters when a mean of colours becomes a palette entry), and needs no white
// point or piecewise formula, so a plain squared distance is both meaningful
// and cheap enough for the inner loops.
//
// Its two colour axes are stretched by kChroma: with plain Oklab the
// quantiser spends too many entries on small steps of lightness and lets hue
// and saturation drift, which CIEDE2000 and the eye weigh more. Measured on
// the quantisation benchmark, 1.5 lowers the mean CIEDE2000 of 4-bit tiles by
// about a twentieth and raises their PSNR as well; 2 and beyond lose PSNR.

#include <cstdint>
#include <vector>

#include "core/plan/export_settings.h"

namespace kestrin {

// How much farther apart a and b count than lightness.
inline constexpr double kChroma = 1.5;

// An Oklab colour, a and b scaled by kChroma.
struct Oklab {
    float l = 0;
    float a = 0;
    float b = 0;
};

inline float SquaredDistance(const Oklab& p, const Oklab& q) {
    const float dl = p.l - q.l;
    const float da = p.a - q.a;
    const float db = p.b - q.b;
    return dl * dl + da * da + db * db;
}

Oklab OklabFromRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// The colour words of one output format (BGR555, or RGB565), each with its
// widened RGB and its Oklab, and the way back from a colour to a word.
class WordSpace {
  public:
    explicit WordSpace(ColorFormat format);

    std::uint32_t WordCount() const { return static_cast<std::uint32_t>(lab_.size()); }
    // The word whose widened channels lie nearest the given ones, channel by
    // channel.
    std::uint16_t Nearest(std::uint8_t red, std::uint8_t green, std::uint8_t blue) const;
    std::uint16_t NearestToLab(const Oklab& color) const;
    const Oklab& Lab(std::uint16_t word) const { return lab_[word]; }
    // Red, green and blue widened to 8 bits.
    void Rgb(std::uint16_t word, std::uint8_t* rgb) const;
    // The word with channel `channel` (0 red, 1 green, 2 blue) moved by `step`
    // levels, or -1 past either end.
    std::int32_t Neighbour(std::uint16_t word, int channel, int step) const;

  private:
    int shift_[3];
    int bits_[3];
    std::uint8_t nearestLevel_[3][256];
    std::vector<Oklab> lab_;
};

}  // namespace kestrin
