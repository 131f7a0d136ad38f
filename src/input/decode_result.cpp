/*
 * Turns refused sizes and decode errors into the Korean text shown to the user. The size check
 * yields a bare reason; the error text puts path and verdict on one line and the reason on the
 * next.
 */
#include "input/decode_result.h"

namespace kestrin {

std::string SizeLimitReason(std::int64_t width, std::int64_t height) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        return "그림 크기 " + size + "이(가) 한계를 넘습니다. 가로와 세로는 각각 " +
               std::to_string(kMaxPictureSide) + "픽셀까지 읽습니다.";
    }
    // The side check above bounds both factors, so the product is at most 2^30. 32768 x 4096 is
    // exactly 2^27 and passes; 32768 x 4097 is refused.
    if (width * height > kMaxPicturePixels) {
        return "그림 크기 " + size + "이(가) 한계를 넘습니다. 픽셀은 " +
               std::to_string(kMaxPicturePixels) + "개(RGBA로 512MiB)까지 읽습니다.";
    }
    return {};
}

namespace {

const char* BmpVerdict(DecodeErrorKind kind) {
    switch (kind) {
        case DecodeErrorKind::NotThisFormat:
            return "은(는) BMP 파일이 아닙니다.";
        case DecodeErrorKind::Truncated:
            return "은(는) 잘린 BMP 파일입니다.";
        case DecodeErrorKind::Malformed:
            return "은(는) 손상된 BMP 파일입니다.";
        case DecodeErrorKind::Unsupported:
            return "은(는) 지원하지 않는 형식의 BMP 파일입니다.";
    }
    return "";
}

}  // namespace

// Each verdict starts with the particle 은(는), which attaches directly to the noun, so no space
// follows the path.
std::string DecodeErrorText(const DecodeError& error, const std::string& path) {
    const char* verdict = "";
    switch (error.format) {
        case PictureFormat::Unknown:
            verdict = "은(는) BMP나 PNG 파일이 아닙니다.";
            break;
        case PictureFormat::Bmp:
            verdict = BmpVerdict(error.kind);
            break;
        case PictureFormat::Png:
            // Whatever the kind, the reason says what is wrong with the file.
            verdict = "은(는) 손상된 PNG 파일입니다.";
            break;
    }
    return path + verdict + "\n" + error.reason;
}

}  // namespace kestrin
