// SPDX-License-Identifier: MIT
#include "core/preview/picture_rebuild.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture/pixel_format.h"
#include "core/support/error.h"
#include "core/support/text_format.h"
#include "core/tiles/console_map.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba kTransparent = {0, 0, 0, 0};
// Ten bits, so a text entry can name tiles 0 to 1,023.
constexpr std::uint32_t kTileNumberBits = 0x3FF;
// The bank is the entry's top four bits: 0x5C03 is tile 3 in bank 5 with both mirror bits set.
constexpr unsigned kBankShift = 12;
constexpr std::size_t kBankColors = 16;

// Every check in the rebuild ends here, as a Malformed error. Being noreturn lets ArrayBytes end
// in a call to it without a return value.
[[noreturn]] void Refuse(std::string_view pattern, std::initializer_list<std::string_view> args) {
    throw Error(ErrorKind::Malformed, FormatText(pattern, args));
}

std::string Count(std::size_t value) {
    return Decimal(static_cast<long long>(value));
}

std::string_view RoleName(ArrayRole role) {
    switch (role) {
        case ArrayRole::Data:
            return "데이터";
        case ArrayRole::Palette:
            return "팔레트";
        case ArrayRole::Map:
            break;
    }
    return "타일 맵";
}

// The unpacked bytes of the array of `role`.
std::vector<std::uint8_t> ArrayBytes(std::span<const ExportedArray> arrays, ArrayRole role) {
    // The first array of the role wins and later ones are ignored, so a plan with several maps
    // must be narrowed to the wanted one beforehand. Errors from Decompress pass through to the
    // caller.
    for (const ExportedArray& array : arrays) {
        if (array.role == role) return Decompress(array.compression, array.bytes);
    }
    Refuse("내보낸 배열에 %s 배열이 없습니다.", {RoleName(role)});
}

// Demands an exact length. The loops after it index without bounds checks and depend on it.
void ExpectLength(ArrayRole role, std::size_t length, std::size_t expected) {
    if (length == expected) return;
    Refuse("%s 배열이 %d바이트입니다. 그림에는 %d바이트가 있어야 합니다.",
           {RoleName(role), Count(length), Count(expected)});
}

// Lets an empty array through, as 0 is a multiple of everything; the tile and colour lookups
// refuse it later if something refers to it.
void ExpectWhole(ArrayRole role, std::size_t length, std::size_t unit) {
    if (length % unit == 0) return;
    Refuse("%s 배열이 %d바이트입니다. %d바이트의 배수여야 합니다.",
           {RoleName(role), Count(length), Count(unit)});
}

// `index` counts words, not bytes, and the caller must have checked the length. The bytes 0x34,
// 0x12 give 0x1234.
std::uint16_t Word16At(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    return static_cast<std::uint16_t>(bytes[index * 2] | bytes[index * 2 + 1] << 8);
}

// Red has the top five bits, green the middle six and blue the low five. Repeating the bits maps
// full scale to full scale: 31 becomes 255, and 16 becomes 132.
Rgba FromRgb565(std::uint16_t word) {
    return {WidenChannel(word >> 11, 5), WidenChannel(word >> 5 & 0x3F, 6),
            WidenChannel(word & 0x1F, 5), 255};
}

// Red has the low five bits here. Bit 15 is masked away, so BGR555A words can be passed once their
// transparency has been decided.
Rgba FromBgr555(std::uint16_t word) {
    return {WidenChannel(word & 0x1F, 5), WidenChannel(word >> 5 & 0x1F, 5),
            WidenChannel(word >> 10 & 0x1F, 5), 255};
}

// The resize fills the picture with zeros, that is, transparent black. The sizes are widened
// before multiplying so that the product is not computed in 32-bit signed arithmetic.
PreviewImage BlankPicture(const ExportedLayout& layout) {
    PreviewImage picture;
    picture.width = layout.width;
    picture.height = layout.height;
    picture.rgba.resize(static_cast<std::size_t>(layout.width) *
                        static_cast<std::size_t>(layout.height) * 4);
    return picture;
}

std::size_t BytesPerPixel(const ExportedLayout& layout) {
    if (layout.pixels != DirectValue::Rgb24) return 2;
    return layout.rgbBytes ? 3 : 4;
}

// `at` must point at the BytesPerPixel bytes of one pixel. The word joins the first two of them
// and is used by the 16-bit formats alone.
Rgba BitmapPixel(const ExportedLayout& layout, const std::uint8_t* at) {
    const auto word = static_cast<std::uint16_t>(at[0] | at[1] << 8);
    switch (layout.pixels) {
        case DirectValue::Rgb24:
            // Split pixels start with red, while a little-endian 0x00RRGGBB word starts with blue,
            // hence the reversed order in the next line.
            if (layout.rgbBytes) return {at[0], at[1], at[2], 255};
            return {at[2], at[1], at[0], 255};
        case DirectValue::Rgb565:
            return FromRgb565(word);
        case DirectValue::Bgr555:
            break;
        case DirectValue::Bgr555a:
            // A clear bit 15 hides the pixel whatever its colour bits hold.
            return (word & kBgr555Opaque) != 0 ? FromBgr555(word) : kTransparent;
    }
    return FromBgr555(word);
}

