// SPDX-License-Identifier: MIT
#include "core/plan/value_sources.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/picture/pixel_format.h"
#include "core/picture/rgb_row.h"

namespace kestrin {

void ValueSource::Bytes(std::size_t first, std::size_t last, std::uint8_t* out) const {
    // In pieces, so that a large range needs no buffer of its own size.
    constexpr std::size_t kPieceValues = 4096;
    const std::size_t perItem = ValuesPerItem();
    const std::size_t itemsPerPiece = std::max<std::size_t>(1, kPieceValues / perItem);
    const std::size_t width = ElementBytes(Element());
    std::vector<std::uint32_t> values(itemsPerPiece * perItem);
    for (std::size_t item = first; item < last; item += itemsPerPiece) {
        const std::size_t count = std::min(itemsPerPiece, last - item) * perItem;
        Values(item, item + std::min(itemsPerPiece, last - item), values.data());
        for (std::size_t k = 0; k < count; ++k) {
            for (std::size_t byte = 0; byte < width; ++byte) {
                *out++ = static_cast<std::uint8_t>(values[k] >> (8 * byte));
            }
        }
    }
}

namespace {

// The value each pixel of a bitmap becomes, chosen once per export.
enum class DirectColorValue { Rgb565, Bgr555, Bgr555a, Rgb24Word, Rgb24Bytes };

DirectColorValue DirectColorValueFor(const ExportSettings& settings, bool rgbBytes) {
    if (settings.trueColor) {
        return rgbBytes ? DirectColorValue::Rgb24Bytes : DirectColorValue::Rgb24Word;
    }
    switch (settings.color.format) {
        case ColorFormat::Bgr555:
            return DirectColorValue::Bgr555;
        case ColorFormat::Bgr555a:
            return DirectColorValue::Bgr555a;
        case ColorFormat::Rgb565:
            break;
    }
    return DirectColorValue::Rgb565;
}

// The loops below work on local values: byte stores may alias anything, and
// members would be reloaded.
class DirectColor : public ValueSource {
  public:
    DirectColor(const SourceImage& image, DirectColorValue value)
        : image_(&image),
          value_(value),
          bytesPerRow_(static_cast<std::size_t>(BytesPerRowFor(image.width, image.bitsPerPixel))),
          masks_(EffectiveMasks(image)) {}

    ElementType Element() const override {
        switch (value_) {
            case DirectColorValue::Rgb24Word:
                return ElementType::U32;
            case DirectColorValue::Rgb24Bytes:
                return ElementType::U8;
            default:
                return ElementType::U16;
        }
    }
    std::size_t ItemCount() const override { return static_cast<std::size_t>(image_->height); }
    std::size_t ValuesPerItem() const override {
        const auto width = static_cast<std::size_t>(image_->width);
        return value_ == DirectColorValue::Rgb24Bytes ? width * 3 : width;
    }

    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        Convert(
            first, last, [&out](std::uint32_t value, std::size_t /*bytes*/) { *out++ = value; },
            [&out](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
                out[0] = red;
                out[1] = green;
                out[2] = blue;
                out += 3;
            });
    }

    void Bytes(std::size_t first, std::size_t last, std::uint8_t* out) const override {
        Convert(
            first, last,
            [&out](std::uint32_t value, std::size_t bytes) {
                out[0] = static_cast<std::uint8_t>(value);
                out[1] = static_cast<std::uint8_t>(value >> 8);
                if (bytes == 4) {
                    out[2] = static_cast<std::uint8_t>(value >> 16);
                    out[3] = 0;
                }
                out += bytes;
            },
            [&out](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
                out[0] = red;
                out[1] = green;
                out[2] = blue;
                out += 3;
            });
    }

  private:
    // Calls word(value, element bytes) for each pixel, or triple(red, green,
    // blue) for Rgb24Bytes, with the choice of value made once.
    template <typename Word, typename Triple>
    void Convert(std::size_t first, std::size_t last, Word&& word, Triple&& triple) const {
        const TransparentColor key = image_->transparent;
        const std::uint16_t bitsPerPixel = image_->bitsPerPixel;
        const auto width = static_cast<std::size_t>(image_->width);
        const ChannelMasks masks = masks_;
        const auto read = [&](const std::uint8_t* row, auto&& visit) {
            ReadRgbRow(row, bitsPerPixel, masks, width, visit);
        };
        for (std::size_t y = first; y < last; ++y) {
            const std::uint8_t* row = image_->pixels->data() + y * bytesPerRow_;
            switch (value_) {
                case DirectColorValue::Rgb565:
                    read(row, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
                        word(PackRgb565(r, g, b), 2);
                    });
                    break;
                case DirectColorValue::Bgr555:
                    read(row, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
                        word(PackBgr555(r, g, b), 2);
                    });
                    break;
                case DirectColorValue::Bgr555a:
                    // The transparent colour, when one is picked, is the one
                    // pixel value left undrawn.
                    read(row, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
                        const bool undrawn =
                            !key.IsNone() && r == key.red && g == key.green && b == key.blue;
                        word(undrawn ? 0u : std::uint32_t{PackBgr555(r, g, b)} | kBgr555Opaque, 2);
                    });
                    break;
                case DirectColorValue::Rgb24Word:
                    read(row, [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
                        word(PackRgb24(r, g, b), 4);
                    });
                    break;
                case DirectColorValue::Rgb24Bytes:
                    read(row, triple);
                    break;
            }
        }
    }

    const SourceImage* image_;
    DirectColorValue value_;
    std::size_t bytesPerRow_;
    ChannelMasks masks_;
};

