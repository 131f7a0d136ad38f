// SPDX-License-Identifier: MIT
#include "input/png_decoder.h"

#include <spng.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "input/huge_pages.h"

namespace kestrin {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// What the library may hold of chunks besides the pixels (text, profiles,
// private data): far below the pixel limit, far above what a real picture
// carries. A larger single chunk is skipped unread; more in all is refused.
constexpr std::size_t kMaxChunkBytes = std::size_t{8} << 20;
constexpr std::size_t kMaxCachedChunkBytes = std::size_t{16} << 20;

// Deflate turns one byte into at most 1032 (a 258-byte match in two one-bit
// codes); a file that is too short for the rows it announces is refused
// before their buffer is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;

enum ColorType : std::uint8_t {
    kGrey = 0,
    kRgb = 2,
    kPalette = 3,
    kGreyAlpha = 4,
};

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
}

// The library's refusal, in our words. `file` is only looked at for the size
// in IHDR, which the library has read by the time it reports that size.
[[noreturn]] void RefuseLibraryError(int error, std::span<const std::uint8_t> file) {
    switch (error) {
        case SPNG_EMEM:
            throw std::bad_alloc();
        case SPNG_IO_EOF:
        case SPNG_EOF:
            throw Error(ErrorKind::Truncated, "파일이 IEND 청크 전에 끝납니다.");
        case SPNG_EIDAT_TOO_SHORT:
            throw Error(ErrorKind::Truncated,
                        "압축된 픽셀 데이터가 그림의 마지막 줄 전에 끝납니다.");
        case SPNG_ESIGNATURE:
            throw Error(ErrorKind::NotThisFormat,
                        "파일이 PNG 서명으로 시작하지 않습니다. 텍스트로 옮기는 중에 줄바꿈이 "
                        "바뀌었을 수 있습니다.");
        case SPNG_ECHUNK_CRC:
            throw Error(ErrorKind::Malformed, "청크의 CRC가 내용과 맞지 않습니다.");
        case SPNG_EZLIB:
        case SPNG_EIDAT_STREAM:
            throw Error(ErrorKind::Malformed, "압축된 픽셀 데이터(zlib)가 손상되었습니다.");
        case SPNG_EFILTER:
            throw Error(ErrorKind::Malformed, "픽셀 줄의 필터 종류가 0부터 4까지가 아닙니다.");
        case SPNG_EWIDTH:
        case SPNG_EHEIGHT:
            throw Error(ErrorKind::Malformed, "IHDR의 그림 크기가 0이거나 2^31 이상입니다.");
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
            // The library's limits are kMaxPictureSide, so this always throws.
            CheckPictureSize(BigEndian32(file.data() + 16), BigEndian32(file.data() + 20));
            throw std::logic_error("the PNG library refused a size within the limits");
        case SPNG_EBIT_DEPTH:
        case SPNG_ECOLOR_TYPE:
            throw Error(ErrorKind::Malformed,
                        "IHDR의 색 형식과 비트 깊이가 PNG에 없는 조합입니다.");
        case SPNG_ECOMPRESSION_METHOD:
        case SPNG_EFILTER_METHOD:
        case SPNG_EINTERLACE_METHOD:
            throw Error(ErrorKind::Unsupported,
                        "IHDR의 압축, 필터 또는 인터레이스 방식이 알 수 없는 값입니다.");
        case SPNG_ECHUNK_UNKNOWN_CRITICAL:
            throw Error(ErrorKind::Unsupported, "알 수 없는 필수 청크가 있습니다.");
        case SPNG_ECHUNK_LIMITS:
            throw Error(ErrorKind::Unsupported,
                        "보조 청크(텍스트, 색 프로필 등)가 너무 큽니다. 합쳐서 " +
                            std::to_string(kMaxCachedChunkBytes >> 20) + "MiB까지 읽습니다.");
        case SPNG_ECHUNK_SIZE:
            throw Error(ErrorKind::Malformed, "청크의 길이가 그 종류에 맞지 않습니다.");
        case SPNG_ENOPLTE:
            throw Error(ErrorKind::Malformed, "팔레트 그림인데 PLTE 청크가 없습니다.");
        case SPNG_ENOIHDR:
        case SPNG_EIHDR_SIZE:
            throw Error(ErrorKind::Malformed, "파일이 IHDR 청크로 시작하지 않습니다.");
        default:
            throw Error(ErrorKind::Malformed, "청크의 순서나 내용이 PNG 규칙에 맞지 않습니다.");
    }
}

void Check(int error, std::span<const std::uint8_t> file) {
    if (error != 0) RefuseLibraryError(error, file);
}

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

Context OpenContext(std::span<const std::uint8_t> file) {
    Context context(spng_ctx_new(0), &spng_ctx_free);
    if (!context) throw std::bad_alloc();
    spng_ctx* ctx = context.get();
    Check(spng_set_image_limits(ctx, static_cast<std::uint32_t>(kMaxPictureSide),
                                static_cast<std::uint32_t>(kMaxPictureSide)),
          file);
    Check(spng_set_chunk_limits(ctx, kMaxChunkBytes, kMaxCachedChunkBytes), file);
    Check(spng_set_png_buffer(ctx, file.data(), file.size()), file);
    return context;
}

