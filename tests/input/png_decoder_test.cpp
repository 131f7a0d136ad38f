// SPDX-License-Identifier: MIT
// Hand-built PNG files: each form's exact picture bytes, the refusals with
// their messages, and which decoder DecodePicture picks.

#include "input/png_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bmp_fixtures.h"
#include "input/bmp_decoder.h"
#include "input/picture_decoder.h"
#include "png_fixtures.h"

namespace kestrin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixtures::BuildPng;
using fixtures::PngParts;
using fixtures::UnfilteredRows;
using Kind = ErrorKind;

// Only goes into error messages and is never opened. The messages must repeat it as given,
// backslashes included.
constexpr const char* kPath = "C:\\pics\\hero.png";

struct Form {
    const char* name;
    const char* reason;
    PngParts parts;
    std::uint16_t bitsPerPixel;
    // Includes the filler that brings a row to an even length: three 8-bit pixels take 4 bytes,
    // one 24-bit pixel 4, two 24-bit pixels 6.
    std::int32_t bytesPerRow;
    // No value for forms that become 24-bit; otherwise 2^depth entries of four bytes, even where
    // PLTE is shorter.
    std::optional<Bytes> palette;  // blue, green, red, reserved
    Bytes pixels;
};

void PrintTo(const Form& form, std::ostream* os) {
    *os << form.name;
}

// Grey ramp entries i * 255 / (2^depth - 1).
Bytes GreyRamp(std::initializer_list<std::uint8_t> greys) {
    Bytes palette;
    // The same value goes to blue, green and red with a zero reserved byte, so GreyRamp({0, 255})
    // is 0, 0, 0, 0, 255, 255, 255, 0.
    for (const std::uint8_t grey : greys) palette.insert(palette.end(), {grey, grey, grey, 0});
    return palette;
}

