// SPDX-License-Identifier: MIT
#include "input/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/picture/picture_check.h"
#include "core/picture/pixel_format.h"
#include "core/support/parallel_for.h"
#include "input/huge_pages.h"

namespace kestrin {
namespace {

// Held in 64 bits so that sums with 32-bit sizes and offsets taken from the file cannot wrap.
constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint64_t kInfoHeaderSize = 40;
constexpr std::uint32_t kCoreHeaderSize = 12;

// Unscoped, so the raw 32-bit field compares with these directly. CheckCompression lets through
// kRgb, the two RLE kinds and the two bit field kinds; the rest are listed to give the user a
// precise reason.
enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kJpegOrRle24 = 4,
    kPng = 5,
    kAlphaBitfields = 6,
    kCmyk = 11,
    kCmykRle8 = 12,
    kCmykRle4 = 13,
};

// Skips leading zero digits, so 0x00007C00 gives "0x7C00". The last digit is written even when
// nothing came before it, which makes zero "0x0".
std::string Hex(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const auto digit = (value >> shift) & 0xFu;
        if (digit != 0 || started || shift == 0) {
            text += kDigits[digit];
            started = true;
        }
    }
    return text;
}

template <typename Integer>
std::string Number(Integer value) {
    return std::to_string(value);
}