class Tiles : public ValueSource {
  public:
    explicit Tiles(std::shared_ptr<const TileSet> tileSet) : tileSet_(std::move(tileSet)) {}

    ElementType Element() const override { return ElementType::U8; }
    std::size_t ItemCount() const override { return tileSet_->TileCount(); }
    std::size_t ValuesPerItem() const override { return tileSet_->BytesPerTile(); }

    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        std::array<std::uint8_t, kTilePixels> bytes;
        const std::size_t perTile = tileSet_->BytesPerTile();
        for (std::size_t tile = first; tile < last; ++tile) {
            tileSet_->TileBytes(tile, bytes.data());
            out =
                std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(perTile), out);
        }
    }

    void Bytes(std::size_t first, std::size_t last, std::uint8_t* out) const override {
        const std::size_t perTile = tileSet_->BytesPerTile();
        for (std::size_t tile = first; tile < last; ++tile, out += perTile) {
            tileSet_->TileBytes(tile, out);
        }
    }

  private:
    std::shared_ptr<const TileSet> tileSet_;
};

class Palette : public ValueSource {
  public:
    Palette(const SourceImage& image, const ExportSettings& settings)
        : image_(&image),
          format_(settings.color.format),
          sprite_(settings.imageKind == ImageKind::Sprite) {
        if (settings.tiles.depth == TileDepth::Bits4) {
            wordCount_ = 16;
        } else if (sprite_ && image.bitsPerPixel < 8) {
            // Below 8 bits a sprite's shifted indices reach paletteCount, so
            // the palette keeps every source entry after the transparent word.
            wordCount_ = static_cast<std::size_t>(image.paletteCount) + 1;
        } else {
            wordCount_ = static_cast<std::size_t>(image.paletteCount);
        }
    }

    ElementType Element() const override { return ElementType::U16; }
    std::size_t ItemCount() const override { return wordCount_; }
    std::size_t ValuesPerItem() const override { return 1; }

    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        for (std::size_t word = first; word < last; ++word) {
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
        const std::uint8_t red = palette[entry * 4 + 2];
        const std::uint8_t green = palette[entry * 4 + 1];
        const std::uint8_t blue = palette[entry * 4];
        return format_ == ColorFormat::Rgb565 ? PackRgb565(red, green, blue)
                                              : PackBgr555(red, green, blue);
    }

    const SourceImage* image_;
    ColorFormat format_;
    bool sprite_;
    std::size_t wordCount_;
};

class Map : public ValueSource {
  public:
    explicit Map(std::shared_ptr<const TileSet> tileSet) : tileSet_(std::move(tileSet)) {}

    ElementType Element() const override { return ElementType::U16; }
    std::size_t ItemCount() const override { return tileSet_->MapLength(); }
    std::size_t ValuesPerItem() const override { return 1; }

    void Values(std::size_t first, std::size_t last, std::uint32_t* out) const override {
        for (std::size_t entry = first; entry < last; ++entry) *out++ = tileSet_->MapEntry(entry);
    }

  private:
    std::shared_ptr<const TileSet> tileSet_;
};

}  // namespace

std::shared_ptr<const ValueSource> DirectColorSource(const SourceImage& image,
                                                     const ExportSettings& settings,
                                                     bool rgbBytes) {
    return std::make_shared<DirectColor>(image, DirectColorValueFor(settings, rgbBytes));
}

std::shared_ptr<const ValueSource> TileSource(std::shared_ptr<const TileSet> tileSet) {
    return std::make_shared<Tiles>(std::move(tileSet));
}

std::shared_ptr<const ValueSource> PaletteSource(const SourceImage& image,
                                                 const ExportSettings& settings) {
    return std::make_shared<Palette>(image, settings);
}

std::shared_ptr<const ValueSource> MapSource(std::shared_ptr<const TileSet> tileSet) {
    return std::make_shared<Map>(std::move(tileSet));
}

}  // namespace kestrin