// Chunks that must leave the decoded picture unchanged. Tests pick entries by index, 0 for gAMA
// and 2 for tEXt, so the order matters. The six-byte tRNS fits RGB pictures only; the palette form
// brings its own, with one byte per entry. This must be defined before kForms, whose
// initialisation copies from it.
const std::vector<std::pair<std::string, Bytes>> kAncillary = {
    {"gAMA", {0, 0, 0xB1, 0x8F}},
    {"tRNS", {0, 0, 0, 0, 0, 0}},  // red, green, blue 0: pure black "transparent"
    {"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}},
};

// Palette and grey pictures of up to 8 bits stay indexed with packed pixels; 16-bit grey and forms
// with colour or alpha channels become 24-bit, without alpha and with only the top byte of a
// 16-bit channel. Filler bits are cleared: five 2-bit pixels use 10 bits, so the second byte 0x7F
// keeps its top two bits and becomes 0x40. In the same way nine 1-bit pixels turn 0xA5, 0xFF into
// 0xA5, 0x80.
const Form kForms[] = {
    {"Palette2Short",
     "PLTE has 3 of 4 entries: the fourth is black; filler bits cleared",
     {.width = 5,
      .height = 2,
      .bitDepth = 2,
      .colorType = 3,
      .palette = {10, 20, 30, 40, 50, 60, 70, 80, 90},
      // 0 1 2 3 | 1 and six bits past the edge that are set in the file.
      .rows = UnfilteredRows({{0x1B, 0x7F}, {0xE4, 0x80}})},
     2,
     2,
     Bytes{30, 20, 10, 0, 60, 50, 40, 0, 90, 80, 70, 0, 0, 0, 0, 0},
     {0x1B, 0x40, 0xE4, 0x80}},
    {"Palette1",
     "1-bit indices kept packed, leftmost pixel in the top bit",
     {.width = 9,
      .height = 1,
      .bitDepth = 1,
      .colorType = 3,
      .palette = {255, 0, 0, 0, 0, 255},
      .rows = UnfilteredRows({{0xA5, 0xFF}})},
     1,
     2,
     Bytes{0, 0, 255, 0, 255, 0, 0, 0},
     {0xA5, 0x80}},
    {"Palette8Ancillary",
     "gamma, transparency and text change nothing; odd width gets a filler",
     {.width = 3,
      .height = 1,
      .bitDepth = 8,
      .colorType = 3,
      .palette = {1, 2, 3, 4, 5, 6},
      .rows = UnfilteredRows({{1, 0, 7}}),
      .extraChunks = {kAncillary[0], {"tRNS", {0, 128}}, kAncillary[2]}},
     8,
     4,
     [] {
         // The two PLTE entries with red and blue swapped, then black up to 256 entries of four
         // bytes. The pixel with index 7 lies past PLTE and is kept, pointing at one of the black
         // entries.
         Bytes palette = {3, 2, 1, 0, 6, 5, 4, 0};
         palette.resize(256 * 4, 0);
         return palette;
     }(),
     {1, 0, 7, 0}},
    {"Grey1",
     "1-bit grey is indexed over black and white",
     {.width = 4, .height = 1, .bitDepth = 1, .colorType = 0, .rows = UnfilteredRows({{0x50}})},
     1,
     2,
     GreyRamp({0, 255}),
     {0x50, 0}},
    {"Grey2",
     "2-bit grey ramp 0, 85, 170, 255",
     {.width = 4, .height = 1, .bitDepth = 2, .colorType = 0, .rows = UnfilteredRows({{0x1B}})},
     2,
     2,
     GreyRamp({0, 85, 170, 255}),
     {0x1B, 0}},
    {"Grey4",
     "4-bit grey ramp in steps of 17",
     {.width = 3,
      .height = 1,
      .bitDepth = 4,
      .colorType = 0,
      .rows = UnfilteredRows({{0x07, 0xFF}})},
     4,
     2,
     GreyRamp({0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}),
     {0x07, 0xF0}},
    {"Grey8",
     "8-bit grey keeps its values as indices over the full ramp",
     {.width = 2, .height = 1, .bitDepth = 8, .colorType = 0, .rows = UnfilteredRows({{9, 250}})},
     8,
     2,
     [] {
         Bytes palette;
         for (int i = 0; i < 256; ++i) {
             const auto grey = static_cast<std::uint8_t>(i);
             palette.insert(palette.end(), {grey, grey, grey, 0});
         }
         return palette;
     }(),
     {9, 250}},
    {"Grey16",
     "16-bit grey becomes 24-bit, top byte only (0x7F80 is 0x7F, not rounded)",
     {.width = 1,
      .height = 1,
      .bitDepth = 16,
      .colorType = 0,
      .rows = UnfilteredRows({{0x7F, 0x80}})},
     24,
     4,
     std::nullopt,
     {0x7F, 0x7F, 0x7F, 0}},
    {"GreyAlpha8",
     "grey with alpha: alpha dropped",
     {.width = 2,
      .height = 1,
      .bitDepth = 8,
      .colorType = 4,
      .rows = UnfilteredRows({{5, 0, 6, 255}})},
     24,
     6,
     std::nullopt,
     {5, 5, 5, 6, 6, 6}},
    {"GreyAlpha16",
     "16-bit grey with alpha",
     {.width = 1,
      .height = 1,
      .bitDepth = 16,
      .colorType = 4,
      .rows = UnfilteredRows({{0xAB, 0x01, 0xFF, 0xFF}})},
     24,
     4,
     std::nullopt,
     {0xAB, 0xAB, 0xAB, 0}},
    {"Rgb8",
     "red, green, blue stored as blue, green, red; rows top first",
     {.width = 1,
      .height = 2,
      .bitDepth = 8,
      .colorType = 2,
      .rows = UnfilteredRows({{1, 2, 3}, {4, 5, 6}}),
      .extraChunks = kAncillary},
     24,
     4,
     std::nullopt,
     {3, 2, 1, 0, 6, 5, 4, 0}},
    {"Rgb16",
     "16-bit channels keep their top 8 bits",
     {.width = 1,
      .height = 1,
      .bitDepth = 16,
      .colorType = 2,
      .rows = UnfilteredRows({{0x12, 0xFF, 0x34, 0x80, 0x56, 0x01}})},
     24,
     4,
     std::nullopt,
     {0x56, 0x34, 0x12, 0}},
    {"Rgba8",
     "alpha dropped, even where it is 0",
     {.width = 2,
      .height = 1,
      .bitDepth = 8,
      .colorType = 6,
      .rows = UnfilteredRows({{1, 2, 3, 200, 4, 5, 6, 0}})},
     24,
     6,
     std::nullopt,
     {3, 2, 1, 6, 5, 4}},
    {"Rgba16",
     "16-bit RGBA",
     {.width = 1,
      .height = 1,
      .bitDepth = 16,
      .colorType = 6,
      .rows = UnfilteredRows({{0xFE, 0xFF, 0x00, 0xFF, 0x80, 0x00, 0x12, 0x34}})},
     24,
     4,
     std::nullopt,
     {0x80, 0x00, 0xFE, 0}},
};

class HandBuiltPng : public ::testing::TestWithParam<Form> {};

TEST_P(HandBuiltPng, DecodesToExactBytes) {
    const Form& form = GetParam();
    SCOPED_TRACE(form.reason);
    const DecodeResult result = DecodePng(BuildPng(form.parts));
    ASSERT_TRUE(result.picture) << result.error->what();
    ASSERT_FALSE(result.error);
    const SourceImage& picture = *result.picture;
    EXPECT_EQ(picture.width, static_cast<std::int32_t>(form.parts.width));
    EXPECT_EQ(picture.height, static_cast<std::int32_t>(form.parts.height));
    EXPECT_EQ(picture.bitsPerPixel, form.bitsPerPixel);
    EXPECT_EQ(picture.bytesPerRow, form.bytesPerRow);
    EXPECT_EQ(picture.paletteCount, form.palette ? 1 << form.bitsPerPixel : 0);
    EXPECT_EQ(picture.palette, form.palette);
    EXPECT_EQ(picture.pixels, form.pixels);
    EXPECT_FALSE(picture.masks);
}

// GoogleTest builds the test's name from this, so each form's name must be unique and hold only
// letters, digits and underscores; the reason goes into the trace instead.
INSTANTIATE_TEST_SUITE_P(Forms, HandBuiltPng, ::testing::ValuesIn(kForms),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A valid 2 x 2 RGB file and its parts, for the refusals to damage.
PngParts SmallRgb() {
    return {.width = 2,
            .height = 2,
            .rows = UnfilteredRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}})};
}

