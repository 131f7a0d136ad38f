// SPDX-License-Identifier: MIT
#pragma once

// One file for each way a picture is refused, BMP and PNG, with the kind of
// the error and the exact text that follows the file's path in the message.
// The loader's tests and the command line's read the same rows.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "core/support/error.h"
#include "png_fixtures.h"

namespace kestrin::fixtures {

// Supplies a table of unreadable pictures, each with the error expected for it. RefusalFiles
// starts from the valid files of SmallBmp and SmallPng and patches one field or cuts the end, so
// that a single fault decides the outcome; the shortest rows are literal bytes, and the over-wide
// PNG is built whole. The BMP builder writes the header fields at fixed positions, which is what
// lets a patch hit its field.
struct RefusalFile {
    const char* name;
    const char* reason;
    std::vector<std::uint8_t> bytes;
    ErrorKind kind;
    // Opens with the Korean particle that attaches to the path without a space, then gives the
    // detail after a line break.
    std::string textAfterPath;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside RefusalFile;
// failures then show the reason instead of the raw object.
inline void PrintTo(const RefusalFile& row, std::ostream* out) {
    *out << row.reason;
}

// Three 24-bit pixels take 9 bytes, so each row also carries 3 bytes of padding.
inline std::vector<std::uint8_t> SmallBmp() {
    BmpPicture picture;
    picture.width = 3;
    picture.height = 2;
    picture.bitsPerPixel = 24;
    picture.pixel = [](int x, int y) { return static_cast<std::uint32_t>(0x102030 * (x + y)); };
    return BuildPictureBmp(picture);
}

// The defaults of 8 bits and colour type 2 make the six samples two RGB pixels.
inline PngBytes SmallPng() {
    return BuildPng({.width = 2, .height = 1, .rows = UnfilteredRows({{1, 2, 3, 4, 5, 6}})});
}

// The over-wide PNG needs its full row, 32769 one-bit samples in 4097 bytes, so that only its
// width can be refused.
inline std::vector<RefusalFile> RefusalFiles() {
    std::vector<std::uint8_t> tinyHeader = SmallBmp();
    Put32(tinyHeader, kHeaderSizeField, 8);
    std::vector<std::uint8_t> pngCompressed = SmallBmp();
    // Compression 5 is BI_PNG in the BMP format.
    Put32(pngCompressed, kCompressionField, 5);
    PngBytes badSignature = SmallPng();
    // Only the final line feed is lost; the leading 0x89 and "PNG" stay, which sets this row apart
    // from NeitherFormat.
    badSignature[7] = 0;
    PngBytes badCrc = SmallPng();
    // The last byte of IHDR's CRC, at offset 32. Flipping all its bits guarantees a mismatch.
    badCrc[kPngFirstChunkAfterIhdr - 1] ^= 0xFF;
    const PngBytes small = SmallPng();
    // IEND is the last 12 bytes.
    const PngBytes noEnd(small.begin(), small.end() - 12);
    // Valid in every byte, one pixel wider than we read.
    const PngBytes tooWide = BuildPng({.width = 32769,
                                       .height = 1,
                                       .bitDepth = 1,
                                       .colorType = 0,
                                       .rows = UnfilteredRows({PngBytes(4097, 0)})});
    // The first four rows and the four PNG rows each run through NotThisFormat, Truncated,
    // Malformed and Unsupported once, in differing order.
    return {
        {"NeitherFormat",
         "neither signature",
         {'h', 'e', 'l', 'l', 'o'},
         ErrorKind::NotThisFormat,
         "은(는) BMP나 PNG 파일이 아닙니다.\n파일이 BMP 서명(BM)이나 PNG 서명으로 시작하지 "
         "않습니다."},
        {"BmpCutInItsFileHeader",
         "the signature and no more",
         {'B', 'M', 0, 0, 0, 0},
         ErrorKind::Truncated,
         "은(는) 잘린 BMP 파일입니다.\n파일 헤더가 끝나기 전에 파일이 끝납니다."},
        {"BmpHeaderTooSmall", "an information header of 8 bytes", tinyHeader, ErrorKind::Malformed,
         "은(는) 손상된 BMP 파일입니다.\n정보 헤더 크기(8바이트)가 BMP 헤더가 되기에 너무 "
         "작습니다."},
        {"BmpWithPngInside", "a valid compression we do not read", pngCompressed,
         ErrorKind::Unsupported,
         "은(는) 지원하지 않는 형식의 BMP 파일입니다.\nPNG 압축 BMP는 지원하지 않습니다."},
        {"PngSignatureDamaged", "a line-ending conversion's damage", badSignature,
         ErrorKind::NotThisFormat,
         "은(는) 손상된 PNG 파일입니다.\n파일이 PNG 서명으로 시작하지 않습니다. 텍스트로 옮기는 "
         "중에 줄바꿈이 바뀌었을 수 있습니다."},
        {"PngWithoutItsEnd", "cut before IEND", noEnd, ErrorKind::Truncated,
         "은(는) 잘린 PNG 파일입니다.\n파일이 IEND 청크 전에 끝납니다."},
        {"PngBadCrc", "the header's CRC does not match", badCrc, ErrorKind::Malformed,
         "은(는) 손상된 PNG 파일입니다.\n청크의 CRC가 내용과 맞지 않습니다."},
        {"PngWellFormedButTooWide", "valid, and past the side limit", tooWide,
         ErrorKind::Unsupported,
         "은(는) 지원하지 않는 형식의 PNG 파일입니다.\n그림 크기 32769 x 1이(가) 한계를 넘습니다. "
         "가로와 세로는 각각 32768픽셀까지 읽습니다."},
    };
}

}  // namespace kestrin::fixtures
