// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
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

}  // namespace kestrin
