#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/picture/source_image.h"

namespace kestrin {

// Shown for an export with no picture, or with a picture whose buffers are gone
// (a cancelled or failed load) or do not match its geometry.
inline constexpr std::string_view kLoadPictureFirstText = "그림부터 불러오시오!";

// Whether the writers know how to walk pixels of this depth.
bool IsConvertibleDepth(std::uint16_t bitsPerPixel);

// The user's text when the writers cannot convert `image` as it stands, or
// empty. Every writer relies on this: buffers present and as long as the
// geometry says, a depth it can walk, and whole tiles for an indexed picture.
std::string ConversionRefusal(const SourceImage& image);

// Throws Error with ConversionRefusal's text, if there is one.
void CheckConvertible(const SourceImage& image);

// (width / 8) x (height / 8): only whole tiles count.
constexpr std::int64_t TileCount(const SourceImage& image) {
    return std::int64_t{image.width / 8} * (image.height / 8);
}

constexpr std::int64_t PixelCount(const SourceImage& image) {
    return std::int64_t{image.width} * image.height;
}

}  // namespace kestrin