// Little-endian fields of a byte span whose length the caller has checked.
class Bytes {
  public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}
    // The first bytes of a file of `size` bytes, enough for its headers.
    Bytes(std::span<const std::uint8_t> head, std::uint64_t size) : bytes_(head), size_(size) {}

    std::uint64_t size() const { return size_; }
    std::uint8_t U8(std::uint64_t offset) const { return bytes_[offset]; }
    std::uint16_t U16(std::uint64_t offset) const {
        return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
    }
    std::uint32_t U32(std::uint64_t offset) const {
        return static_cast<std::uint32_t>(bytes_[offset]) |
               static_cast<std::uint32_t>(bytes_[offset + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[offset + 2]) << 16 |
               static_cast<std::uint32_t>(bytes_[offset + 3]) << 24;
    }
    std::int32_t I32(std::uint64_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    const std::uint8_t* At(std::uint64_t offset) const { return bytes_.data() + offset; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t size_;
};

// The fields of whichever information header the file has, in one shape.
struct Header {
    // The defaults are also what a 12-byte header ends up with, since it has no compression or
    // colour count fields: uncompressed, with a full colour table.
    std::uint32_t size = 0;
    // Wider than the file's 32-bit fields, so that negating the lowest possible height does not
    // overflow.
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative for rows stored top first
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;

    bool IsCore() const { return size == kCoreHeaderSize; }
    bool IsRle() const { return compression == kRle8 || compression == kRle4; }
    bool HasMasks() const { return compression == kBitfields || compression == kAlphaBitfields; }
};

// The position of every later field follows from the header size, so a size outside this list is
// refused rather than read by guesswork.
bool IsKnownHeaderSize(std::uint32_t size) {
    return size == kCoreHeaderSize || size == 40 || size == 52 || size == 56 || size == 108 ||
           size == 124;
}

Header ReadHeader(const Bytes& file) {
    if (file.size() < 2 || file.U8(0) != 'B' || file.U8(1) != 'M') {
        throw Error(ErrorKind::NotThisFormat, "파일이 BMP 서명(BM)으로 시작하지 않습니다.");
    }
    if (file.size() < kFileHeaderSize + 4) {
        throw Error(ErrorKind::Truncated, "파일 헤더가 끝나기 전에 파일이 끝납니다.");
    }
    Header header;
    header.size = file.U32(kFileHeaderSize);
    if (header.size < kCoreHeaderSize) {
        throw Error(ErrorKind::Malformed, "정보 헤더 크기(" + Number(header.size) +
                                              "바이트)가 BMP 헤더가 되기에 너무 작습니다.");
    }
    if (!IsKnownHeaderSize(header.size)) {
        throw Error(
            ErrorKind::Unsupported,
            "정보 헤더 크기 " + Number(header.size) +
                "바이트는 지원하지 않는 형식입니다(12, 40, 52, 56, 108, 124바이트만 읽습니다).");
    }
    if (file.size() < kFileHeaderSize + header.size) {
        throw Error(ErrorKind::Truncated,
                    "정보 헤더(" + Number(header.size) + "바이트)가 끝나기 전에 파일이 끝납니다.");
    }
    constexpr std::uint64_t at = kFileHeaderSize + 4;
    if (header.IsCore()) {
        header.width = file.U16(at);
        header.height = file.U16(at + 2);
        header.bitsPerPixel = file.U16(at + 6);
    } else {
        header.width = file.I32(at);
        header.height = file.I32(at + 4);
        header.bitsPerPixel = file.U16(at + 10);
        header.compression = file.U32(at + 12);
        header.colorsUsed = file.U32(at + 28);
    }
    return header;
}

void CheckCompression(const Header& header) {
    const auto bpp = header.bitsPerPixel;
    switch (header.compression) {
        case kRgb:
            return;
        case kRle8:
        case kRle4: {
            const bool rle8 = header.compression == kRle8;
            const std::uint16_t fits = rle8 ? 8 : 4;
            if (bpp != fits) {
                throw Error(ErrorKind::Malformed,
                            std::string(rle8 ? "RLE8" : "RLE4") + " 압축은 " + Number(fits) +
                                "비트 그림에만 쓰는데 이 그림은 " + Number(bpp) + "비트입니다.");
            }
            if (header.height < 0) {
                throw Error(ErrorKind::Malformed,
                            "위에서 아래로 저장된 그림은 압축될 수 없는데 이 그림은 RLE로 압축되어 "
                            "있습니다.");
            }
            return;
        }
        case kBitfields:
        case kAlphaBitfields:
            // OS/2 files reuse the number 3 for their 1-bit Huffman coding.
            if (header.compression == kBitfields && bpp == 1) {
                throw Error(ErrorKind::Unsupported, "허프만 1D 압축 BMP는 지원하지 않습니다.");
            }
            if (bpp != 16 && bpp != 32) {
                throw Error(ErrorKind::Malformed,
                            "비트 마스크는 16비트와 32비트 그림에만 쓰는데 이 그림은 " +
                                Number(bpp) + "비트입니다.");
            }
            return;
        case kJpegOrRle24:
            // The same number means RLE24 in OS/2 files, which are 24-bit.
            throw Error(ErrorKind::Unsupported, bpp == 24 ? "RLE24 압축 BMP는 지원하지 않습니다."
                                                          : "JPEG 압축 BMP는 지원하지 않습니다.");
        case kPng:
            throw Error(ErrorKind::Unsupported, "PNG 압축 BMP는 지원하지 않습니다.");
        case kCmyk:
        case kCmykRle8:
        case kCmykRle4:
            throw Error(ErrorKind::Unsupported, "CMYK BMP는 지원하지 않습니다.");
        default:
            throw Error(ErrorKind::Unsupported,
                        "알 수 없는 압축 방식(" + Number(header.compression) + ")입니다.");
    }
}

// The decoder reads exactly the depths the writers convert.
void CheckDepth(const Header& header) {
    if (!IsConvertibleDepth(header.bitsPerPixel)) {
        throw Error(ErrorKind::Unsupported,
                    "픽셀당 " + Number(header.bitsPerPixel) +
                        "비트인 그림은 지원하지 않습니다(1, 2, 4, 8, 16, 24, 32비트만 읽습니다).");
    }
}

void CheckGeometry(const Header& header) {
    if (header.width <= 0) {
        throw Error(ErrorKind::Malformed,
                    "그림 너비가 " + Number(header.width) + "입니다. 너비는 1 이상이어야 합니다.");
    }
    if (header.height == 0) {
        throw Error(ErrorKind::Malformed, "그림 높이가 0입니다.");
    }
    const std::int64_t height = header.height < 0 ? -header.height : header.height;
    CheckPictureSize(header.width, height);
}

void CheckMasks(const ChannelMasks& masks, std::uint16_t bitsPerPixel) {
    const std::array<std::pair<std::uint32_t, const char*>, 3> channels = {{
        {masks.red, "빨강"},
        {masks.green, "초록"},
        {masks.blue, "파랑"},
    }};
    for (const auto& [mask, name] : channels) {
        const std::string label = std::string(name) + " 비트 마스크";
        switch (CheckChannelMask(mask, bitsPerPixel)) {
            case MaskFault::None:
                break;
            case MaskFault::Empty:
                throw Error(ErrorKind::Malformed, label + "가 0입니다.");
            case MaskFault::PastPixel:
                throw Error(ErrorKind::Malformed,
                            label + "(" + Hex(mask) + ")가 16비트 픽셀 밖의 비트를 가리킵니다.");
            case MaskFault::Gapped:
                throw Error(ErrorKind::Malformed,
                            label + "(" + Hex(mask) + ")의 비트가 이어져 있지 않습니다.");
        }
    }
    for (std::size_t i = 0; i < channels.size(); ++i) {
        for (std::size_t j = i + 1; j < channels.size(); ++j) {
            if ((channels[i].first & channels[j].first) != 0) {
                throw Error(ErrorKind::Malformed, std::string(channels[i].second) + "과(와) " +
                                                      channels[j].second +
                                                      " 비트 마스크가 겹칩니다.");
            }
        }
    }
}

// The masks of a 16- or 32-bit picture; returns where the headers end. A
// 40-byte header keeps its masks right after itself, a longer one inside.
std::uint64_t ReadMasks(const Bytes& file, const Header& header, SourceImage& picture) {
    const std::uint64_t infoEnd = kFileHeaderSize + header.size;
    if (header.bitsPerPixel != 16 && header.bitsPerPixel != 32) {
        return infoEnd;
    }
    if (!header.HasMasks()) {
        picture.masks = DefaultMasks(header.bitsPerPixel);
        return infoEnd;
    }
    const std::uint64_t at = kFileHeaderSize + kInfoHeaderSize;
    std::uint64_t headersEnd = infoEnd;
    if (header.size == kInfoHeaderSize) {
        headersEnd += header.compression == kAlphaBitfields ? 16 : 12;
        if (file.size() < headersEnd) {
            throw Error(ErrorKind::Truncated, "비트 마스크가 끝나기 전에 파일이 끝납니다.");
        }
    }
    const ChannelMasks masks{file.U32(at), file.U32(at + 4), file.U32(at + 8)};
    CheckMasks(masks, header.bitsPerPixel);
    picture.masks = masks;
    return headersEnd;
}

// The colour table as paletteCount entries of blue, green, red, reserved;
// returns where it ends.
std::uint64_t ReadPalette(const Bytes& file, const Header& header, SourceImage& picture) {
    const std::uint64_t start = kFileHeaderSize + header.size;
    const std::uint32_t full = 1u << header.bitsPerPixel;
    const std::uint32_t entries = header.colorsUsed == 0 ? full : std::min(header.colorsUsed, full);
    const std::uint64_t entrySize = header.IsCore() ? 3 : 4;
    const std::uint64_t end = start + entries * entrySize;
    if (file.size() < end) {
        throw Error(ErrorKind::Truncated,
                    "색상표(" + Number(entries) + "색)가 끝나기 전에 파일이 끝납니다.");
    }
    picture.paletteCount = static_cast<std::int32_t>(full);
    std::vector<std::uint8_t>& palette = picture.palette.emplace(std::size_t{full} * 4, 0);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint8_t* entry = file.At(start + i * entrySize);
        std::memcpy(palette.data() + std::size_t{i} * 4, entry, entrySize);
    }
    return end;
}

// Where the rows of an uncompressed picture lie in the file, checked against
// its length.
struct RowLayout {
    std::uint64_t offset = 0;      // of the first row in the file
    std::uint64_t fileStride = 0;  // rows in the file are padded to 4 bytes
    std::uint64_t rowBytes = 0;    // bytes that hold a row's pixels
    std::uint8_t lastByteMask = 0xFF;
    bool bottomUp = true;

    // In a bottom-up picture of 4 rows, picture row 0 is file row 3 and picture row 3 is file row
    // 0.
    std::uint64_t FileRowOf(std::uint64_t row, std::uint64_t height) const {
        return bottomUp ? height - 1 - row : row;
    }
};

RowLayout CheckRows(const Bytes& file, std::uint64_t offset, const Header& header,
                    const SourceImage& picture) {
    const auto width = static_cast<std::uint64_t>(picture.width);
    const auto height = static_cast<std::uint64_t>(picture.height);
    const std::uint64_t bits = width * header.bitsPerPixel;
    RowLayout layout;
    layout.offset = offset;
    layout.fileStride = (bits + 31) / 32 * 4;
    layout.rowBytes = (bits + 7) / 8;
    // The last row needs its pixels only, not its padding.
    const std::uint64_t needed = offset + layout.fileStride * (height - 1) + layout.rowBytes;
    if (file.size() < needed) {
        throw Error(ErrorKind::Truncated, "픽셀 데이터가 끝나기 전에 파일이 끝납니다(" +
                                              Number(needed) + "바이트가 필요한데 파일은 " +
                                              Number(file.size()) + "바이트입니다).");
    }
    // Bits of a partly used last byte that lie past the right edge are cleared,
    // so that nothing but pixels and zero filler reaches the buffer.
    const unsigned usedBits = static_cast<unsigned>(bits % 8);
    layout.lastByteMask = static_cast<std::uint8_t>(usedBits == 0 ? 0xFF : 0xFF << (8 - usedBits));
    layout.bottomUp = header.height > 0;
    return layout;
}

void CopyRows(const Bytes& file, const RowLayout& layout, SourceImage& picture) {
    const auto height = static_cast<std::uint64_t>(picture.height);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    // Created as zeros, so the filler between a row's pixels and bytesPerRow needs no further
    // writing.
    std::vector<std::uint8_t>& pixels = picture.pixels.emplace(bytesPerRow * height, 0);
    for (std::uint64_t row = 0; row < height; ++row) {
        std::uint8_t* out = pixels.data() + row * bytesPerRow;
        std::memcpy(out, file.At(layout.offset + layout.FileRowOf(row, height) * layout.fileStride),
                    layout.rowBytes);
        // Goes by rowBytes, not bytesPerRow: the byte to trim is the last one with pixels, which
        // may be followed by filler.
        out[layout.rowBytes - 1] &= layout.lastByteMask;
    }
}

// The same rows as CopyRows, read from the file straight into their places,
// some rows at a time on several threads.
void ReadRows(const BmpRowReader& read, const RowLayout& layout, SourceImage& picture) {
    const auto height = static_cast<std::uint64_t>(picture.height);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    const auto rowBytes = static_cast<std::size_t>(layout.rowBytes);
    std::vector<std::uint8_t>& pixels =
        picture.pixels.emplace(HugePageBuffer(bytesPerRow * height));
    constexpr std::uint64_t kRowsPerPiece = 64;
    const auto pieces = static_cast<std::size_t>((height + kRowsPerPiece - 1) / kRowsPerPiece);
    // Where the file turned out to end, should it have become shorter since
    // it was measured: the least end of a row read short.
    std::atomic<std::uint64_t> end{std::numeric_limits<std::uint64_t>::max()};
    ParallelFor(pieces, LoopThreads(pieces), [&](std::size_t piece, unsigned /*thread*/) {
        const std::uint64_t first = piece * kRowsPerPiece;
        for (std::uint64_t row = first; row < std::min(height, first + kRowsPerPiece); ++row) {
            std::uint8_t* out = pixels.data() + row * bytesPerRow;
            const std::uint64_t at =
                layout.offset + layout.FileRowOf(row, height) * layout.fileStride;
            const std::size_t got = read(at, out, rowBytes);
            if (got < rowBytes) {
                std::uint64_t least = end.load();
                while (at + got < least && !end.compare_exchange_weak(least, at + got)) {
                }
                continue;
            }
            out[rowBytes - 1] &= layout.lastByteMask;
        }
    });
    if (end.load() != std::numeric_limits<std::uint64_t>::max()) {
        throw Error(ErrorKind::Truncated,
                    "픽셀 데이터가 끝나기 전에 파일이 끝납니다(" +
                        Number(layout.offset + layout.fileStride * (height - 1) + rowBytes) +
                        "바이트가 필요한데 파일은 " + Number(end.load()) + "바이트입니다).");
    }
}

// Moves the `size` bytes at data + shift to data, in pieces on several
// threads. A piece's new place overlaps the last `shift` bytes of the piece
// before it, so those are copied aside first and that piece takes them from
// there.
void ShiftDown(std::uint8_t* data, std::size_t shift, std::size_t size) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    if (shift == 0) return;
    if (shift > kPiece / 16 || size <= kPiece) {
        std::memmove(data, data + shift, size);
        return;
    }
    const std::size_t pieces = (size + kPiece - 1) / kPiece;
    // aside[k]: the bytes at data + (k + 1) * kPiece, the head of piece k + 1's new place.
    std::vector<std::uint8_t> aside((pieces - 1) * shift);
    for (std::size_t piece = 0; piece + 1 < pieces; ++piece) {
        std::memcpy(aside.data() + piece * shift, data + (piece + 1) * kPiece, shift);
    }
    ParallelFor(pieces, LoopThreads(pieces), [&](std::size_t piece, unsigned /*thread*/) {
        const std::size_t start = piece * kPiece;
        const std::size_t length = std::min(kPiece, size - start);
        if (piece + 1 == pieces) {
            std::memmove(data + start, data + start + shift, length);
            return;
        }
        std::memmove(data + start, data + start + shift, length - shift);
        std::memcpy(data + start + length - shift, aside.data() + piece * shift, shift);
    });
}

