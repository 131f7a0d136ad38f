// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/picture/source_image.h"
#include "core/support/error.h"

namespace kestrin {

// The picture file formats the decoders read.
enum class PictureFormat {
    Unknown,  // neither signature
    Bmp,
    Png,
};

// A decoded picture fills the geometry, depth, palette, pixels and masks of a
// SourceImage, and keeps the promises that SourceImage states; the path, the
// name and the transparent colour are the loader's.
struct DecodeResult {
    std::optional<SourceImage> picture;
    // Set exactly when picture is not: its kind is one of NotThisFormat,
    // Truncated, Malformed and Unsupported, and its text is the reason in the
    // application's voice, without the file name.
    std::optional<Error> error;
    // The format whose decoder judged the bytes.
    PictureFormat format = PictureFormat::Unknown;
};

// Limits on what a file may ask us to allocate, the same for every format. A
// side of 32768 pixels covers every screen and sheet we convert; 2^27 pixels
// keep both the decoded buffer (at most four bytes a pixel) and the RGBA
// preview within 512 MiB, even when a few bytes claim a huge picture.
inline constexpr std::int64_t kMaxPictureSide = 32768;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 27;

// `picture` as a decoder hands it out, once it is sure that the picture keeps
// SourceImage's promises; a picture that breaks one is the decoder's fault and
// throws std::logic_error.
SourceImage CheckedPicture(SourceImage&& picture);

// Throws an Unsupported Error when a picture of this size is past the limits.
// Both sides are at least 1.
void CheckPictureSize(std::int64_t width, std::int64_t height);

// The message box text for a file that could not be decoded: the file, what
// the format's decoder found wrong with it, and the reason.
std::string DecodeErrorText(PictureFormat format, const Error& error, const std::string& path);

}  // namespace kestrin
