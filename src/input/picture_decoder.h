// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "input/decode_result.h"

namespace kestrin {

// The format the first bytes announce: "BM" for BMP, or the start of the PNG
// signature ("\x89PNG"). A PNG whose signature is damaged further on is still
// the PNG decoder's, so that it is refused as a damaged PNG.
PictureFormat DetectPictureFormat(std::span<const std::uint8_t> bytes);

// Bytes of either format in, picture or error out, decoded by the decoder
// their first bytes name; the extension of the file does not matter.
DecodeResult DecodePicture(std::span<const std::uint8_t> bytes);

// The same, taking the file's bytes over, as DecodeBmp does.
DecodeResult DecodePicture(std::vector<std::uint8_t>&& bytes);

}  // namespace kestrin
