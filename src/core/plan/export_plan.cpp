// SPDX-License-Identifier: MIT
#include "core/plan/export_plan.h"

#include <algorithm>

#include "core/compress/compressed_source.h"
#include "core/formats/frame.h"
#include "core/plan/quantized_export.h"
#include "core/plan/value_sources.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

namespace {

PlannedArray ArrayOf(ArrayRole role, ArrayValues values,
                     std::shared_ptr<const ValueSource> source) {
    PlannedArray array;
    array.role = role;
    array.values = values;
    array.element = source->Element();
    array.length = static_cast<std::int64_t>(source->Length());
    array.source = std::move(source);
    return array;
}

}  // namespace

const PlannedArray* ExportPlan::Find(ArrayRole role) const {
    const auto found =
        std::find_if(arrays.begin(), arrays.end(),
                     [role](const PlannedArray& array) { return array.role == role; });
    return found == arrays.end() ? nullptr : &*found;
}

ExportPlan PlanExport(const SourceImage& image, const ExportSettings& settings) {
    ExportPlan plan;
    plan.name = image.name;
    plan.width = image.width;
    plan.height = image.height;
    plan.imageKind = settings.imageKind;
    plan.form = FormFor(settings);
    const bool quantized = settings.color.quantize.enabled;
    plan.layout = image.IsIndexed() || quantized ? PictureLayout::Tiles : PictureLayout::Bitmap;

    if (plan.layout == PictureLayout::Tiles) {
        std::shared_ptr<const ValueSource> paletteSource;
        if (quantized) {
            QuantizedPicture picture = Quantize(image, QuantizeSettingsFor(image, settings));
            plan.tileSet = std::make_shared<const TileSet>(QuantizedTileSet(picture));
            paletteSource = PaletteWordSource(std::move(picture.palettes));
        } else {
            plan.tileSet = std::make_shared<const TileSet>(TileSet::Build(image, settings));
            paletteSource = PaletteSource(image, settings);
        }
        plan.arrays.push_back(
            ArrayOf(ArrayRole::Data, ArrayValues::Tiles, TileSource(plan.tileSet)));
        PlannedArray palette =
            ArrayOf(ArrayRole::Palette, ArrayValues::Palette, std::move(paletteSource));
        palette.transparentSlot = settings.imageKind == ImageKind::Sprite;
        plan.arrays.push_back(std::move(palette));
        if (settings.imageKind == ImageKind::Background) {
            plan.arrays.push_back(
                ArrayOf(ArrayRole::Map, ArrayValues::Map, MapSource(plan.tileSet)));
        }
    } else {
        plan.arrays.push_back(
            ArrayOf(ArrayRole::Data, ArrayValues::DirectColor,
                    DirectColorSource(image, settings, plan.form == OutputForm::Binary)));
    }

    // The palette stays raw: it is copied to palette memory as it is.
    if (settings.output.compression != CompressionMethod::None) {
        for (PlannedArray& array : plan.arrays) {
            if (array.role == ArrayRole::Palette) continue;
            array.compression = settings.output.compression;
            array.element = ElementType::U32;
        }
    }
    const Frame& frame = FrameFor(plan.form);
    plan.files = frame.Files(plan.name, plan.arrays);
    for (const PlannedFile& file : plan.files) {
        for (const std::size_t index : file.arrays) {
            PlannedArray& array = plan.arrays[index];
            if (array.compression == CompressionMethod::None) continue;
            array.source = CompressedSource(array.compression, *array.source, file.name);
            array.length = static_cast<std::int64_t>(array.source->Length());
        }
    }
    return plan;
}

}  // namespace kestrin
