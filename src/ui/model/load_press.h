// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "core/picture/source_image.h"
#include "core/support/error.h"
#include "input/preview_image.h"

namespace kestrin {

struct LoadOutcome {
    // True when the picture is complete: the panel is refreshed.
    bool complete = false;
    // Why the chosen file could not be loaded; its text is the message box's.
    std::optional<Error> error;
};

// One press of "Bmp Load". `chosenPath` is what the file dialog returned, or
// nothing when it was cancelled. Always releases the buffers and clears the
// transparent colour first. A file that cannot be loaded (LoadPicture, BMP
// only) leaves the state as a cancel does and reports why. `preview`, when
// given, receives the new displayable picture of a complete load.
LoadOutcome PressLoad(SourceImage& image, std::optional<PreviewImage>* preview,
                      const std::optional<std::string>& chosenPath);

}  // namespace kestrin
