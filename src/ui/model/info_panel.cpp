// SPDX-License-Identifier: MIT
#include "ui/model/info_panel.h"

#include "ui/model/control_ids.h"

namespace kestrin {

// Turns a picture's fields into the texts and selections of the information panel, without
// touching a widget. The depth text is filled in for every depth, while the radio may stay empty;
// the kind is guessed from the width alone.
PanelView ComputePanelView(const SourceImage& image) {
    PanelView view;
    view.nameText = image.name;
    view.widthText = std::to_string(image.width);
    view.heightText = std::to_string(image.height);
    view.depthText = std::to_string(image.bitsPerPixel);
    // The refresh always shows "none", matching the colour every load clears.
    view.transparentText = "투명색 없음";
    view.depthRadio = DepthRadioFor(image.bitsPerPixel);
    view.guessedKind = GuessImageKind(image.width);
    return view;
}

std::optional<int> DepthRadioFor(std::uint16_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return ids::IDC_DEPTH1;
        case 2:
            return ids::IDC_DEPTH2;
        case 4:
            return ids::IDC_DEPTH4;
        case 8:
            return ids::IDC_DEPTH8;
        default:
            // Depths other than 1, 2, 4 and 8 depend on this shared test; if it fails, no radio is
            // named.
            if (Depth15IndicatedFor(bitsPerPixel)) return ids::IDC_DEPTH15;
            return std::nullopt;
    }
}

// Red 255, green 0, blue 128 gives "R:255, G:0, B:128".
std::string TransparentColorText(const TransparentColor& color) {
    return "R:" + std::to_string(color.red) + ", G:" + std::to_string(color.green) +
           ", B:" + std::to_string(color.blue);
}

}  // namespace kestrin