// The same rows as CopyRows, rearranged inside the file's own buffer, so that a
// large picture is never held twice. Bottom-up rows are first swapped into top
// first order, then packed down to their shorter stride: every row moves to a
// place at or before its own, so nothing is overwritten before it is read.
void RearrangeRows(std::vector<std::uint8_t>& file, const RowLayout& layout, SourceImage& picture) {
    const auto height = static_cast<std::uint64_t>(picture.height);
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    const auto rowBytes = static_cast<std::size_t>(layout.rowBytes);
    std::uint8_t* data = file.data();
    auto fileRow = [&](std::uint64_t index) {
        return data + layout.offset + index * layout.fileStride;
    };
    if (layout.bottomUp) {
        // Each pair of rows apart from the others: shared out over threads.
        constexpr std::uint64_t kPairsPerPiece = 256;
        const std::uint64_t pairs = height / 2;
        const std::size_t pieces =
            static_cast<std::size_t>((pairs + kPairsPerPiece - 1) / kPairsPerPiece);
        ParallelFor(pieces, LoopThreads(pieces), [&](std::size_t piece, unsigned /*thread*/) {
            const std::uint64_t first = piece * kPairsPerPiece;
            for (std::uint64_t top = first; top < std::min(pairs, first + kPairsPerPiece); ++top) {
                std::swap_ranges(fileRow(top), fileRow(top) + rowBytes, fileRow(height - 1 - top));
            }
        });
    }
    if (layout.fileStride == bytesPerRow && rowBytes == bytesPerRow) {
        // Rows without padding of either kind: the pixels move down as one block.
        ShiftDown(data, layout.offset, bytesPerRow * height);
        if (layout.lastByteMask != 0xFF) {
            for (std::uint64_t row = 0; row < height; ++row) {
                data[row * bytesPerRow + rowBytes - 1] &= layout.lastByteMask;
            }
        }
    } else {
        for (std::uint64_t row = 0; row < height; ++row) {
            std::uint8_t* out = data + row * bytesPerRow;
            std::memmove(out, fileRow(row), rowBytes);
            out[rowBytes - 1] &= layout.lastByteMask;
            std::fill(out + rowBytes, out + bytesPerRow, std::uint8_t{0});
        }
    }
    file.resize(bytesPerRow * height);
    picture.pixels = std::move(file);
}

