// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/picture/source_image.h"

namespace kestrin::test {

struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The geometry every picture builder starts from; the buffers are left absent.
inline SourceImage EmptyPicture(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel,
                                std::string name) {
    SourceImage image;
    image.name = std::move(name);
    image.width = width;
    image.height = height;
    image.bitsPerPixel = bitsPerPixel;
    image.bytesPerRow = static_cast<std::int32_t>(BytesPerRowFor(width, bitsPerPixel));
    return image;
}

// A 24-bit picture in the layout the loader produces: blue, green, red per
// pixel, rows padded to an even length.
inline SourceImage Picture24(std::int32_t width, std::int32_t height,
                             const std::function<Color(int x, int y)>& colorAt,
                             std::string name = "pic") {
    SourceImage image = EmptyPicture(width, height, 24, std::move(name));
    std::vector<std::uint8_t> pixels(
        static_cast<std::size_t>(image.bytesPerRow) * static_cast<std::size_t>(height),
        0xEE);  // filler bytes must never show up
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color c = colorAt(x, y);
            const auto at = static_cast<std::size_t>(y * image.bytesPerRow + x * 3);
            pixels[at] = c.blue;
            pixels[at + 1] = c.green;
            pixels[at + 2] = c.red;
        }
    }
    image.pixels = std::move(pixels);
    return image;
}

// A 16- or 32-bit picture from its raw little-endian pixel words.
inline SourceImage PictureWords(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel,
                                const std::function<std::uint32_t(int x, int y)>& wordAt,
                                std::string name = "pic") {
    SourceImage image = EmptyPicture(width, height, bitsPerPixel, std::move(name));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image.bytesPerRow) *
                                     static_cast<std::size_t>(height));
    const int bytesPerPixel = bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = wordAt(x, y);
            for (int b = 0; b < bytesPerPixel; ++b) {
                pixels[static_cast<std::size_t>(y * image.bytesPerRow + x * bytesPerPixel + b)] =
                    static_cast<std::uint8_t>(word >> (8 * b));
            }
        }
    }
    image.pixels = std::move(pixels);
    return image;
}

// An indexed picture; indices are packed with the leftmost pixel in the most
// significant bits, as BMP files and the loader hold them. Palette entries not
// given are a grey ramp that no test uses as its transparent colour.
inline SourceImage PictureIndexed(std::int32_t width, std::int32_t height,
                                  std::uint16_t bitsPerPixel,
                                  const std::function<std::uint8_t(int x, int y)>& indexAt,
                                  const std::vector<Color>& colors = {}, std::string name = "pic") {
    SourceImage image = EmptyPicture(width, height, bitsPerPixel, std::move(name));
    image.paletteCount = 1 << bitsPerPixel;
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < image.paletteCount; ++i) {
        const Color c =
            static_cast<std::size_t>(i) < colors.size()
                ? colors[static_cast<std::size_t>(i)]
                : Color{static_cast<std::uint8_t>(i), 0x80, static_cast<std::uint8_t>(255 - i)};
        palette.insert(palette.end(), {c.blue, c.green, c.red, 0});
    }
    image.palette = std::move(palette);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(image.bytesPerRow) *
                                     static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int bit = x * bitsPerPixel;
            const int shift = 8 - bitsPerPixel - bit % 8;
            auto& byte = pixels[static_cast<std::size_t>(y * image.bytesPerRow + bit / 8)];
            byte = static_cast<std::uint8_t>(byte | indexAt(x, y) << shift);
        }
    }
    image.pixels = std::move(pixels);
    return image;
}

// The worked example: top row red, green, blue; bottom row white, black and
// red 0x12, green 0x34, blue 0x56.
inline SourceImage WorkedExample(std::string name = "pic") {
    static const Color colors[2][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                       {{255, 255, 255}, {0, 0, 0}, {0x12, 0x34, 0x56}}};
    return Picture24(
        3, 2, [](int x, int y) { return colors[y][x]; }, std::move(name));
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes.push_back(static_cast<char>(v));
    return bytes;
}

}  // namespace kestrin::test
