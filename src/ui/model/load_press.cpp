// SPDX-License-Identifier: MIT
#include "ui/model/load_press.h"

#include <new>
#include <utility>

#include "input/picture_loader.h"

namespace kestrin {

// The press of "Bmp Load", as one state change of `image`:
//   any state  --press-->  buffers released, transparent colour none
//   cancelled           -> path, name, geometry, paletteCount, preview as before:
//                          incomplete, or no picture when nothing was loaded yet
//   file unreadable or
//   not decodable       -> as cancelled, plus the reason for the message box
//   decoded             -> complete: every field describes the new file; a
//                          direct-colour picture keeps the old paletteCount
// Nothing from the new file is stored until all of it has been decoded, so a
// failure never leaves a mix of two pictures.
LoadOutcome PressLoad(SourceImage& image, std::optional<PreviewImage>* preview,
                      const std::optional<std::string>& chosenPath) {
    image.ReleaseBuffers();
    image.ClearTransparent();
    if (!chosenPath) return {};

    try {
        SourceImage picture = LoadPicture(*chosenPath, LoadFormats::BmpOnly);
        std::optional<PreviewImage> newPreview;
        if (preview != nullptr) newPreview = MakePreview(picture);
        if (!picture.IsIndexed()) picture.paletteCount = image.paletteCount;

        image = std::move(picture);
        if (preview != nullptr) *preview = std::move(newPreview);
        return {true, std::nullopt};
    } catch (const Error& failure) {
        return {false, failure};
    } catch (const std::bad_alloc&) {
        return {false, Error(ErrorKind::OutOfMemory, "메모리가 부족합니다.")};
    }
}

}  // namespace kestrin