// RLE8 and RLE4, always stored bottom-up. The stream is a sequence of byte
// pairs (count, value): a count above zero repeats the value's pixel (RLE8) or
// its two nibbles in turn (RLE4) count times; a zero count is an escape whose
// value says 0 end of line, 1 end of picture, 2 a move right and up by the next
// two bytes, and 3 to 255 that many literal pixels follow, padded to an even
// number of bytes. Pixels the stream never reaches keep index 0; pixels past
// the right edge or the top row are dropped, as some encoders pad runs beyond
// the edge. A stream that stops before its end code is accepted only when every
// row has been ended.
class RleExpander {
  public:
    // The picture must already have its size and a zeroed pixel buffer, and must outlive the
    // expander.
    RleExpander(SourceImage& picture, bool rle8)
        : picture_(picture),
          width_(picture.width),
          height_(picture.height),
          bytesPerRow_(static_cast<std::size_t>(picture.bytesPerRow)),
          rle8_(rle8) {}

    // `offset` must not lie past the end of the file, since `end - pos` is unsigned; Decode checks
    // that first. As an RLE8 example, 03 05 00 00 00 01 writes three pixels of index 5 in the
    // bottom row, ends the line, then ends the picture.
    void Expand(const Bytes& file, std::uint64_t offset) {
        std::uint64_t pos = offset;
        const std::uint64_t end = file.size();
        while (true) {
            // A single byte left over cannot form a pair and counts as the end of the stream.
            if (end - pos < 2) {
                StreamEnded();
                return;
            }
            const std::uint8_t count = file.U8(pos);
            const std::uint8_t value = file.U8(pos + 1);
            pos += 2;
            if (count > 0) {
                Run(count, value);
                continue;
            }
            if (value == 0) {
                x_ = 0;
                ++y_;
            } else if (value == 1) {
                // An explicit end is accepted at any position, without the row check of
                // StreamEnded; the rows not reached stay 0.
                return;
            } else if (value == 2) {
                if (end - pos < 2) {
                    StreamEnded();
                    return;
                }
                // Both moves are unsigned bytes, so the position never goes back to an earlier
                // row. It may leave the picture, which Visible deals with.
                x_ += file.U8(pos);
                y_ += file.U8(pos + 1);
                pos += 2;
            } else {
                // Five literal pixels take 5 bytes in RLE8 and 3 in RLE4, where the odd one still
                // uses a whole byte.
                const std::uint64_t dataBytes = rle8_ ? value : (value + 1u) / 2;
                if (end - pos < dataBytes) {
                    StreamEnded();
                    return;
                }
                Literal(file.At(pos), value);
                // Rounds up to an even count, so 3 data bytes advance by 4. The limit lets the
                // file end without the padding byte and keeps `pos` from passing `end`.
                pos += std::min(end - pos, (dataBytes + 1) & ~std::uint64_t{1});
            }
        }
    }

