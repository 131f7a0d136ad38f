// SPDX-License-Identifier: MIT
#include "input/decode_result.h"

#include <stdexcept>
#include <utility>

#include "core/picture/picture_check.h"

namespace kestrin {

SourceImage CheckedPicture(SourceImage&& picture) {
    if (!IsWellFormed(picture))
        throw std::logic_error("a decoder made a picture that is not well formed");
    return std::move(picture);
}

void CheckPictureSize(std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        throw Error(ErrorKind::Unsupported,
                    "그림 크기 " + size + "이(가) 한계를 넘습니다. 가로와 세로는 각각 " +
                        std::to_string(kMaxPictureSide) + "픽셀까지 읽습니다.");
    }
    if (width * height > kMaxPicturePixels) {
        throw Error(ErrorKind::Unsupported,
                    "그림 크기 " + size + "이(가) 한계를 넘습니다. 픽셀은 " +
                        std::to_string(kMaxPicturePixels) + "개(RGBA로 512MiB)까지 읽습니다.");
    }
}

namespace {

// What the file is, after its name. A well-formed file that we do not convert
// is never called damaged. A PNG whose signature is damaged past its first
// bytes (a line-ending conversion, say) is called damaged, not another format.
const char* Verdict(PictureFormat format, ErrorKind kind) {
    switch (format) {
        case PictureFormat::Unknown:
            return "은(는) BMP나 PNG 파일이 아닙니다.";
        case PictureFormat::Bmp:
            switch (kind) {
                case ErrorKind::NotThisFormat:
                    return "은(는) BMP 파일이 아닙니다.";
                case ErrorKind::Truncated:
                    return "은(는) 잘린 BMP 파일입니다.";
                case ErrorKind::Unsupported:
                    return "은(는) 지원하지 않는 형식의 BMP 파일입니다.";
                default:
                    return "은(는) 손상된 BMP 파일입니다.";
            }
        case PictureFormat::Png:
            switch (kind) {
                case ErrorKind::Truncated:
                    return "은(는) 잘린 PNG 파일입니다.";
                case ErrorKind::Unsupported:
                    return "은(는) 지원하지 않는 형식의 PNG 파일입니다.";
                default:
                    return "은(는) 손상된 PNG 파일입니다.";
            }
    }
    return "";
}

}  // namespace

std::string DecodeErrorText(PictureFormat format, const Error& error, const std::string& path) {
    return path + Verdict(format, error.Kind()) + "\n" + error.what();
}

}  // namespace kestrin
