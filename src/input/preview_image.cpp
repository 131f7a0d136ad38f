// SPDX-License-Identifier: MIT
#include "input/preview_image.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "core/picture/picture_check.h"
#include "core/picture/pixel_format.h"
#include "core/picture/rgb_row.h"

namespace kestrin {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Turns a loaded picture into RGBA bytes. MakePreview rejects contradictory pictures, sizes the
// buffer to four bytes per pixel and passes its start to one of two writers, chosen by whether the
// picture is indexed. Both writers go through the rows from 0 upwards and advance their own out
// pointer with no bounds check, so the check and the resize must come first.
void IndexedRows(const SourceImage& picture, std::uint8_t* out) {
    // With 256 slots an 8-bit index cannot reach past the table.
    std::array<Rgba, 256> colors{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(picture.paletteCount); ++i) {
        const std::uint8_t* entry = picture.palette->data() + i * 4;
        // Palette entries take four bytes, blue first: 10, 20, 30, x becomes 30, 20, 10, 255.
        colors[i] = {entry[2], entry[1], entry[0], 255};
    }
    const auto width = static_cast<std::size_t>(picture.width);
    std::vector<std::uint8_t> indices(width);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        UnpackIndices(picture.Row(y), picture.bitsPerPixel, width, indices.data());
        for (const std::uint8_t index : indices) {
            std::memcpy(out, colors[index].data(), 4);
            out += 4;
        }
    }
}

void DirectColorRows(const SourceImage& picture, std::uint8_t* out) {
    for (std::int32_t y = 0; y < picture.height; ++y) {
        // Captured by reference, so the position carries over from pixel to pixel and row to row.
        ReadRgbRow(picture, y, [&out](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
            out[0] = red;
            out[1] = green;
            out[2] = blue;
            out[3] = 255;
            out += 4;
        });
    }
}

}  // namespace

PreviewImage MakePreview(const SourceImage& picture) {
    if (!IsWellFormed(picture)) {
        throw std::invalid_argument("MakePreview: the picture's fields contradict each other");
    }
    PreviewImage preview;
    preview.width = picture.width;
    preview.height = picture.height;
    preview.rgba.resize(static_cast<std::size_t>(picture.width) *
                        static_cast<std::size_t>(picture.height) * 4);
    std::uint8_t* out = preview.rgba.data();
    if (picture.IsIndexed()) {
        IndexedRows(picture, out);
    } else {
        DirectColorRows(picture, out);
    }
    return preview;
}

}  // namespace kestrin