  private:
    void StreamEnded() const {
        if (y_ < height_) {
            throw Error(ErrorKind::Truncated, "압축된 픽셀 데이터가 그림 끝 표시 전에 끝납니다.");
        }
    }

    // How many of `count` pixels from the current position lie in the picture.
    std::int64_t Visible(std::int64_t count) const {
        // Without the test on x_, the subtraction below would turn negative after a run that went
        // past the right edge.
        if (y_ >= height_ || x_ >= width_) {
            return 0;
        }
        // At width 10 with x_ at 8, a run of 5 shows 2 pixels.
        return std::min(count, width_ - x_);
    }

    std::uint8_t* Row() const {
        // Turns the count from the bottom into a top first row: y_ 0 is the last row of the
        // buffer. Call it only when Visible gave more than 0, otherwise y_ may be past the top.
        return picture_.pixels->data() + static_cast<std::size_t>(height_ - 1 - y_) * bytesPerRow_;
    }

    void Put(std::uint8_t* row, std::int64_t x, std::uint8_t index) const {
        const auto at = static_cast<std::size_t>(x);
        if (rle8_) {
            row[at] = index;
        } else {
            // Two pixels share a byte, the left one in the upper half. The other half is kept,
            // since a run may start or stop in the middle of a byte.
            std::uint8_t& byte = row[at / 2];
            byte = (at % 2 == 0) ? static_cast<std::uint8_t>((byte & 0x0F) | index << 4)
                                 : static_cast<std::uint8_t>((byte & 0xF0) | index);
        }
    }

