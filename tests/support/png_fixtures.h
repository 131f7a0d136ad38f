// SPDX-License-Identifier: MIT
#pragma once

// A writer of small PNG files for tests and fuzz seeds, every field by hand:
// chunks with their CRC, and the pixel rows in a zlib stream of stored
// (uncompressed) deflate blocks, so that each byte of a fixture is known.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrin::fixtures {

using PngBytes = std::vector<std::uint8_t>;

inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P',  'N',  'G',
                                                              '\r', '\n', 0x1A, '\n'};

// The CRC-32 of PNG chunks and zlib's gzip cousin: reflected, polynomial
// 0xEDB88320, started and finished with all ones.
inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            entries[n] = c;
        }
        return entries;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

inline void PutBigEndian32(PngBytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Length, type, data and the CRC over type and data.
inline void AppendChunk(PngBytes& png, const std::string& type, const PngBytes& data) {
    PutBigEndian32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    PutBigEndian32(png, Crc32(png.data() + typeAt, png.size() - typeAt));
}

// A zlib stream holding `raw` in stored blocks of at most 65535 bytes.
inline PngBytes ZlibStored(const PngBytes& raw) {
    PngBytes stream = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        stream.push_back(last ? 1 : 0);
        stream.push_back(static_cast<std::uint8_t>(length));
        stream.push_back(static_cast<std::uint8_t>(length >> 8));
        stream.push_back(static_cast<std::uint8_t>(~length));
        stream.push_back(static_cast<std::uint8_t>(~length >> 8));
        stream.insert(stream.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                      raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < raw.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian32(stream, b << 16 | a);
    return stream;
}

struct PngParts {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = 2;
    std::uint8_t interlace = 0;
    // Red, green, blue per entry; no PLTE chunk when empty.
    PngBytes palette{};
    // The filtered rows exactly as compressed: each a filter byte and the
    // row's samples, most significant bits first.
    PngBytes rows{};
    // Chunks written between IHDR (and PLTE) and IDAT, as type and data.
    std::vector<std::pair<std::string, PngBytes>> extraChunks{};
};

inline PngBytes BuildPng(const PngParts& parts) {
    PngBytes png(kPngSignature.begin(), kPngSignature.end());
    PngBytes header;
    PutBigEndian32(header, parts.width);
    PutBigEndian32(header, parts.height);
    header.insert(header.end(), {parts.bitDepth, parts.colorType, 0, 0, parts.interlace});
    AppendChunk(png, "IHDR", header);
    if (!parts.palette.empty()) AppendChunk(png, "PLTE", parts.palette);
    for (const auto& [type, data] : parts.extraChunks) AppendChunk(png, type, data);
    AppendChunk(png, "IDAT", ZlibStored(parts.rows));
    AppendChunk(png, "IEND", {});
    return png;
}

// Rows of samples, each behind filter byte 0 (none).
inline PngBytes UnfilteredRows(const std::vector<PngBytes>& rows) {
    PngBytes data;
    for (const PngBytes& row : rows) {
        data.push_back(0);
        data.insert(data.end(), row.begin(), row.end());
    }
    return data;
}

// Where a fixture's first chunks sit: the signature, then IHDR's length and
// type, then its 13 data bytes and CRC.
inline constexpr std::size_t kPngWidthField = 16;
inline constexpr std::size_t kPngHeightField = 20;
inline constexpr std::size_t kPngIhdrCrcField = 29;
inline constexpr std::size_t kPngFirstChunkAfterIhdr = 33;

}  // namespace kestrin::fixtures
