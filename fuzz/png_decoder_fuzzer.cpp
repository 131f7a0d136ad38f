// SPDX-License-Identifier: MIT
// Any bytes through the PNG decoder and, when a picture comes out, the checks
// the writers rely on and the preview. Sanitizer reports, uncaught exceptions
// and broken promises of the result all end the run as findings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/picture/picture_check.h"
#include "input/picture_decoder.h"
#include "input/png_decoder.h"
#include "input/preview_image.h"

namespace {

// Bits past the last pixel of each row are zero, as in a decoded BMP.
bool FillerIsClear(const kestrin::SourceImage& picture) {
    const auto rowBits = static_cast<std::size_t>(picture.width) * picture.bitsPerPixel;
    const auto bytesPerRow = static_cast<std::size_t>(picture.bytesPerRow);
    for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
        const std::uint8_t* row = picture.pixels->data() + y * bytesPerRow;
        for (std::size_t bit = rowBits; bit < bytesPerRow * 8; ++bit) {
            if (((row[bit / 8] >> (7 - bit % 8)) & 1) != 0) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const kestrin::DecodeResult result = kestrin::DecodePng(bytes);
    if (result.picture.has_value() == result.error.has_value()) std::abort();
    // Through DecodePicture a PNG signature reaches the same decoder.
    const kestrin::DecodeResult picked = kestrin::DecodePicture(bytes);
    if (kestrin::DetectPictureFormat(bytes) == kestrin::PictureFormat::Png &&
        picked.picture.has_value() != result.picture.has_value()) {
        std::abort();
    }
    if (result.error) {
        if (*result.error->what() == '\0' || result.format != kestrin::PictureFormat::Png) {
            std::abort();
        }
        return 0;
    }
    const kestrin::SourceImage& picture = *result.picture;
    const bool indexed = picture.bitsPerPixel <= 8;
    if (picture.bytesPerRow != kestrin::BytesPerRowFor(picture.width, picture.bitsPerPixel) ||
        !picture.pixels ||
        picture.pixels->size() != static_cast<std::size_t>(picture.bytesPerRow) *
                                      static_cast<std::size_t>(picture.height) ||
        picture.palette.has_value() != indexed || (!indexed && picture.bitsPerPixel != 24) ||
        picture.masks || !FillerIsClear(picture)) {
        std::abort();
    }
    // Every decoded picture keeps SourceImage's promises. Indexed pictures
    // whose sides are not multiples of 8 are refused by the writers; every
    // other one must be convertible.
    if (!kestrin::IsWellFormed(picture)) std::abort();
    if (kestrin::ConversionRefusal(picture).has_value() &&
        (!indexed || (picture.width % 8 == 0 && picture.height % 8 == 0))) {
        std::abort();
    }
    const kestrin::PreviewImage preview = kestrin::MakePreview(picture);
    if (preview.rgba.size() !=
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
        std::abort();
    }
    return 0;
}