Bytes SmallRgbFile() {
    return BuildPng(SmallRgb());
}

// The IEND chunk is the last 12 bytes; the IDAT chunk's CRC the 4 before.
constexpr std::size_t kIendBytes = 12;

Bytes Flipped(Bytes bytes, std::size_t at) {
    bytes[at] ^= 0x01;
    return bytes;
}

// Keeps the first keep bytes. A keep beyond the size would lengthen the file with zeros, so
// callers stay below it.
Bytes Cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

// Changes the parts before BuildPng sees them, whereas Flipped and Cut damage the finished file.
// The expected refusals therefore name the content, not a CRC.
PngParts With(std::function<void(PngParts&)> change) {
    PngParts parts = SmallRgb();
    change(parts);
    return parts;
}

struct RefusalCase {
    const char* name;
    // A function, so that the file is built when its test runs and not while the table is
    // initialised; one case needs about 18 MiB.
    std::function<Bytes()> file;
    Kind kind;
    const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// The kind separates the causes: Truncated where data is missing, Malformed where it contradicts
// the format, Unsupported where a limit or an unknown value stops the read.
const RefusalCase kRefusals[] = {
    {"BadSignature",
     [] {
         Bytes file = SmallRgbFile();
         file[4] = '\n';  // CR LF turned into LF LF
         return file;
     },
     Kind::NotThisFormat,
     "파일이 PNG 서명으로 시작하지 않습니다. 텍스트로 옮기는 중에 줄바꿈이 바뀌었을 수 있습니다."},
    {"ShorterThanTheSignature", [] { return Cut(SmallRgbFile(), 6); }, Kind::NotThisFormat,
     "파일이 PNG 서명으로 시작하지 않습니다. 텍스트로 옮기는 중에 줄바꿈이 바뀌었을 수 있습니다."},
    {"BadIhdrCrc", [] { return Flipped(SmallRgbFile(), fixtures::kPngIhdrCrcField); },
     Kind::Malformed, "청크의 CRC가 내용과 맞지 않습니다."},
    {"BadIdatCrc",
     [] {
         const Bytes file = SmallRgbFile();
         // Steps back over IEND to the last byte of the IDAT CRC; in the 82-byte file that is
         // offset 82 - 12 - 1 = 69.
         return Flipped(file, file.size() - kIendBytes - 1);
     },
     Kind::Malformed, "청크의 CRC가 내용과 맞지 않습니다."},
    {"BadPixelByte",
     [] {
         // A pixel byte changed under an unchanged CRC: the stream's own
         // check sum finds it first.
         const Bytes file = SmallRgbFile();
         // Goes back past IEND, the IDAT CRC and the four-byte Adler-32 that ends the zlib stream,
         // then four more bytes into the pixels. That is the 9 in the second row, which becomes 8.
         return Flipped(file, file.size() - kIendBytes - 4 - 8);
     },
     Kind::Malformed, "압축된 픽셀 데이터(zlib)가 손상되었습니다."},
    {"TruncatedIdat",
     [] {
         const Bytes file = SmallRgbFile();
         return Cut(file, file.size() - kIendBytes - 10);
     },
     Kind::Truncated, "파일이 IEND 청크 전에 끝납니다."},
    {"IendCrcCut",
     [] {
         const Bytes file = SmallRgbFile();
         return Cut(file, file.size() - 1);
     },
     Kind::Truncated, "파일이 IEND 청크 전에 끝납니다."},
    {"NoIend",
     [] {
         const Bytes file = SmallRgbFile();
         return Cut(file, file.size() - kIendBytes);
     },
     Kind::Truncated, "파일이 IEND 청크 전에 끝납니다."},
    {"IhdrOnly", [] { return Cut(SmallRgbFile(), fixtures::kPngFirstChunkAfterIhdr); },
     Kind::Truncated, "파일이 IEND 청크 전에 끝납니다."},
    {"RowsEndEarly",
     [] {
         return BuildPng(With([](PngParts& parts) {
             parts.rows = UnfilteredRows({{1, 2, 3, 4, 5, 6}});
         }));
     },
     Kind::Truncated, "압축된 픽셀 데이터가 그림의 마지막 줄 전에 끝납니다."},
    {"ZlibError",
     [] {
         // A zlib stream that claims a preset dictionary.
         PngParts parts = SmallRgb();
         Bytes file = BuildPng(parts);
         Bytes idat = fixtures::ZlibStored(parts.rows);
         // 0x20 is the preset-dictionary flag in the second byte of a zlib header.
         idat[1] = 0x20 | 0x1F;
         file = Bytes(file.begin(), file.begin() + fixtures::kPngFirstChunkAfterIhdr);
         fixtures::AppendChunk(file, "IDAT", idat);
         fixtures::AppendChunk(file, "IEND", {});
         return file;
     },
     Kind::Malformed, "압축된 픽셀 데이터(zlib)가 손상되었습니다."},
    {"BadFilterType", [] { return BuildPng(With([](PngParts& parts) { parts.rows[0] = 5; })); },
     Kind::Malformed, "픽셀 줄의 필터 종류가 0부터 4까지가 아닙니다."},
    {"WidthPastTheSideLimit",
     [] { return BuildPng(With([](PngParts& parts) { parts.width = 32769; })); }, Kind::Unsupported,
     "그림 크기 32769 x 2이(가) 한계를 넘습니다. 가로와 세로는 각각 32768픽셀까지 읽습니다."},
    {"HeightOf2To31",
     [] { return BuildPng(With([](PngParts& parts) { parts.height = 1u << 31; })); },
     Kind::Malformed, "IHDR의 그림 크기가 0이거나 2^31 이상입니다."},
    {"PixelsPastTheLimit",
     [] {
         return BuildPng(With([](PngParts& parts) {
             // 11586 * 11586 = 134235396 is just over the limit of 134217728, while 11585 squared,
             // 134212225, would be under it. Both sides are within 32768, so the side limit does
             // not answer first.
             parts.width = 11586;
             parts.height = 11586;
         }));
     },
     Kind::Unsupported,
     "그림 크기 11586 x 11586이(가) 한계를 넘습니다. 픽셀은 134217728개(RGBA로 512MiB)까지 "
     "읽습니다."},
    {"HugeRowsFromATinyFile",
     [] {
         return BuildPng(With([](PngParts& parts) {
             // 16384 * 8192 is exactly 134217728, so the pixel limit lets it pass. The rows would
             // need 8192 * (1 + 3 * 16384) = 402661376 bytes, and the refusal must come from the
             // file's size of 82 bytes: signature 8, IHDR 25, IDAT 37, IEND 12.
             parts.width = 16384;
             parts.height = 8192;
         }));
     },
     Kind::Truncated,
     "파일이 82바이트로, 16384 x 8192 그림의 압축된 픽셀 데이터를 담기에 너무 짧습니다."},
    {"ZeroWidth", [] { return BuildPng(With([](PngParts& parts) { parts.width = 0; })); },
     Kind::Malformed, "IHDR의 그림 크기가 0이거나 2^31 이상입니다."},
    {"ImpossibleDepth", [] { return BuildPng(With([](PngParts& parts) { parts.bitDepth = 4; })); },
     Kind::Malformed, "IHDR의 색 형식과 비트 깊이가 PNG에 없는 조합입니다."},
    {"UnknownInterlace",
     [] { return BuildPng(With([](PngParts& parts) { parts.interlace = 2; })); }, Kind::Unsupported,
     "IHDR의 압축, 필터 또는 인터레이스 방식이 알 수 없는 값입니다."},
    {"PaletteWithoutPlte",
     [] {
         return BuildPng(With([](PngParts& parts) {
             parts.colorType = 3;
             parts.rows = UnfilteredRows({{0, 0}, {0, 0}});
         }));
     },
     Kind::Malformed, "팔레트 그림인데 PLTE 청크가 없습니다."},
    {"PlteTooLongForTheDepth",
     [] {
         return BuildPng(With([](PngParts& parts) {
             parts.colorType = 3;
             parts.bitDepth = 1;
             // One bit allows two entries, and this PLTE has three. A PLTE shorter than the depth
             // allows is accepted, as Palette2Short shows.
             parts.palette = Bytes(3 * 3, 0);
             parts.rows = UnfilteredRows({{0}, {0}});
         }));
     },
     Kind::Malformed, "청크의 길이가 그 종류에 맞지 않습니다."},
    {"AncillaryChunksPastTheLibrarysLimit",
     [] {
         // Three comments of 6 MiB: each within the chunk limit, 18 MiB in all.
         Bytes comment(6u << 20, 'a');
         // tEXt needs a zero byte after its keyword, which is here seven letters long; without it
         // the chunk would be wrong for another reason.
         comment[7] = 0;
         return BuildPng(With([&comment](PngParts& parts) {
             parts.extraChunks.assign(3, {"tEXt", comment});
         }));
     },
     Kind::Unsupported,
     "보조 청크(텍스트, 색 프로필 등)가 너무 큽니다. 합쳐서 16MiB까지 읽습니다."},
    {"UnknownCriticalChunk",
     [] { return BuildPng(With([](PngParts& parts) {
              // The capital first letter marks a chunk as critical in PNG, so a reader may not
              // skip it as it may an unknown ancillary one.
              parts.extraChunks = {{"QUUX", {1, 2}}};
          })); },
     Kind::Unsupported, "알 수 없는 필수 청크가 있습니다."},
};

class PngRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PngRefusal, NamesTheFileAndTheReason) {
    const RefusalCase& c = GetParam();
    const DecodeResult result = DecodePng(c.file());
    ASSERT_FALSE(result.picture);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->Kind(), c.kind);
    EXPECT_EQ(result.format, PictureFormat::Png);
    // A well-formed file that we do not convert is not called damaged.
    const char* verdict = c.kind == Kind::Truncated ? "은(는) 잘린 PNG 파일입니다.\n"
                          : c.kind == Kind::Unsupported
                              ? "은(는) 지원하지 않는 형식의 PNG 파일입니다.\n"
                              : "은(는) 손상된 PNG 파일입니다.\n";
    EXPECT_EQ(DecodeErrorText(result.format, *result.error, kPath),
              std::string(kPath) + verdict + c.reason);
}

