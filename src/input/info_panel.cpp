/*
 * Derives what the panel shows from a picture's name, size and depth, without changing the
 * picture. One depth-to-radio mapping serves both the view and the 15-bit query, so the two cannot
 * disagree.
 */
#include "input/info_panel.h"

#include "input/control_ids.h"

namespace kestrin {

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

ImageKind GuessImageKind(std::int32_t width) {
    // Only the width counts, and only exact matches: 32 gives a sprite, 24 or 128 a background,
    // whatever the height.
    switch (width) {
        case 8:
        case 16:
        case 32:
        case 64:
            return ImageKind::Sprite;
        default:
            return ImageKind::Background;
    }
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
        case 16:
        case 24:
            return ids::IDC_DEPTH15;
        // A 32-bit picture, for example, lands here and gets no radio, though its depth text still
        // reads 32.
        default:
            return std::nullopt;
    }
}

bool Depth15IndicatedFor(std::uint16_t bitsPerPixel) {
    // An empty optional compares unequal to any number, so depths without a radio give false.
    return DepthRadioFor(bitsPerPixel) == ids::IDC_DEPTH15;
}

std::string TransparentColorText(const TransparentColor& color) {
    return "R:" + std::to_string(color.red) + ", G:" + std::to_string(color.green) +
           ", B:" + std::to_string(color.blue);
}

}  // namespace kestrin
