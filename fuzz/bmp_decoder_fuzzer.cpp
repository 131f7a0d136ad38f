// Any bytes through the decoder and, when a picture comes out, the preview.
// Sanitizer reports, uncaught exceptions and broken promises of the result all
// end the run as findings.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "input/bmp_decoder.h"
#include "input/preview_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kestrin::DecodeResult result = kestrin::DecodeBmp(std::span(data, size));
    if (result.picture.has_value() == result.error.has_value()) {
        std::abort();
    }
    if (result.error) {
        if (result.error->reason.empty()) {
            std::abort();
        }
        return 0;
    }
    const kestrin::SourceImage& picture = *result.picture;
    // Decoding in the file's own buffer must give the very same picture.
    const kestrin::DecodeResult inPlace =
        kestrin::DecodeBmp(std::vector<std::uint8_t>(data, data + size));
    if (!inPlace.picture || inPlace.picture->pixels != picture.pixels ||
        inPlace.picture->palette != picture.palette || inPlace.picture->width != picture.width ||
        inPlace.picture->height != picture.height ||
        inPlace.picture->bytesPerRow != picture.bytesPerRow ||
        inPlace.picture->masks != picture.masks) {
        std::abort();
    }
    const kestrin::PreviewImage preview = kestrin::MakePreview(picture);
    if (preview.rgba.size() !=
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4) {
        std::abort();
    }
    return 0;
}
