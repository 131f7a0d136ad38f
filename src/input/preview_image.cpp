#include "input/preview_image.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/picture/pixel_format.h"

namespace kestrin {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

void IndexedRows(const SourceImage& picture, std::uint8_t* out) {
    std::array<Rgba, 256> colors{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(picture.paletteCount); ++i) {
        const std::uint8_t* entry = picture.palette->data() + i * 4;
        colors[i] = {entry[2], entry[1], entry[0], 255};
    }
    const auto width = static_cast<std::size_t>(picture.width);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    std::vector<std::uint8_t> indices(width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        UnpackIndices(picture.pixels->data() + y * bytesPerRow, picture.bitsPerPixel, width,
                      indices.data());
        for (const std::uint8_t index : indices) {
            std::memcpy(out, colors[index].data(), 4);
            out += 4;
        }
    }
}

void TrueColorRows(const SourceImage& picture, std::uint8_t* out) {
    const auto width = static_cast<std::size_t>(picture.width);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t* pixel = picture.pixels->data() + y * bytesPerRow;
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
void BlueGreenRedRows(const SourceImage& picture, std::uint8_t* out) {
    const std::uint8_t* pixel = picture.pixels->data();
    const std::size_t count =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    for (std::size_t i = 0; i < count; ++i, pixel += 4, out += 4) {
        out[0] = pixel[2];
        out[1] = pixel[1];
        out[2] = pixel[0];
        out[3] = 255;
    }
}

void MaskedRows(const SourceImage& picture, std::uint8_t* out) {
    const ChannelMasks masks = *picture.masks;
    const ChannelReader red(masks.red);
    const ChannelReader green(masks.green);
    const ChannelReader blue(masks.blue);
    const auto width = static_cast<std::size_t>(picture.width);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    const std::size_t pixelBytes = picture.bitsPerPixel / 8u;
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t* pixel = picture.pixels->data() + y * bytesPerRow;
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

bool Consistent(const SourceImage& picture) {
    if (picture.width < 0 || picture.height < 0 || !picture.pixels ||
        picture.bytesPerRow != BytesPerRowFor(picture.width, picture.bitsPerPixel) ||
        picture.pixels->size() != static_cast<std::size_t>(picture.bytesPerRow) *
                                      static_cast<std::size_t>(picture.height)) {
        return false;
    }
    switch (picture.bitsPerPixel) {
        case 1:
        case 2:
        case 4:
        case 8:
            return picture.paletteCount == 1 << picture.bitsPerPixel && picture.palette &&
                   picture.palette->size() == static_cast<std::size_t>(picture.paletteCount) * 4;
        case 16:
        case 32:
            return picture.masks.has_value() &&
                   AreUsableMasks(*picture.masks, picture.bitsPerPixel);
        case 24:
            return true;
        default:
            return false;
    }
}

}  // namespace

PreviewImage MakePreview(const SourceImage& picture) {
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
    } else if (picture.bitsPerPixel == 32 && *picture.masks == DefaultMasks(32)) {
        BlueGreenRedRows(picture, out);
    } else {
        MaskedRows(picture, out);
    }
    return preview;
}

}  // namespace kestrin
