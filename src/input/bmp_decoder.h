#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/source_image.h"

namespace kestrin {

// A BMP file decoded at its own size and depth, in the layout SourceImage uses:
// rows top first, `bytesPerRow` bytes each, the file's own pixel encoding
// (RLE streams expanded to one index per pixel at the file's depth).
struct DecodedPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerRow = 0;
    std::uint16_t bitsPerPixel = 0;
    // 2^bitsPerPixel for indexed pictures, 0 otherwise.
    std::int32_t paletteCount = 0;
    // paletteCount entries of blue, green, red, reserved; entries the file does
    // not supply are zero. Empty for direct-colour pictures.
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> pixels;
    // Set for 16- and 32-bit pictures: the file's masks or the defaults.
    std::optional<ChannelMasks> masks;
};

enum class DecodeErrorKind {
    NotBmp,       // no "BM" signature
    Truncated,    // the file ends inside a header, the colour table or the pixels
    Malformed,    // contradictory or impossible fields
    Unsupported,  // a valid BMP in a form we do not convert
};

struct DecodeError {
    DecodeErrorKind kind;
    // The reason in the application's voice, without the file name.
    std::string reason;
};

struct DecodeResult {
    std::optional<DecodedPicture> picture;
    std::optional<DecodeError> error;  // set exactly when picture is not
};

// Bytes in, picture or error out; reads nothing outside `bytes`. Pictures are
// limited to 32768 pixels a side and 2^27 pixels, so neither the pixels nor the
// preview ever take more than 512 MiB; only when that memory cannot be had does
// it throw (std::bad_alloc).
DecodeResult DecodeBmp(std::span<const std::uint8_t> bytes);

// The same, taking the file's bytes over: an uncompressed picture's rows are
// rearranged in that buffer, which becomes the pixel buffer, so a large
// picture is never held twice.
DecodeResult DecodeBmp(std::vector<std::uint8_t>&& bytes);

// The message box text for a file that could not be decoded.
std::string DecodeErrorText(const DecodeError& error, const std::string& path);

}  // namespace kestrin
