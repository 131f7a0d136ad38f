// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "input/decode_result.h"

namespace kestrin {

// Bytes in, picture or error out; reads nothing outside `bytes`. The picture is
// at its own size and depth: rows top first, `bytesPerRow` bytes each, the
// file's own pixel encoding (RLE streams expanded to one index per pixel at the
// file's depth); a 16- or 32-bit picture gets its file's masks or the defaults.
// Pictures are limited to kMaxPictureSide and kMaxPicturePixels, so neither the
// pixels nor the preview ever take more than 512 MiB; only when that memory
// cannot be had does it throw (std::bad_alloc).
DecodeResult DecodeBmp(std::span<const std::uint8_t> bytes);

// The same, taking the file's bytes over: an uncompressed picture's rows are
// rearranged in that buffer, which becomes the pixel buffer, so a large
// picture is never held twice.
DecodeResult DecodeBmp(std::vector<std::uint8_t>&& bytes);

// The same picture or refusal as DecodeBmp(bytes), from bytes that stay as
// they are for as long as `keeper` lives, such as a file mapped under a lease:
// an uncompressed picture whose rows are whole bytes reads them where they lie
// (SourceImage::mappedRows), holding `keeper`; any other is copied out.
DecodeResult DecodeBmpInPlace(std::span<const std::uint8_t> bytes,
                              std::shared_ptr<const void> keeper);

// Reads `size` bytes of the file from `offset` into `out` and returns how many
// it read: fewer only at the file's end. Throws Error (FileSystem) when the
// reading fails. Called from several threads at once.
using BmpRowReader =
    std::function<std::size_t(std::uint64_t offset, std::uint8_t* out, std::size_t size)>;

// The headers of any BMP file lie within its first bytes; a picture whose
// rows lie there too needs no reading of rows.
inline constexpr std::uint64_t kBmpHeadBytes = 64 * 1024;

// The same picture or refusal as DecodeBmp of the whole file, from `head`, the
// file's first min(fileSize, kBmpHeadBytes) bytes, with an uncompressed
// picture's rows read by `read` straight into their places, on several
// threads: a large picture is read once, with no pass to rearrange its rows.
// Nothing, for an RLE picture: that needs the file's bytes whole. A
// FileSystem error from `read` is thrown, not returned.
std::optional<DecodeResult> DecodeBmpRows(std::span<const std::uint8_t> head,
                                          std::uint64_t fileSize, const BmpRowReader& read);

}  // namespace kestrin
