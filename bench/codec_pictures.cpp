// SPDX-License-Identifier: MIT
#include "codec_pictures.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "bmp_fixtures.h"

namespace kestrin::bench {

namespace {

// Builds a BMP backwards from the tile data that a tile export should find in it. The bytes are
// drawn first, in tile order, and then each is put at the pixel where cutting the picture into 8x8
// tiles reads it back in that order. The seed is fixed, so one content gives the same file on
// every call.
constexpr std::uint32_t kTilesAcross = 513;
constexpr std::uint32_t kTilesDown = 511;
constexpr std::uint32_t kTileSide = 8;
constexpr std::uint32_t kTileBytes = kTileSide * kTileSide;

// One xorshift32 step. The state must start nonzero, since zero maps to itself.
std::uint32_t Next(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The bytes as the export lays them out: tile after tile, row by row.
std::vector<std::uint8_t> TileData(CodecContent content) {
    std::vector<std::uint8_t> data(std::size_t{kTilesAcross} * kTilesDown * kTileBytes);
    std::uint32_t state = 0x6C8E9CF5u;
    if (content == CodecContent::Noise) {
        for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(Next(state) >> 24);
        return data;
    }
    for (std::size_t at = 0; at < data.size();) {
        // The length is drawn before the value. Neighbouring runs may draw the same value and
        // join, and the last is cut at the end of the data.
        const std::size_t length = 1 + Next(state) % 1024;
        const auto value = static_cast<std::uint8_t>(Next(state) % 16);
        for (const std::size_t end = std::min(data.size(), at + length); at < end; ++at) {
            data[at] = value;
        }
    }
    return data;
}

}  // namespace

std::vector<std::uint8_t> CodecPictureBytes(CodecContent content) {
    const std::vector<std::uint8_t> tiles = TileData(content);
    const std::uint32_t width = kTilesAcross * kTileSide;  // a multiple of 4: no row padding
    const std::uint32_t height = kTilesDown * kTileSide;
    fixtures::Bytes colorTable;
    for (std::uint32_t i = 0; i < 256; ++i) {
        colorTable.insert(colorTable.end(),
                          {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 7), 0});
    }
    // Rows stored top first, so that row y of the picture is row y of the data.
    fixtures::Bytes pixelData(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Pixel (9, 10) lies in tile 1 * 513 + 1 = 514, at row 2, column 1 of it: byte 514 *
            // 64 + 17 = 32913.
            const std::size_t tile = std::size_t{y / kTileSide} * kTilesAcross + x / kTileSide;
            pixelData[std::size_t{y} * width + x] =
                tiles[tile * kTileBytes + (y % kTileSide) * kTileSide + x % kTileSide];
        }
    }
    // The negative height is how a BMP declares its rows top first.
    return fixtures::BuildBmp({.width = static_cast<std::int32_t>(width),
                               .height = -static_cast<std::int32_t>(height),
                               .bitsPerPixel = 8,
                               .colorTable = std::move(colorTable),
                               .pixelData = std::move(pixelData)});
}

}  // namespace kestrin::bench
