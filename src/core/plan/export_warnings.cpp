// SPDX-License-Identifier: MIT
#include "core/plan/export_warnings.h"

#include <algorithm>

#include "core/formats/c_identifier.h"
#include "core/support/text_format.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

namespace {

// Whether any pixel of an 8-bit picture holds `index` without being the
// transparent colour (which is written as 0 and loses nothing).
bool UsesIndex(const SourceImage& image, std::uint8_t index) {
    // One byte is read per pixel, so the caller must have made sure of 8 bits. Stopping at `width`
    // leaves out the filler byte of an odd row, which is no pixel: at width 5 a row has 6 bytes.
    const auto width = static_cast<std::size_t>(image.width);
    for (std::int32_t y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.Row(static_cast<std::size_t>(y));
        if (std::find(row, row + width, index) != row + width) return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> ExportWarnings(const SourceImage& image, const ExportPlan& plan) {
    std::vector<std::string> warnings;
    // Null for a bitmap layout, so the tests below check it before they look at tiles.
    const TileSet* tileSet = plan.tileSet.get();
    if (plan.form == OutputForm::ClassicC && !IsCIdentifier(plan.name)) {
        warnings.push_back(
            FormatText("the name '%s' is not a valid C identifier, so the C files will not "
                       "compile as they stand",
                       {plan.name}));
    }
    // The cheap tests come first, so the scan of the pixels runs only for an 8-bit sprite. A value
    // of 0 at 255 marks the transparent colour, which needs no warning.
    if (tileSet != nullptr && plan.imageKind == ImageKind::Sprite && image.bitsPerPixel == 8 &&
        TileValues(image, ImageKind::Sprite)[255] != 0 && UsesIndex(image, 255)) {
        warnings.push_back(
            "the sprite uses palette index 255, which has no value of its own: its pixels are "
            "written as 254, the colour of index 253");
    }
    // Exactly 65536 tiles still fit, being numbered 0 to 65535.
    if (tileSet != nullptr && plan.imageKind == ImageKind::Background &&
        tileSet->TileCount() > 65536) {
        warnings.push_back(FormatText(
            "the map numbers %d tiles, but its entries have 16 bits: numbers past 65535 wrap "
            "in the binary map and overflow u16 in C",
            {Decimal(static_cast<long long>(tileSet->TileCount()))}));
    }
    return warnings;
}

}  // namespace kestrin
