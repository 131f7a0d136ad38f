// SPDX-License-Identifier: MIT
#include "input/picture_decoder.h"

#include <utility>

#include "input/bmp_decoder.h"
#include "input/png_decoder.h"

namespace kestrin {

namespace {

// Chooses a decoder from the leading bytes alone and hands it the whole file. Both DecodePicture
// overloads detect first and then forward; bytes with neither signature come back as a
// NotThisFormat result instead of an exception.
DecodeResult NeitherFormat() {
    return {
        std::nullopt,
        Error(ErrorKind::NotThisFormat, "파일이 BMP 서명(BM)이나 PNG 서명으로 시작하지 않습니다."),
        PictureFormat::Unknown};
}

}  // namespace

PictureFormat DetectPictureFormat(std::span<const std::uint8_t> bytes) {
    // The size is tested before any byte is read, so an empty or one-byte file ends as Unknown.
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return PictureFormat::Bmp;
    if (bytes.size() >= 4 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
        bytes[3] == 'G') {
        return PictureFormat::Png;
    }
    return PictureFormat::Unknown;
}

DecodeResult DecodePicture(std::span<const std::uint8_t> bytes) {
    switch (DetectPictureFormat(bytes)) {
        case PictureFormat::Bmp:
            return DecodeBmp(bytes);
        case PictureFormat::Png:
            return DecodePng(bytes);
        case PictureFormat::Unknown:
            break;
    }
    return NeitherFormat();
}

DecodeResult DecodePicture(std::vector<std::uint8_t>&& bytes) {
    switch (DetectPictureFormat(bytes)) {
        case PictureFormat::Bmp:
            return DecodeBmp(std::move(bytes));
        case PictureFormat::Png:
            // DecodePng takes only a view, so here, unlike the BMP case, the caller's vector is
            // not moved from.
            return DecodePng(bytes);
        case PictureFormat::Unknown:
            break;
    }
    return NeitherFormat();
}

}  // namespace kestrin