PreviewImage RebuildBitmap(const ExportedLayout& layout, std::span<const ExportedArray> arrays) {
    PreviewImage picture = BlankPicture(layout);
    const std::vector<std::uint8_t> data = ArrayBytes(arrays, ArrayRole::Data);
    const std::size_t pixelBytes = BytesPerPixel(layout);
    const std::size_t pixelCount = picture.rgba.size() / 4;
    // Makes every pixel's address in the loop valid: 240x160 pixels of 16 bits need exactly 76,800
    // bytes.
    ExpectLength(ArrayRole::Data, data.size(), pixelCount * pixelBytes);
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
        const Rgba color = BitmapPixel(layout, data.data() + pixel * pixelBytes);
        std::memcpy(picture.rgba.data() + pixel * 4, color.data(), 4);
    }
    return picture;
}

// Checks and unpacks the arrays first, then draws tile by tile: map entry, tile number, pixel
// value, colour. Each number taken from the arrays is checked before it is used as an index.
PreviewImage RebuildTiles(const ExportedLayout& layout, std::span<const ExportedArray> arrays) {
    // The tile counts below divide by the side, so a width of 12 would otherwise count as one tile
    // and leave four columns undrawn.
    if (layout.width % static_cast<std::int32_t>(kTileSide) != 0 ||
        layout.height % static_cast<std::int32_t>(kTileSide) != 0) {
        Refuse("타일 그림의 크기 %dx%d가 8의 배수가 아닙니다.",
               {Decimal(layout.width), Decimal(layout.height)});
    }
    PreviewImage picture = BlankPicture(layout);
    const std::vector<std::uint8_t> data = ArrayBytes(arrays, ArrayRole::Data);
    // Packed tiles hold two pixels a byte, so they take half as many bytes as pixels.
    const std::size_t tileBytes =
        layout.tileDepth == TileDepth::Bits4 ? kTilePixels / 2 : kTilePixels;
    ExpectWhole(ArrayRole::Data, data.size(), tileBytes);
    const std::size_t tileCount = data.size() / tileBytes;

    const std::vector<std::uint8_t> paletteBytes = ArrayBytes(arrays, ArrayRole::Palette);
    ExpectWhole(ArrayRole::Palette, paletteBytes.size(), 2);
    std::vector<Rgba> colors(paletteBytes.size() / 2);
    // Decoded once up front, so that drawing a pixel is a plain lookup.
    for (std::size_t entry = 0; entry < colors.size(); ++entry) {
        const std::uint16_t word = Word16At(paletteBytes, entry);
        colors[entry] =
            layout.paletteFormat == ColorFormat::Rgb565 ? FromRgb565(word) : FromBgr555(word);
    }

    const auto tilesPerRow = static_cast<std::size_t>(layout.width) / kTileSide;
    const std::size_t pictureTiles =
        tilesPerRow * (static_cast<std::size_t>(layout.height) / kTileSide);
    const bool sprite = layout.imageKind == ImageKind::Sprite;
    std::vector<std::uint8_t> map;
    if (!sprite) {
        map = ArrayBytes(arrays, ArrayRole::Map);
        // One entry for each picture tile, unused ones included: 30x20 tiles need 600 bytes of
        // byte entries or 1,200 of 16-bit ones.
        ExpectLength(ArrayRole::Map, map.size(), pictureTiles * (layout.byteEntries ? 1 : 2));
    }
    // For each picture tile, where its entry lies in the map.
    std::vector<std::uint32_t> written;
    if (!sprite && layout.screenblocks) {
        const std::vector<std::uint32_t> order =
            ScreenblockOrder(tilesPerRow, pictureTiles / tilesPerRow);
        written.resize(order.size());
        for (std::size_t at = 0; at < order.size(); ++at) {
            // `order` lists the picture tile at each map position; this inverts it. In a map 64
            // tiles wide, tile 32 of the top row opens the second block, so its entry is at 1,024.
            written[order[at]] = static_cast<std::uint32_t>(at);
        }
    }

    const auto width = static_cast<std::size_t>(layout.width);
    for (std::size_t place = 0; place < pictureTiles; ++place) {
        // A sprite's tiles lie in reading order, as one-dimensional sprite
        // memory holds them.
        const std::size_t slot = written.empty() ? place : written[place];
        // A sprite has no map to read, so its entry is made up: the tiles simply count on from its
        // first one.
        const std::uint32_t entry = sprite
                                        ? static_cast<std::uint32_t>(layout.firstSpriteTile + place)
                                    : layout.byteEntries ? map[slot]
                                                         : Word16At(map, slot);
        // Without text entries the whole value is the tile number, with no mirrors or bank.
        std::uint32_t tile = entry;
        bool horizontal = false;
        bool vertical = false;
        std::size_t bank = 0;
        if (layout.textMapEntries) {
            tile = entry & kTileNumberBits;
            horizontal = (entry & kMapFlipHorizontal) != 0;
            vertical = (entry & kMapFlipVertical) != 0;
            // 8-bit tiles index the whole palette: the bank bits mean nothing.
            if (layout.tileDepth == TileDepth::Bits4) {
                bank = entry >> kBankShift;
                // Must come before the subtraction, which would wrap around on unsigned numbers.
                // With a first bank of 3, bank 5 becomes 2 and its colours start at word 32.
                if (bank < static_cast<std::size_t>(layout.firstBank)) {
                    Refuse(
                        "타일 맵의 %d번째 항목이 팔레트 %d번 뱅크를 가리킵니다. 팔레트는 "
                        "%d번 뱅크부터입니다.",
                        {Count(place), Count(bank),
                         Count(static_cast<std::size_t>(layout.firstBank))});
                }
                bank -= static_cast<std::size_t>(layout.firstBank);
            }
        }
        // The offset belongs to map entries; a sprite's tile already counts from the start of the
        // data.
        if (!sprite) {
            if (tile < static_cast<std::uint32_t>(layout.tileOffset)) {
                Refuse("타일 맵의 %d번째 항목이 %d번 타일을 가리킵니다. 타일은 %d번부터입니다.",
                       {Count(place), Count(tile),
                        Count(static_cast<std::size_t>(layout.tileOffset))});
            }
            tile -= static_cast<std::uint32_t>(layout.tileOffset);
        }
        // Keeps the tile pointer inside the data, which the drawing loops read unchecked.
        if (tile >= tileCount) {
            Refuse("타일 맵의 %d번째 항목이 %d번 타일을 가리킵니다. 타일은 %d개입니다.",
                   {Count(place), Count(tile), Count(tileCount)});
        }
        const std::uint8_t* const tileData = data.data() + std::size_t{tile} * tileBytes;
        // The operators group from the left: in rows of 30 tiles, place 33 is column 3 of row 1,
        // so left is 24 and top is 8.
        const std::size_t left = place % tilesPerRow * kTileSide;
        const std::size_t top = place / tilesPerRow * kTileSide;
        for (std::size_t y = 0; y < kTileSide; ++y) {
            const std::size_t row = vertical ? kTileSide - 1 - y : y;
            std::uint8_t* out = picture.rgba.data() + ((top + y) * width + left) * 4;
            for (std::size_t x = 0; x < kTileSide; ++x, out += 4) {
                const std::size_t column = horizontal ? kTileSide - 1 - x : x;
                const std::size_t at = row * kTileSide + column;
                // The left pixel of a packed pair is in the low four bits: pixel 5 is the upper
                // half of byte 2.
                const std::uint8_t value =
                    layout.tileDepth == TileDepth::Bits4
                        ? static_cast<std::uint8_t>(tileData[at / 2] >> (at % 2 * 4) & 0x0F)
                        : tileData[at];
                // Tested before the palette lookup, so a sprite's hidden pixels need no palette
                // word. The loop still moves `out` on after the continue.
                if (sprite && value == 0) {
                    std::memcpy(out, kTransparent.data(), 4);
                    continue;
                }
                // A background's index 0 is transparent in every bank, and
                // the screen shows the backdrop there: word 0 of bank 0.
                const std::size_t color = value == 0 ? 0 : bank * kBankColors + value;
                // The palette may be shorter than the banks in use. Value 7 in bank 2 is colour
                // 39, which needs at least 40 words.
                if (color >= colors.size()) {
                    Refuse("%d번 타일의 값 %d에 맞는 팔레트 색이 없습니다. 팔레트는 %d색입니다.",
                           {Count(tile), Count(color), Count(colors.size())});
                }
                std::memcpy(out, colors[color].data(), 4);
            }
        }
    }
    return picture;
}

}  // namespace

// Anything but a tile layout is read as a bitmap, which needs just the data array. Either path
// returns a complete picture or throws, so a caller never gets a partly drawn one.
PreviewImage RebuildPicture(const ExportedLayout& layout, std::span<const ExportedArray> arrays) {
    return layout.layout == PictureLayout::Tiles ? RebuildTiles(layout, arrays)
                                                 : RebuildBitmap(layout, arrays);
}

}  // namespace kestrin
