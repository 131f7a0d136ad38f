// SPDX-License-Identifier: MIT
#include "core/plan/value_sources.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/picture/pixel_format.h"
#include "core/picture/row_kernels.h"
#include "core/tiles/console_map.h"

namespace kestrin {

// Supplies the numbers of the exported arrays: direct-colour pixels, tile bytes, palette words and
// map entries, each made or copied when a range of items is asked for. The classes stay private to
// the unnamed namespace, and the functions at the end build them and hand them out as shared
// pointers to const. Sources keep no buffers between calls, so threads can fill separate ranges at
// once. This fallback turns what Values yields into bytes; the pixel and tile sources override it
// to write bytes more directly. The picture and palette sources point at the caller's SourceImage,
// which must outlive them.
void ValueSource::Bytes(std::size_t first, std::size_t last, std::uint8_t* out) const {
    // In pieces, so that a large range needs no buffer of its own size.
    constexpr std::size_t kPieceValues = 4096;
    // Divides the piece size below, so an item must hold at least one value.
    const std::size_t perItem = ValuesPerItem();
    // Pieces are whole items: 64 values an item give 64 items a piece, while a row of 5,000 values
    // still goes one at a time instead of rounding down to none.
    const std::size_t itemsPerPiece = std::max<std::size_t>(1, kPieceValues / perItem);
    const std::size_t width = ElementBytes(Element());
    std::vector<std::uint32_t> values(itemsPerPiece * perItem);
    for (std::size_t item = first; item < last; item += itemsPerPiece) {
        // The last piece may be shorter than the buffer, and only its own values may be written
        // out.
        const std::size_t count = std::min(itemsPerPiece, last - item) * perItem;
        Values(item, item + std::min(itemsPerPiece, last - item), values.data());
        for (std::size_t k = 0; k < count; ++k) {
            // Low byte first, stopping at the element's width: 70,000 (0x11170) as a U16 element
            // gives 0x70, 0x11 and loses its top bit.
            for (std::size_t byte = 0; byte < width; ++byte) {
                *out++ = static_cast<std::uint8_t>(values[k] >> (8 * byte));
            }
        }
    }
}

// True colour overrides the colour format, which is looked at only without it.
DirectValue DirectValueFor(const ExportSettings& settings) {
    if (settings.trueColor) return DirectValue::Rgb24;
    switch (settings.color.format) {
        case ColorFormat::Bgr555:
            return DirectValue::Bgr555;
        case ColorFormat::Bgr555a:
            return DirectValue::Bgr555a;
        case ColorFormat::Rgb565:
            break;
    }
    return DirectValue::Rgb565;
}

namespace {

// A row's words are made by one loop per pixel, the only one of the largest
// exports; the values and the bytes are taken from them.
class DirectColor : public ValueSource {
  public:
    // Keeps the image's address and works out the channel masks once, as they serve every row.
    DirectColor(const SourceImage& image, DirectValue word, bool rgbBytes)
        : image_(&image),
          word_(word),
          rgbBytes_(rgbBytes),
          width_(static_cast<std::size_t>(image.width)),
          masks_(EffectiveMasks(image)) {}

    // Split pixels are single bytes. Otherwise a pixel is one element: 32 bits for 0x00RRGGBB, 16
    // for the other words.
    ElementType Element() const override {
        if (rgbBytes_) return ElementType::U8;
        return word_ == DirectValue::Rgb24 ? ElementType::U32 : ElementType::U16;
    }
    std::size_t ItemCount() const override { return static_cast<std::size_t>(image_->height); }
    // Must agree with what Values and Bytes write for a row, since callers size their buffers from
    // it: a split row 10 pixels wide has 30 values.
    std::size_t ValuesPerItem() const override { return rgbBytes_ ? width_ * 3 : width_; }

    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        if (!rgbBytes_) {
            // One word is one value here, so the rows go straight into the caller's buffer.
            for (std::size_t y = first; y < last; ++y, out += width_) RowWords(y, out);
            return;
        }
        // Local to the call, so that threads converting different rows share no scratch memory.
        std::vector<std::uint32_t> words(width_);
        for (std::size_t y = first; y < last; ++y) {
            RowWords(y, words.data());
            // The first shift needs no mask because the word's top byte is zero: 0x00FF8040 gives
            // 255, 128 and 64.
            for (const std::uint32_t word : words) {
                *out++ = word >> 16;
                *out++ = (word >> 8) & 0xFF;
                *out++ = word & 0xFF;
            }
        }
    }