// How the decoded rows become ours.
struct Layout {
    std::uint16_t bitsPerPixel = 0;  // of the picture
    std::size_t channels = 0;        // of the file's pixels
    std::size_t bytesPerSample = 0;  // 1, or 2 for 16-bit samples
    std::size_t fileRowBytes = 0;    // one decoded row of the file
    bool indexed = false;
};

Layout LayoutOf(const spng_ihdr& header) {
    Layout layout;
    const std::size_t depth = header.bit_depth;
    switch (header.color_type) {
        case kGrey:
            layout.channels = 1;
            break;
        case kRgb:
            layout.channels = 3;
            break;
        case kPalette:
            layout.channels = 1;
            break;
        case kGreyAlpha:
            layout.channels = 2;
            break;
        default:  // RGBA, the only type left once the library has read IHDR
            layout.channels = 4;
            break;
    }
    layout.indexed = header.color_type == kPalette || (header.color_type == kGrey && depth <= 8);
    layout.bitsPerPixel = layout.indexed ? header.bit_depth : 24;
    layout.bytesPerSample = depth == 16 ? 2 : 1;
    layout.fileRowBytes = (header.width * layout.channels * depth + 7) / 8;
    return layout;
}

// paletteCount entries of blue, green, red, reserved.
std::vector<std::uint8_t> PaletteOf(spng_ctx* ctx, const spng_ihdr& header,
                                    std::span<const std::uint8_t> file) {
    const std::size_t count = std::size_t{1} << header.bit_depth;
    std::vector<std::uint8_t> palette(count * 4, 0);
    if (header.color_type == kGrey) {
        const std::size_t top = count - 1;
        for (std::size_t i = 0; i < count; ++i) {
            const auto grey = static_cast<std::uint8_t>(i * 255 / top);
            std::fill_n(palette.begin() + static_cast<std::ptrdiff_t>(i * 4), 3, grey);
        }
        return palette;
    }
    spng_plte plte{};
    const int error = spng_get_plte(ctx, &plte);
    if (error == SPNG_ECHUNKAVAIL) {
        throw Error(ErrorKind::Malformed, "팔레트 그림인데 PLTE 청크가 없습니다.");
    }
    Check(error, file);
    // The library refuses a PLTE longer than the depth allows; the bound keeps
    // the copy inside the palette all the same.
    const std::size_t supplied = std::min<std::size_t>(plte.n_entries, count);
    for (std::size_t i = 0; i < supplied; ++i) {
        palette[i * 4] = plte.entries[i].blue;
        palette[i * 4 + 1] = plte.entries[i].green;
        palette[i * 4 + 2] = plte.entries[i].red;
    }
    return palette;
}

// Where the pixels of each interlace pass lie in a row; a picture without
// interlacing has one pass over every pixel.
struct PassColumns {
    std::size_t first;
    std::size_t step;
};

PassColumns ColumnsOf(const spng_ihdr& header, int pass) {
    static constexpr std::array<PassColumns, 7> kAdam7 = {
        {{0, 8}, {4, 8}, {0, 4}, {2, 4}, {0, 2}, {1, 2}, {0, 1}}};
    if (header.interlace_method == SPNG_INTERLACE_NONE) return {0, 1};
    return kAdam7.at(static_cast<std::size_t>(pass));
}

// The pass's pixels of one decoded row as blue, green, red: the first sample
// is red or grey, and a 16-bit sample's first byte is its top 8 bits.
void ToBlueGreenRed(const Layout& layout, PassColumns columns, std::size_t width,
                    const std::uint8_t* decoded, std::uint8_t* out) {
    const std::size_t pixelBytes = layout.channels * layout.bytesPerSample;
    const bool colour = layout.channels >= 3;
    const std::size_t green = colour ? layout.bytesPerSample : 0;
    const std::size_t blue = colour ? 2 * layout.bytesPerSample : 0;
    for (std::size_t x = columns.first; x < width; x += columns.step) {
        const std::uint8_t* pixel = decoded + x * pixelBytes;
        std::uint8_t* target = out + x * 3;
        target[0] = pixel[blue];
        target[1] = pixel[green];
        target[2] = pixel[0];
    }
}

// Red, green, blue pixels turned into blue, green, red.
void SwapRedAndBlue(std::uint8_t* row, std::size_t width) {
    for (std::uint8_t* const end = row + width * 3; row != end; row += 3) std::swap(row[0], row[2]);
}

