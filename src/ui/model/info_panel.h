// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/picture/image_kind_guess.h"
#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"

namespace kestrin {

// What the information panel shows for a picture: texts of 1001, 1002, 1003,
// 1008 and 1029, the depth radio to select (none for other depths) and the
// image kind guessed from the width (GuessImageKind).
struct PanelView {
    std::string nameText;
    std::string widthText;
    std::string heightText;
    std::string depthText;
    std::string transparentText;
    std::optional<int> depthRadio;
    ImageKind guessedKind = ImageKind::Background;
};

PanelView ComputePanelView(const SourceImage& image);

// The depth radio for a depth, or none; the 15-bit radio exactly where
// Depth15IndicatedFor holds.
std::optional<int> DepthRadioFor(std::uint16_t bitsPerPixel);

// "R:%d, G:%d, B:%d", the text of 1029 once a colour is chosen.
std::string TransparentColorText(const TransparentColor& color);

}  // namespace kestrin