INSTANTIATE_TEST_SUITE_P(Damage, PngRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(PngLimits, TheLongestSideIsRead) {
    const DecodeResult result = DecodePng(BuildPng({.width = 32768,
                                                    .height = 1,
                                                    .bitDepth = 1,
                                                    .colorType = 0,
                                                    .rows = UnfilteredRows({Bytes(4096, 0xFF)})}));
    ASSERT_TRUE(result.picture) << result.error->what();
    EXPECT_EQ(result.picture->pixels, Bytes(4096, 0xFF));
}

TEST(PngLimits, EveryCutOfAValidFileIsRefusedCleanly) {
    const Bytes file = BuildPng({.width = 3,
                                 .height = 2,
                                 .bitDepth = 4,
                                 .colorType = 3,
                                 .palette = {1, 2, 3},
                                 .rows = UnfilteredRows({{0x00, 0x00}, {0x00, 0x00}}),
                                 .extraChunks = {kAncillary[0], kAncillary[2]}});
    ASSERT_TRUE(DecodePng(file).picture);
    for (std::size_t keep = 0; keep < file.size(); ++keep) {
        SCOPED_TRACE(keep);
        const DecodeResult result = DecodePng(Cut(file, keep));
        ASSERT_TRUE(result.error);
        EXPECT_NE(result.error->Kind(), Kind::Unsupported);
        EXPECT_NE(*result.error->what(), '\0');
    }
}

// DecodePicture goes by the first bytes, whatever the file is called.
TEST(DecodePicture, PicksTheDecoderByTheFirstBytes) {
    const Bytes png = SmallRgbFile();
    const DecodeResult fromPng = DecodePicture(png);
    ASSERT_TRUE(fromPng.picture);
    EXPECT_EQ(fromPng.picture->pixels, DecodePng(png).picture->pixels);
    EXPECT_EQ(DecodePicture(Bytes(png)).picture->pixels, fromPng.picture->pixels);

    fixtures::BmpPicture picture;
    picture.width = 2;
    picture.height = 2;
    picture.bitsPerPixel = 24;
    picture.pixel = [](int x, int y) {
        return static_cast<std::uint32_t>(0x010203 * (x + 2 * y + 1));
    };
    const Bytes bmp = fixtures::BuildPictureBmp(picture);
    const DecodeResult fromBmp = DecodePicture(bmp);
    ASSERT_TRUE(fromBmp.picture);
    EXPECT_EQ(fromBmp.picture->pixels, DecodeBmp(bmp).picture->pixels);
    EXPECT_EQ(DecodePicture(Bytes(bmp)).picture->pixels, fromBmp.picture->pixels);

    EXPECT_EQ(DetectPictureFormat(png), PictureFormat::Png);
    EXPECT_EQ(DetectPictureFormat(bmp), PictureFormat::Bmp);
}

TEST(DecodePicture, ADamagedPngSignatureIsTheDamagedPngsRefusal) {
    Bytes file = SmallRgbFile();
    file[7] = 0;
    const DecodeResult result = DecodePicture(file);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.format, PictureFormat::Png);
    EXPECT_EQ(result.error->Kind(), Kind::NotThisFormat);
    EXPECT_EQ(DecodeErrorText(result.format, *result.error, kPath),
              std::string(kPath) +
                  "은(는) 손상된 PNG 파일입니다.\n파일이 PNG 서명으로 시작하지 않습니다. 텍스트로 "
                  "옮기는 중에 줄바꿈이 바뀌었을 수 있습니다.");
}

TEST(DecodePicture, NeitherSignatureNamesBothFormats) {
    for (const Bytes& file : {Bytes{}, Bytes{'B'}, Bytes{0x89, 'P', 'N'}, Bytes{'G', 'I', 'F', '8'},
                              Bytes{'b', 'm', 0, 0}}) {
        const DecodeResult result = DecodePicture(file);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.format, PictureFormat::Unknown);
        EXPECT_EQ(result.error->Kind(), Kind::NotThisFormat);
        EXPECT_EQ(DecodeErrorText(result.format, *result.error, kPath),
                  std::string(kPath) +
                      "은(는) BMP나 PNG 파일이 아닙니다.\n파일이 BMP 서명(BM)이나 PNG 서명으로 "
                      "시작하지 않습니다.");
        EXPECT_EQ(DetectPictureFormat(file), PictureFormat::Unknown);
    }
}

}  // namespace
}  // namespace kestrin