    // Writes the visible part but always moves x_ by the full count, so that what follows on the
    // line stays in its place or is dropped as well.
    void Run(std::uint8_t count, std::uint8_t value) {
        const std::int64_t visible = Visible(count);
        if (visible > 0) {
            std::uint8_t* row = Row();
            if (rle8_) {
                std::memset(row + x_, value, static_cast<std::size_t>(visible));
            } else {
                const std::uint8_t pair[2] = {static_cast<std::uint8_t>(value >> 4),
                                              static_cast<std::uint8_t>(value & 0x0F)};
                for (std::int64_t i = 0; i < visible; ++i) {
                    // The alternation starts with the run, not with the column: count 5 and value
                    // 0x3A give 3, A, 3, A, 3 even from an odd x_.
                    Put(row, x_ + i, pair[i % 2]);
                }
            }
        }
        x_ += count;
    }

    // Expand has already checked that `data` holds `count` pixels. Clipped ones are skipped here,
    // yet their bytes are still passed over by Expand.
    void Literal(const std::uint8_t* data, std::uint8_t count) {
        const std::int64_t visible = Visible(count);
        if (visible > 0) {
            std::uint8_t* row = Row();
            for (std::int64_t i = 0; i < visible; ++i) {
                const auto at = static_cast<std::size_t>(i);
                Put(row, x_ + i, rle8_ ? data[at] : IndexAt(data, at, 4));
            }
        }
        x_ += count;
    }

