// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/picture/source_image.h"
#include "core/support/error.h"

namespace kestrin {

// Shown for an export with no picture, or with a picture whose buffers are gone
// (a cancelled or failed load) or do not match its geometry.
inline constexpr std::string_view kLoadPictureFirstText = "그림부터 불러오시오!";

// Whether the writers know how to walk pixels of this depth.
bool IsConvertibleDepth(std::uint16_t bitsPerPixel);

// Whether `picture` keeps every promise that SourceImage states for a decoded
// picture (see there). The decoders check it once, as they hand a picture out.
bool IsWellFormed(const SourceImage& picture);

// Why the writers cannot convert `image` as it stands, or nothing. Every
// writer relies on this: buffers present and as long as the geometry says, a
// depth it can walk, and whole tiles for an indexed picture. A decoded picture
// passes all but the last by construction (IsWellFormed); the export still
// asks, since its picture may be one whose load failed or was cancelled.
std::optional<Error> ConversionRefusal(const SourceImage& image);

// Throws ConversionRefusal's error, if there is one.
void CheckConvertible(const SourceImage& image);

constexpr std::int64_t PixelCount(const SourceImage& image) {
    return std::int64_t{image.width} * image.height;
}

}  // namespace kestrin
