#include "core/picture/picture_check.h"

#include <algorithm>

#include "core/support/error.h"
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

std::string ConversionRefusal(const SourceImage& image) {
    if (!image.pixels || (image.IsIndexed() && !image.palette)) {
        return std::string(kLoadPictureFirstText);
    }
    if (!IsConvertibleDepth(image.bitsPerPixel)) {
        return FormatText(
            "%d비트 그림은 변환할 수 없습니다. 1, 2, 4, 8, 16, 24, 32비트 그림만 변환합니다.",
            {Decimal(image.bitsPerPixel)});
    }
    // Divided rather than multiplied: absurd sizes must not overflow the test.
    const auto rowBytes =
        static_cast<std::uint64_t>(BytesPerRowFor(std::max(image.width, 0), image.bitsPerPixel));
    const bool geometryMatches = image.width >= 0 && image.height >= 0 &&
                                 (rowBytes == 0 || static_cast<std::uint64_t>(image.height) <=
                                                       image.pixels->size() / rowBytes);
    const bool paletteMatches =
        !image.IsIndexed() ||
        (image.paletteCount == (1 << image.bitsPerPixel) &&
         image.palette->size() >= static_cast<std::size_t>(image.paletteCount) * 4);
    if (!geometryMatches || !paletteMatches) return std::string(kLoadPictureFirstText);
    if (image.IsIndexed() && (image.width % 8 != 0 || image.height % 8 != 0)) {
        return FormatText(
            "그림 크기가 %d x %d입니다. 팔레트 그림은 가로와 세로가 모두 8의 배수여야 "
            "타일로 변환할 수 있습니다.",
            {Decimal(image.width), Decimal(image.height)});
    }
    return {};
}

void CheckConvertible(const SourceImage& image) {
    std::string refusal = ConversionRefusal(image);
    if (!refusal.empty()) throw Error(refusal);
}

}  // namespace kestrin
