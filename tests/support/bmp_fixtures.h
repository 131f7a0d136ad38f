// SPDX-License-Identifier: MIT
#pragma once

// Writers of BMP files for tests and benchmarks. BuildBmp takes every field by
// hand, for fixtures that no encoder writes; BuildPictureBmp packs a picture's
// rows and hands them to BuildBmp. Both derive the file header's offset and
// size from the parts.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "scratch_files.h"

namespace kestrin::fixtures {

// Byte positions of the fields that fixtures patch.
inline constexpr std::size_t kFileSizeField = 2;
inline constexpr std::size_t kPixelOffsetField = 10;
inline constexpr std::size_t kHeaderSizeField = 14;
inline constexpr std::size_t kWidthField = 18;
inline constexpr std::size_t kHeightField = 22;
inline constexpr std::size_t kPlanesField = 26;
inline constexpr std::size_t kBitsField = 28;
inline constexpr std::size_t kCompressionField = 30;
inline constexpr std::size_t kImageSizeField = 34;
inline constexpr std::size_t kDensityField = 38;
inline constexpr std::size_t kColorsUsedField = 46;
inline constexpr std::size_t kColorsImportantField = 50;
inline constexpr std::size_t kMasksField = 54;

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& bytes, std::size_t at, std::uint32_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void Put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    Put16(bytes, at, value & 0xFFFFu);
    Put16(bytes, at + 2, value >> 16);
}

struct BmpParts {
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: rows stored top first
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    // Red, green, blue (and alpha): after a 40-byte header, or inside a longer one.
    std::vector<std::uint32_t> masks{};
    // The colour table exactly as stored (3 or 4 bytes an entry).
    Bytes colorTable{};
    // The pixel data exactly as stored: padded rows, or an RLE stream.
    Bytes pixelData{};
};

inline Bytes BuildBmp(const BmpParts& parts) {
    Bytes bytes(14 + parts.headerSize, 0);
    bytes.reserve(bytes.size() + 4 * parts.masks.size() + parts.colorTable.size() +
                  parts.pixelData.size());
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, kHeaderSizeField, parts.headerSize);
    if (parts.headerSize == 12) {
        Put16(bytes, 18, static_cast<std::uint32_t>(parts.width));
        Put16(bytes, 20, static_cast<std::uint32_t>(parts.height));
        Put16(bytes, 22, 1);
        Put16(bytes, 24, parts.bitsPerPixel);
    } else {
        Put32(bytes, kWidthField, static_cast<std::uint32_t>(parts.width));
        Put32(bytes, kHeightField, static_cast<std::uint32_t>(parts.height));
        Put16(bytes, kPlanesField, 1);
        Put16(bytes, kBitsField, parts.bitsPerPixel);
        Put32(bytes, kCompressionField, parts.compression);
        Put32(bytes, kImageSizeField, static_cast<std::uint32_t>(parts.pixelData.size()));
        Put32(bytes, kDensityField, 2835);
        Put32(bytes, kDensityField + 4, 2835);
        Put32(bytes, kColorsUsedField, parts.colorsUsed);
    }
    for (std::size_t i = 0; i < parts.masks.size(); ++i) {
        if (parts.headerSize == 40) {
            bytes.resize(bytes.size() + 4);
        }
        Put32(bytes, kMasksField + 4 * i, parts.masks[i]);
    }
    bytes.insert(bytes.end(), parts.colorTable.begin(), parts.colorTable.end());
    Put32(bytes, kPixelOffsetField, static_cast<std::uint32_t>(bytes.size()));
    bytes.insert(bytes.end(), parts.pixelData.begin(), parts.pixelData.end());
    Put32(bytes, kFileSizeField, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// Rows as stored in a file: each padded with zeros to a multiple of 4 bytes.
inline Bytes PaddedRows(const std::vector<Bytes>& rows) {
    Bytes data;
    for (const Bytes& row : rows) {
        data.insert(data.end(), row.begin(), row.end());
        data.resize(data.size() + (4 - row.size() % 4) % 4, 0);
    }
    return data;
}

// A colour table of 4-byte entries, each given as 0xBBGGRRXX: blue, green, red,
// reserved, written in that order.
inline Bytes ColorTable(const std::vector<std::uint32_t>& bgrx) {
    Bytes table;
    for (const std::uint32_t entry : bgrx) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            table.push_back(static_cast<std::uint8_t>(entry >> shift));
        }
    }
    return table;
}

// An uncompressed picture behind a 40-byte header.
struct BmpPicture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 8;
    // Blue, green, red, reserved per entry. Fewer than 2^bitsPerPixel entries
    // are announced in biClrUsed.
    Bytes palette;
    // The pixel at (x, y), y = 0 the top row: an index up to 8 bits, the word
    // as stored at 16 bits, 0x00RRGGBB at 24 and 32 bits.
    std::function<std::uint32_t(int x, int y)> pixel;
    bool topDown = false;
};

inline Bytes BuildPictureBmp(const BmpPicture& picture) {
    const int bpp = picture.bitsPerPixel;
    const std::size_t rowBytes =
        (static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(bpp) + 31) / 32 * 4;
    const std::size_t entries = picture.palette.size() / 4;
    const bool fullTable = bpp <= 8 && entries == (std::size_t{1} << bpp);

    Bytes pixelData(rowBytes * static_cast<std::size_t>(picture.height), 0);
    for (int row = 0; row < picture.height; ++row) {
        const int y = picture.topDown ? row : picture.height - 1 - row;
        std::uint8_t* line = pixelData.data() + rowBytes * static_cast<std::size_t>(row);
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t value = picture.pixel(x, y);
            const std::size_t bit = static_cast<std::size_t>(x) * static_cast<std::size_t>(bpp);
            if (bpp < 8) {
                const int shift = 8 - bpp - static_cast<int>(bit % 8);
                line[bit / 8] = static_cast<std::uint8_t>(line[bit / 8] | (value << shift));
            } else if (bpp == 8) {
                line[bit / 8] = static_cast<std::uint8_t>(value);
            } else if (bpp == 16) {
                line[bit / 8] = static_cast<std::uint8_t>(value);
                line[bit / 8 + 1] = static_cast<std::uint8_t>(value >> 8);
            } else {
                line[bit / 8] = static_cast<std::uint8_t>(value);
                line[bit / 8 + 1] = static_cast<std::uint8_t>(value >> 8);
                line[bit / 8 + 2] = static_cast<std::uint8_t>(value >> 16);
            }
        }
    }
    return BuildBmp({.width = picture.width,
                     .height = picture.topDown ? -picture.height : picture.height,
                     .bitsPerPixel = static_cast<std::uint16_t>(bpp),
                     .colorsUsed = fullTable ? 0 : static_cast<std::uint32_t>(entries),
                     .colorTable = picture.palette,
                     .pixelData = std::move(pixelData)});
}

// A palette of `count` distinct colours.
inline Bytes RampPalette(int count) {
    Bytes palette;
    for (int i = 0; i < count; ++i) {
        palette.push_back(static_cast<std::uint8_t>(i * 7));
        palette.push_back(static_cast<std::uint8_t>(255 - i));
        palette.push_back(static_cast<std::uint8_t>(i * 3 + 1));
        palette.push_back(0);
    }
    return palette;
}

}  // namespace kestrin::fixtures