    SourceImage& picture_;
    const std::int64_t width_;
    const std::int64_t height_;
    const std::size_t bytesPerRow_;
    const bool rle8_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;  // rows from the bottom
};

// Where the rows of an uncompressed picture come from besides `file`: its
// own buffer, or the file itself.
struct RowSource {
    // Holds the same bytes as `file` and may become the pixel buffer.
    std::vector<std::uint8_t>* reusable = nullptr;
    // Reads the rows, `file` holding only the headers.
    const BmpRowReader* read = nullptr;
    // Keeps `file`'s bytes, which rows of whole bytes are then read from in place.
    const std::shared_ptr<const void>* keeper = nullptr;
};

// Thrown when a file given by its headers needs its bytes whole.
struct NeedsWholeFile {};

SourceImage Decode(const Bytes& file, RowSource rows) {
    const Header header = ReadHeader(file);
    CheckGeometry(header);
    CheckCompression(header);
    CheckDepth(header);

    SourceImage picture;
    picture.width = static_cast<std::int32_t>(header.width);
    picture.height = static_cast<std::int32_t>(header.height < 0 ? -header.height : header.height);
    picture.bitsPerPixel = header.bitsPerPixel;
    picture.bytesPerRow =
        static_cast<std::int32_t>(BytesPerRowFor(header.width, header.bitsPerPixel));

    const std::uint64_t headersEnd = header.bitsPerPixel <= 8 ? ReadPalette(file, header, picture)
                                                              : ReadMasks(file, header, picture);
    const std::uint64_t offset = file.U32(10);
    if (offset < headersEnd) {
        throw Error(ErrorKind::Malformed, "픽셀 데이터 위치(" + Number(offset) +
                                              ")가 헤더나 색상표 안을 가리킵니다(" +
                                              Number(headersEnd) + " 이상이어야 합니다).");
    }
    if (offset > file.size()) {
        throw Error(ErrorKind::Malformed, "픽셀 데이터 위치(" + Number(offset) + ")가 파일(" +
                                              Number(file.size()) + "바이트) 밖을 가리킵니다.");
    }

    if (header.IsRle()) {
        if (rows.read != nullptr) throw NeedsWholeFile{};
        picture.pixels.emplace(static_cast<std::size_t>(picture.bytesPerRow) *
                                   static_cast<std::size_t>(picture.height),
                               0);
        RleExpander(picture, header.compression == kRle8).Expand(file, offset);
        return picture;
    }
    const RowLayout layout = CheckRows(file, offset, header, picture);
    if (rows.keeper != nullptr && layout.lastByteMask == 0xFF) {
        const auto stride = static_cast<std::ptrdiff_t>(layout.fileStride);
        picture.mappedRows =
            MappedRows{*rows.keeper,
                       file.At(layout.offset +
                               layout.FileRowOf(0, static_cast<std::uint64_t>(picture.height)) *
                                   layout.fileStride),
                       layout.bottomUp ? -stride : stride};
    } else if (rows.read != nullptr) {
        ReadRows(*rows.read, layout, picture);
    } else if (rows.reusable != nullptr) {
        RearrangeRows(*rows.reusable, layout, picture);
    } else {
        CopyRows(file, layout, picture);
    }
    return picture;
}

}  // namespace