    // Through local pointers: a byte store may alias anything, and members
    // would be reloaded.
    void Bytes(std::size_t first, std::size_t last, std::uint8_t* out) const override {
        std::vector<std::uint32_t> words(width_);
        // Gives 1 for split pixels, which are handled first below, so the later branches tell 2
        // from 4.
        const std::size_t wordBytes = ElementBytes(Element());
        for (std::size_t y = first; y < last; ++y) {
            RowWords(y, words.data());
            if (rgbBytes_) {
                // Red, green, blue: the word's bytes from the top.
                for (const std::uint32_t word : words) {
                    *out++ = static_cast<std::uint8_t>(word >> 16);
                    *out++ = static_cast<std::uint8_t>(word >> 8);
                    *out++ = static_cast<std::uint8_t>(word);
                }
            } else if (wordBytes == 2) {
                // Both 16-bit layouts are stored alike, low byte first: 0x7C1F becomes 0x1F, 0x7C.
                for (const std::uint32_t word : words) {
                    *out++ = static_cast<std::uint8_t>(word);
                    *out++ = static_cast<std::uint8_t>(word >> 8);
                }
            } else {
                // The fourth byte of a 0x00RRGGBB word is always zero and is written as a
                // constant.
                for (const std::uint32_t word : words) {
                    *out++ = static_cast<std::uint8_t>(word);
                    *out++ = static_cast<std::uint8_t>(word >> 8);
                    *out++ = static_cast<std::uint8_t>(word >> 16);
                    *out++ = 0;
                }
            }
        }
    }

  private:
    // The words of row `y`'s pixels, `width_` of them at `out`.
    void RowWords(std::size_t y, std::uint32_t* out) const {
        // Values and Bytes both take their pixels from this one conversion, so the text and binary
        // forms of an array agree.
        ConvertRgbRow(image_->Row(y), image_->bitsPerPixel, masks_, width_, word_,
                      image_->transparent, out);
    }

    const SourceImage* image_;
    DirectValue word_;
    // Set only together with Rgb24 words (DirectColorSource sees to it); splitting a 16-bit word
    // into three channels this way would give wrong colours.
    bool rgbBytes_;
    std::size_t width_;
    ChannelMasks masks_;
};

// Presents a tile set as items of bytes. It shares ownership of the set, so the tiles live as long
// as the source does.
class Tiles : public ValueSource {
  public:
    explicit Tiles(std::shared_ptr<const TileSet> tileSet) : tileSet_(std::move(tileSet)) {}

    ElementType Element() const override { return ElementType::U8; }
    std::size_t ItemCount() const override { return tileSet_->TileCount(); }
    std::size_t ValuesPerItem() const override { return tileSet_->BytesPerTile(); }

    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        // Has room for a tile of one byte a pixel; packed tiles fill just the first perTile bytes,
        // and no more than those are copied.
        std::array<std::uint8_t, kTilePixels> bytes;
        const std::size_t perTile = tileSet_->BytesPerTile();
        for (std::size_t tile = first; tile < last; ++tile) {
            tileSet_->TileBytes(tile, bytes.data());
            // The copy widens each byte to a 32-bit value and returns the place after the last
            // one, where the next tile starts.
            out =
                std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(perTile), out);
        }
    }

    void Bytes(std::size_t first, std::size_t last, std::uint8_t* out) const override {
        const std::size_t perTile = tileSet_->BytesPerTile();
        for (std::size_t tile = first; tile < last; ++tile, out += perTile) {
            // Bytes need no widening, so each tile lands directly in the caller's buffer.
            tileSet_->TileBytes(tile, out);
        }
    }

  private:
    std::shared_ptr<const TileSet> tileSet_;
};

// Makes colour words from the image's palette on demand. For a sprite the source entries move up
// by one, so word n shows entry n - 1.
class Palette : public ValueSource {
  public:
    Palette(const SourceImage& image, const ExportSettings& settings)
        : image_(&image),
          format_(settings.color.format),
          sprite_(settings.imageKind == ImageKind::Sprite) {
        // Tested first, so packed tiles get 16 words for sprites too, whatever the source's count:
        // a 4-colour background palette gives 4 colours and 12 black words.
        if (settings.tiles.depth == TileDepth::Bits4) {
            wordCount_ = 16;
        } else if (sprite_ && image.bitsPerPixel < 8) {
            // Below 8 bits a sprite's shifted indices reach paletteCount, so
            // the palette keeps every source entry after the transparent word.
            wordCount_ = static_cast<std::size_t>(image.paletteCount) + 1;
        } else {
            // An 8-bit sprite keeps the source's count despite the shift: with 256 entries, words
            // 1 to 255 show entries 0 to 254.
            wordCount_ = static_cast<std::size_t>(image.paletteCount);
        }
    }

