#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/picture/source_image.h"

namespace kestrin {

// The picture file formats the decoders read.
enum class PictureFormat {
    Unknown,  // neither signature
    Bmp,
    Png,
};

// The same kinds for every format.
enum class DecodeErrorKind {
    NotThisFormat,  // the file lacks the format's signature
    Truncated,      // the file ends before all that it announces
    Malformed,      // contradictory or impossible fields, or damaged data
    Unsupported,    // a valid file in a form or size we do not convert
};

struct DecodeError {
    DecodeErrorKind kind;
    // The reason in the application's voice, without the file name.
    std::string reason;
    PictureFormat format = PictureFormat::Bmp;
};

// A decoded picture fills the geometry, depth, palette, pixels and masks of a
// SourceImage; the path, the name and the transparent colour are the loader's.
struct DecodeResult {
    std::optional<SourceImage> picture;
    std::optional<DecodeError> error;  // set exactly when picture is not
};

// Limits on what a file may ask us to allocate, the same for every format. A
// side of 32768 pixels covers every screen and sheet we convert; 2^27 pixels
// keep both the decoded buffer (at most four bytes a pixel) and the RGBA
// preview within 512 MiB, even when a few bytes claim a huge picture.
inline constexpr std::int64_t kMaxPictureSide = 32768;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 27;

// Why a picture of this size is past the limits, or empty when it is not.
// Both sides are at least 1.
std::string SizeLimitReason(std::int64_t width, std::int64_t height);

// The message box text for a file that could not be decoded.
std::string DecodeErrorText(const DecodeError& error, const std::string& path);

// Thrown inside a decoder only; the decoder's entry turns it into the
// DecodeError of its result.
struct DecodeRefusal {
    DecodeErrorKind kind;
    std::string reason;
};

[[noreturn]] inline void Refuse(DecodeErrorKind kind, std::string reason) {
    throw DecodeRefusal{kind, std::move(reason)};
}

}  // namespace kestrin
