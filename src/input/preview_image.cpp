#include "input/preview_image.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <stdexcept>

namespace kestrin {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Widens a channel value of `width` bits (at most 8) to 8 bits by repeating its
// bits, so that the largest value becomes 255 and 5-bit v becomes v<<3 | v>>2.
std::uint8_t Widen(std::uint32_t value, int width) {
    std::uint32_t widened = 0;
    int filled = 0;
    while (filled < 8) {
        widened = widened << width | value;
        filled += width;
    }
    return static_cast<std::uint8_t>(widened >> (filled - 8));
}

// One channel of a 16- or 32-bit pixel: masked, shifted down to at most 8 bits
// (channels wider than 8 bits keep their top 8), then looked up.
class Channel {
  public:
    explicit Channel(std::uint32_t mask) : mask_(mask) {
        const int width = std::popcount(mask);
        const int kept = width < 8 ? width : 8;
        shift_ = std::countr_zero(mask) + (width - kept);
        for (std::uint32_t value = 0; value < (1u << kept); ++value) {
            table_[value] = Widen(value, kept);
        }
    }

    std::uint8_t operator()(std::uint32_t pixel) const { return table_[(pixel & mask_) >> shift_]; }

  private:
    std::uint32_t mask_;
    int shift_ = 0;
    std::array<std::uint8_t, 256> table_{};
};

void IndexedRows(const DecodedPicture& picture, std::uint8_t* out) {
    std::array<Rgba, 256> colors{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(picture.paletteCount); ++i) {
        const std::uint8_t* entry = picture.palette.data() + i * 4;
        colors[i] = {entry[2], entry[1], entry[0], 255};
    }
    const auto width = static_cast<std::size_t>(picture.width);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    const unsigned bits = picture.bitsPerPixel;
    const unsigned indexMask = (1u << bits) - 1;
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t* row = picture.pixels.data() + y * bytesPerRow;
        if (bits == 8) {
            for (std::size_t x = 0; x < width; ++x, out += 4) {
                std::memcpy(out, colors[row[x]].data(), 4);
            }
            continue;
        }
        // The leftmost pixel of a byte sits in its most significant bits.
        for (std::size_t x = 0; x < width; ++x, out += 4) {
            const std::size_t bit = x * bits;
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & indexMask;
            std::memcpy(out, colors[index].data(), 4);
        }
    }
}

void TrueColorRows(const DecodedPicture& picture, std::uint8_t* out) {
    const auto width = static_cast<std::size_t>(picture.width);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t* pixel = picture.pixels.data() + y * bytesPerRow;
        for (std::size_t x = 0; x < width; ++x, pixel += 3, out += 4) {
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
            out[3] = 255;
        }
    }
}

// 32 bits with the usual masks: blue, green, red and an unused byte, so the
// bytes are reordered without looking at the masks for every pixel.
void BlueGreenRedRows(const DecodedPicture& picture, std::uint8_t* out) {
    const std::uint8_t* pixel = picture.pixels.data();
    const std::size_t count =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    for (std::size_t i = 0; i < count; ++i, pixel += 4, out += 4) {
        out[0] = pixel[2];
        out[1] = pixel[1];
        out[2] = pixel[0];
        out[3] = 255;
    }
}

void MaskedRows(const DecodedPicture& picture, std::uint8_t* out) {
    const ChannelMasks masks = *picture.masks;
    const Channel red(masks.red);
    const Channel green(masks.green);
    const Channel blue(masks.blue);
    const auto width = static_cast<std::size_t>(picture.width);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    const std::size_t pixelBytes = picture.bitsPerPixel / 8u;
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t* pixel = picture.pixels.data() + y * bytesPerRow;
        for (std::size_t x = 0; x < width; ++x, pixel += pixelBytes, out += 4) {
            std::uint32_t value =
                static_cast<std::uint32_t>(pixel[0]) | static_cast<std::uint32_t>(pixel[1]) << 8;
            if (pixelBytes == 4) {
                value |= static_cast<std::uint32_t>(pixel[2]) << 16 |
                         static_cast<std::uint32_t>(pixel[3]) << 24;
            }
            out[0] = red(value);
            out[1] = green(value);
            out[2] = blue(value);
            out[3] = 255;
        }
    }
}

bool IsContiguous(std::uint32_t mask) {
    if (mask == 0) {
        return false;
    }
    const std::uint32_t aligned = mask >> std::countr_zero(mask);
    return (aligned & (aligned + 1)) == 0;
}

bool Consistent(const DecodedPicture& picture) {
    if (picture.width < 0 || picture.height < 0 ||
        picture.bytesPerRow != BytesPerRowFor(picture.width, picture.bitsPerPixel) ||
        picture.pixels.size() != static_cast<std::size_t>(picture.bytesPerRow) *
                                     static_cast<std::size_t>(picture.height)) {
        return false;
    }
    switch (picture.bitsPerPixel) {
        case 1:
        case 2:
        case 4:
        case 8:
            return picture.paletteCount == 1 << picture.bitsPerPixel &&
                   picture.palette.size() == static_cast<std::size_t>(picture.paletteCount) * 4;
        case 16:
        case 32:
            return picture.masks.has_value() && IsContiguous(picture.masks->red) &&
                   IsContiguous(picture.masks->green) && IsContiguous(picture.masks->blue);
        case 24:
            return true;
        default:
            return false;
    }
}

}  // namespace

PreviewImage MakePreview(const DecodedPicture& picture) {
    if (!Consistent(picture)) {
        throw std::invalid_argument("MakePreview: the picture's fields contradict each other");
    }
    PreviewImage preview;
    preview.width = picture.width;
    preview.height = picture.height;
    preview.rgba.resize(static_cast<std::size_t>(picture.width) *
                        static_cast<std::size_t>(picture.height) * 4);
    std::uint8_t* out = preview.rgba.data();
    if (picture.bitsPerPixel <= 8) {
        IndexedRows(picture, out);
    } else if (picture.bitsPerPixel == 24) {
        TrueColorRows(picture, out);
    } else if (picture.bitsPerPixel == 32 &&
               *picture.masks == ChannelMasks{0xFF0000, 0x00FF00, 0x0000FF}) {
        BlueGreenRedRows(picture, out);
    } else {
        MaskedRows(picture, out);
    }
    return preview;
}

}  // namespace kestrin
