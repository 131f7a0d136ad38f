// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrin {

// The colour a sprite treats as transparent. All three bytes zero means "none",
// so pure black can never be transparent.
struct TransparentColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool IsNone() const { return red == 0 && green == 0 && blue == 0; }
    friend bool operator==(const TransparentColor&, const TransparentColor&) = default;
};

// Where the channels of a 16- or 32-bit pixel lie. A picture without masks uses
// the BMP defaults: 5-5-5 at 16 bits, blue-green-red-unused at 32 bits.
struct ChannelMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;

    friend bool operator==(const ChannelMasks&, const ChannelMasks&) = default;
};

// Rows that a picture reads in place from memory it does not own, such as a
// file the loader mapped: row y starts at first + y * stride, the stride
// being negative for rows stored bottom up. `keeper` keeps the memory, and
// whatever guards it from change, for as long as any copy of the picture lives.
struct MappedRows {
    std::shared_ptr<const void> keeper;
    const std::uint8_t* first = nullptr;
    std::ptrdiff_t stride = 0;
};

// A decoded picture, and the picture last loaded. Rows of `pixels` are stored top row first, each
// `bytesPerRow` bytes long (pixel bytes plus one filler byte where their number
// is odd), in the file's own pixel encoding. A picture without `pixels` may
// read its rows, in the same encoding, from `mappedRows` instead; only their
// pixel bytes are its own, not the filler. Row(y) finds either.
//
// A picture as a decoder hands it out is checked once, there, and keeps these
// promises (IsWellFormed), which the preview and the writers rely on without
// looking again:
// - width and height are at least 1 and within the decoders' size limits;
// - bitsPerPixel is 1, 2, 4, 8, 16, 24 or 32;
// - bytesPerRow is BytesPerRowFor(width, bitsPerPixel), and pixels holds
//   exactly bytesPerRow * height bytes;
// - an indexed picture has paletteCount 2^bitsPerPixel and a palette of
//   exactly that many entries (those the file lacks are black);
// - a direct-colour picture has no palette, and at 16 and 32 bits masks that
//   AreUsableMasks accepts.
// Whole tiles are no promise: an indexed picture of any size loads, and the
// export refuses it (ConversionRefusal). A load that fails or is cancelled
// leaves a picture without buffers, which the export refuses too.
struct SourceImage {
    std::string path;
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerRow = 0;
    std::uint16_t bitsPerPixel = 0;
    std::int32_t paletteCount = 0;
    // paletteCount entries of blue, green, red, reserved; only for indexed pictures.
    std::optional<std::vector<std::uint8_t>> palette;
    std::optional<std::vector<std::uint8_t>> pixels;
    TransparentColor transparent;
    // For 16- and 32-bit pictures; the decoders always set it, to the file's
    // masks or the defaults. Without it the defaults apply (EffectiveMasks).
    std::optional<ChannelMasks> masks;
    std::optional<MappedRows> mappedRows;

    // Pixels given to a picture replace any mapped rows: `pixels` come first.
    const std::uint8_t* Row(std::size_t y) const {
        if (pixels) return pixels->data() + y * static_cast<std::size_t>(bytesPerRow);
        return mappedRows->first + static_cast<std::ptrdiff_t>(y) * mappedRows->stride;
    }
    bool HasPixels() const { return pixels.has_value() || mappedRows.has_value(); }

    void ReleaseBuffers() {
        palette.reset();
        pixels.reset();
        mappedRows.reset();
    }
    void ClearTransparent() { transparent = TransparentColor{}; }

    bool IsIndexed() const { return bitsPerPixel <= 8; }
};

// Row length of `pixels` for a picture of this width and depth: whole bytes,
// rounded up to an even number.
constexpr std::int64_t BytesPerRowFor(std::int64_t width, std::int64_t bitsPerPixel) {
    return (width * bitsPerPixel + 15) / 16 * 2;
}

}  // namespace kestrin
