#pragma once

// A small writer of BMP files for fixtures that no encoder writes: every field
// is set by hand, and the file header's offset and size follow from the parts.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrin::testing {

// Byte positions of the fields that fixtures patch.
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
    Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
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

}  // namespace kestrin::testing
