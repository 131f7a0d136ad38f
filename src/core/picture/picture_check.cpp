// SPDX-License-Identifier: MIT
#include "core/picture/picture_check.h"

#include <algorithm>

#include "core/picture/pixel_format.h"
#include "core/support/text_format.h"

namespace kestrin {

bool IsConvertibleDepth(std::uint16_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

// Stricter than ConversionRefusal: the row length and an owned pixel buffer must match exactly,
// and empty pictures fail. The sign tests come first, so the height is positive by the time it is
// cast.
bool IsWellFormed(const SourceImage& picture) {
    // Mapped rows were measured against their file by the decoder that set them.
    if (picture.width <= 0 || picture.height <= 0 || !picture.HasPixels() ||
        picture.bytesPerRow != BytesPerRowFor(picture.width, picture.bitsPerPixel) ||
        (picture.pixels &&
         picture.pixels->size() != static_cast<std::size_t>(picture.bytesPerRow) *
                                       static_cast<std::size_t>(picture.height))) {
        return false;
    }
    switch (picture.bitsPerPixel) {
        case 1:
        case 2:
        case 4:
        case 8:
            // At 4 bits this asks for 1 << 4 = 16 entries and a palette of exactly 64 bytes.
            return picture.paletteCount == 1 << picture.bitsPerPixel && picture.palette &&
                   picture.palette->size() == static_cast<std::size_t>(picture.paletteCount) * 4;
        case 16:
        // The picture must carry its own masks here; the fallback in EffectiveMasks does not
        // count.
        case 32:
            return !picture.palette && picture.masks.has_value() &&
                   AreUsableMasks(*picture.masks, picture.bitsPerPixel);
        case 24:
            return !picture.palette;
        default:
            return false;
    }
}

std::optional<Error> ConversionRefusal(const SourceImage& image) {
    const Error loadFirst(ErrorKind::Malformed, std::string(kLoadPictureFirstText));
    // The palette is tested before anything else so that the size check further down can
    // dereference it.
    if (!image.HasPixels() || (image.IsIndexed() && !image.palette)) return loadFirst;
    if (!IsConvertibleDepth(image.bitsPerPixel)) {
        return Error(
            ErrorKind::Unsupported,
            FormatText(
                "%d비트 그림은 변환할 수 없습니다. 1, 2, 4, 8, 16, 24, 32비트 그림만 변환합니다.",
                {Decimal(image.bitsPerPixel)}));
    }
    // Divided rather than multiplied: absurd sizes must not overflow the test.
    const auto rowBytes =
        static_cast<std::uint64_t>(BytesPerRowFor(std::max(image.width, 0), image.bitsPerPixel));
    // With rows of 100 bytes and a buffer of 1,050, the quotient is 10: height 10 passes and 11
    // does not. Spare bytes are accepted. The test for zero row bytes must precede the division,
    // and pictures without an owned buffer skip the comparison.
    const bool geometryMatches =
        image.width >= 0 && image.height >= 0 &&
        (rowBytes == 0 || !image.pixels ||
         static_cast<std::uint64_t>(image.height) <= image.pixels->size() / rowBytes);
    // A palette buffer longer than needed passes here, unlike in IsWellFormed, but the entry count
    // must still be exact.
    const bool paletteMatches =
        !image.IsIndexed() ||
        (image.paletteCount == (1 << image.bitsPerPixel) &&
         image.palette->size() >= static_cast<std::size_t>(image.paletteCount) * 4);
    if (!geometryMatches || !paletteMatches) return loadFirst;
    // Direct-colour pictures may have any size. An indexed one of 20 x 16 is refused, since 20 % 8
    // is 4.
    if (image.IsIndexed() && (image.width % 8 != 0 || image.height % 8 != 0)) {
        return Error(
            ErrorKind::Unsupported,
            FormatText("그림 크기가 %d x %d입니다. 팔레트 그림은 가로와 세로가 모두 8의 배수여야 "
                       "타일로 변환할 수 있습니다.",
                       {Decimal(image.width), Decimal(image.height)}));
    }
    return std::nullopt;
}

void CheckConvertible(const SourceImage& image) {
    if (std::optional<Error> refusal = ConversionRefusal(image)) throw *std::move(refusal);
}

}  // namespace kestrin