// The library stops reading at IEND's type; a file cut inside IEND's CRC is
// cut all the same. The chunks before were checked by the library, so only
// their lengths are walked here.
void CheckEndIsWhole(std::span<const std::uint8_t> file) {
    constexpr std::size_t kChunkFrame = 12;  // length, type, CRC
    constexpr std::array<std::uint8_t, 4> kEnd = {'I', 'E', 'N', 'D'};
    std::size_t at = kSignature.size();
    while (file.size() - at >= kChunkFrame) {
        const std::size_t length = BigEndian32(file.data() + at);
        if (length > file.size() - at - kChunkFrame) break;
        if (std::equal(kEnd.begin(), kEnd.end(),
                       file.begin() + static_cast<std::ptrdiff_t>(at + 4))) {
            return;
        }
        at += kChunkFrame + length;
    }
    RefuseLibraryError(SPNG_IO_EOF, file);
}

SourceImage Decode(std::span<const std::uint8_t> file) {
    if (file.size() < kSignature.size() ||
        !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
        RefuseLibraryError(SPNG_ESIGNATURE, file);
    }
    const Context context = OpenContext(file);
    spng_ctx* ctx = context.get();
    spng_ihdr header{};
    Check(spng_get_ihdr(ctx, &header), file);
    CheckPictureSize(header.width, header.height);

    const Layout layout = LayoutOf(header);
    const std::uint64_t filteredBytes = (std::uint64_t{layout.fileRowBytes} + 1) * header.height;
    if (filteredBytes / kMaxInflateRatio > file.size()) {
        throw Error(ErrorKind::Truncated, "파일이 " + std::to_string(file.size()) + "바이트로, " +
                                              std::to_string(header.width) + " x " +
                                              std::to_string(header.height) +
                                              " 그림의 압축된 픽셀 데이터를 담기에 너무 짧습니다.");
    }

    SourceImage picture;
    picture.width = static_cast<std::int32_t>(header.width);
    picture.height = static_cast<std::int32_t>(header.height);
    picture.bitsPerPixel = layout.bitsPerPixel;
    picture.bytesPerRow =
        static_cast<std::int32_t>(BytesPerRowFor(header.width, layout.bitsPerPixel));
    if (layout.indexed) {
        picture.palette = PaletteOf(ctx, header, file);
        picture.paletteCount = static_cast<std::int32_t>(picture.palette->size() / 4);
    }

    // Raw samples, as the file holds them: packed indices stay packed, most
    // significant bits first, which is the BMP order too.
    Check(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE), file);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    std::vector<std::uint8_t>& pixels =
        picture.pixels.emplace(HugePageBuffer(bytesPerRow * header.height));
    // Indexed rows and 8-bit RGB rows are decoded straight into the picture
    // (RGB then turned around in place); every other form through one row.
    const bool rgb8 = layout.channels == 3 && layout.bytesPerSample == 1;
    const bool interlaced = header.interlace_method != SPNG_INTERLACE_NONE;
    std::vector<std::uint8_t> decoded(layout.indexed || rgb8 ? 0 : layout.fileRowBytes);
    while (true) {
        spng_row_info row{};
        int error = spng_get_row_info(ctx, &row);
        if (error == SPNG_EOI) break;
        Check(error, file);
        std::uint8_t* out = pixels.data() + std::size_t{row.row_num} * bytesPerRow;
        if (decoded.empty()) {
            // Interlaced rows are filled pass by pass, in place.
            error = spng_decode_row(ctx, out, layout.fileRowBytes);
            if (rgb8 && !interlaced && (error == 0 || error == SPNG_EOI)) {
                SwapRedAndBlue(out, header.width);
            }
        } else {
            error = spng_decode_row(ctx, decoded.data(), decoded.size());
            if (error == 0 || error == SPNG_EOI) {
                ToBlueGreenRed(layout, ColumnsOf(header, row.pass), header.width, decoded.data(),
                               out);
            }
        }
        if (error == SPNG_EOI) break;
        Check(error, file);
    }
    if (rgb8 && interlaced) {
        for (std::size_t y = 0; y < header.height; ++y) {
            SwapRedAndBlue(pixels.data() + y * bytesPerRow, header.width);
        }
    }
    // The chunks after the pixels, up to IEND, so that a damaged or missing
    // end is found as surely as damage in the pixels.
    Check(spng_decode_chunks(ctx), file);
    CheckEndIsWhole(file);
    if (layout.indexed) {
        // Bits past the right edge in a partly used last byte are cleared, as
        // the BMP decoder clears them.
        const unsigned usedBits = (header.width * header.bit_depth) % 8;
        if (usedBits != 0) {
            const auto keep = static_cast<std::uint8_t>(0xFF << (8 - usedBits));
            for (std::size_t y = 0; y < header.height; ++y) {
                pixels[y * bytesPerRow + layout.fileRowBytes - 1] &= keep;
            }
        }
    }
    return picture;
}

}  // namespace

DecodeResult DecodePng(std::span<const std::uint8_t> bytes) {
    try {
        return DecodeResult{CheckedPicture(Decode(bytes)), std::nullopt, PictureFormat::Png};
    } catch (const Error& refusal) {
        return DecodeResult{std::nullopt, refusal, PictureFormat::Png};
    }
}

}  // namespace kestrin
