// SPDX-License-Identifier: MIT
#pragma once

#include "core/picture/preview_image.h"
#include "core/picture/source_image.h"

namespace kestrin {

// The loaded picture as the dialog shows it, every pixel opaque. Made once
// per load. Throws std::invalid_argument when the picture's fields contradict each other:
// buffers missing or not as long as the geometry says, or unusable masks.
PreviewImage MakePreview(const SourceImage& picture);

}  // namespace kestrin