    ElementType Element() const override { return ElementType::U16; }
    std::size_t ItemCount() const override { return wordCount_; }
    std::size_t ValuesPerItem() const override { return 1; }

    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        for (std::size_t word = first; word < last; ++word) {
            // Handled before the shift below, where word - 1 would wrap around for word 0.
            if (sprite_ && word == 0) {
                *out++ = 0;
                continue;
            }
            *out++ = EntryWord(sprite_ ? word - 1 : word);
        }
    }

  private:
    std::uint16_t EntryWord(std::size_t entry) const {
        // Entries past the source's own (packed tiles of a smaller palette) are black.
        if (entry >= static_cast<std::size_t>(image_->paletteCount)) return 0;
        const std::vector<std::uint8_t>& palette = *image_->palette;
        // An entry takes four bytes in the order blue, green, red, and the fourth is not read:
        // entry 3 has its red at byte 14.
        const std::uint8_t red = palette[entry * 4 + 2];
        const std::uint8_t green = palette[entry * 4 + 1];
        const std::uint8_t blue = palette[entry * 4];
        // Bgr555 and Bgr555a share one packing, so the choice between them does not change a
        // palette.
        return format_ == ColorFormat::Rgb565 ? PackRgb565(red, green, blue)
                                              : PackBgr555(red, green, blue);
    }

    const SourceImage* image_;
    ColorFormat format_;
    bool sprite_;
    std::size_t wordCount_;
};

// Owns finished words and copies out ranges of them; its bytes come from the inherited Bytes.
class Words : public ValueSource {
  public:
    explicit Words(std::vector<std::uint16_t> words) : words_(std::move(words)) {}

    ElementType Element() const override { return ElementType::U16; }
    std::size_t ItemCount() const override { return words_.size(); }
    std::size_t ValuesPerItem() const override { return 1; }

    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        std::copy(words_.begin() + static_cast<std::ptrdiff_t>(first),
                  words_.begin() + static_cast<std::ptrdiff_t>(last), out);
    }

  private:
    std::vector<std::uint16_t> words_;
};

// Entries laid out and encoded once (MapEntries): the layouts reorder them.
class Map : public ValueSource {
  public:
    // The element type sets just the width that Bytes writes. The entries stay 32 bits wide, so
    // Values can return numbers that do not fit it.
    Map(std::vector<std::uint32_t> entries, ElementType element)
        : entries_(std::move(entries)), element_(element) {}

    ElementType Element() const override { return element_; }
    std::size_t ItemCount() const override { return entries_.size(); }
    std::size_t ValuesPerItem() const override { return 1; }

    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        std::copy(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                  entries_.begin() + static_cast<std::ptrdiff_t>(last), out);
    }

  private:
    std::vector<std::uint32_t> entries_;
    ElementType element_;
};

}  // namespace

// The split into bytes takes effect only with true colour, so a caller may pass rgbBytes for
// 16-bit formats as well without changing them. The source refers to `image` and does not copy it.
std::shared_ptr<const ValueSource> DirectColorSource(const SourceImage& image,
                                                     const ExportSettings& settings,
                                                     bool rgbBytes) {
    return std::make_shared<DirectColor>(image, DirectValueFor(settings),
                                         settings.trueColor && rgbBytes);
}

std::shared_ptr<const ValueSource> TileSource(std::shared_ptr<const TileSet> tileSet) {
    return std::make_shared<Tiles>(std::move(tileSet));
}

std::shared_ptr<const ValueSource> PaletteSource(const SourceImage& image,
                                                 const ExportSettings& settings) {
    return std::make_shared<Palette>(image, settings);
}

std::shared_ptr<const ValueSource> PaletteWordSource(std::vector<std::uint16_t> words) {
    return std::make_shared<Words>(std::move(words));
}

// The entries are worked out here, not when values are asked for, so the source holds no reference
// to the tile set or the settings afterwards.
std::shared_ptr<const ValueSource> MapSource(const std::shared_ptr<const TileSet>& tileSet,
                                             std::size_t firstTile, std::size_t tilesAcross,
                                             std::size_t tilesDown,
                                             const ExportSettings& settings) {
    return std::make_shared<Map>(MapEntries(*tileSet, firstTile, tilesAcross, tilesDown, settings),
                                 MapEntryBytes(settings) == 1 ? ElementType::U8 : ElementType::U16);
}

}  // namespace kestrin