namespace {

DecodeResult DecodeOrRefuse(const Bytes& file, RowSource rows) {
    try {
        return DecodeResult{CheckedPicture(Decode(file, rows)), std::nullopt, PictureFormat::Bmp};
    } catch (const Error& refusal) {
        // A failing read is the file system's, not the picture's.
        if (refusal.Kind() == ErrorKind::FileSystem) throw;
        return DecodeResult{std::nullopt, refusal, PictureFormat::Bmp};
    }
}

}  // namespace

DecodeResult DecodeBmp(std::span<const std::uint8_t> bytes) {
    return DecodeOrRefuse(Bytes(bytes), {});
}

DecodeResult DecodeBmp(std::vector<std::uint8_t>&& bytes) {
    std::vector<std::uint8_t> file = std::move(bytes);
    return DecodeOrRefuse(Bytes(file), {.reusable = &file});
}

DecodeResult DecodeBmpInPlace(std::span<const std::uint8_t> bytes,
                              std::shared_ptr<const void> keeper) {
    return DecodeOrRefuse(Bytes(bytes), {.keeper = &keeper});
}

std::optional<DecodeResult> DecodeBmpRows(std::span<const std::uint8_t> head,
                                          std::uint64_t fileSize, const BmpRowReader& read) {
    if (head.size() < std::min<std::uint64_t>(fileSize, kBmpHeadBytes)) {
        throw std::invalid_argument("BMP head shorter than the file's first bytes");
    }
    try {
        return DecodeOrRefuse(Bytes(head, fileSize), {.read = &read});
    } catch (const NeedsWholeFile&) {
        return std::nullopt;
    }
}

}  // namespace kestrin
