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
    // Element and length come from the source itself, which keeps the promise that it yields
    // exactly `length` values. Both must be read before the move below empties `source`.
    array.element = source->Element();
    array.length = static_cast<std::int64_t>(source->Length());
    array.source = std::move(source);
    return array;
}

// The frames' macros of a sheet, counted over every picture of it.
std::optional<SpriteFrames> FramesOf(std::span<const SourceImage> images,
                                     const ExportSettings& settings) {
    // A quantised picture is tiles whatever its depth.
    if (!settings.tiles.frame ||
        (!images.front().IsIndexed() && !settings.color.quantize.enabled)) {
        return std::nullopt;
    }
    const FrameSize frame = *settings.tiles.frame;
    // Tiles are 8x8 pixels: a 16x32 frame has 2 * 4 = 8 of them. The count starts at 0 and grows
    // picture by picture.
    SpriteFrames frames{frame.width, frame.height, 0,
                        std::int64_t{frame.width / 8} * (frame.height / 8)};
    for (const SourceImage& image : images) {
        // Only whole frames count, since both divisions round down: a 64x32 sheet of 16x32 frames
        // adds 4 * 1 = 4. Widening the first factor makes the product 64-bit.
        frames.count += std::int64_t{image.width / frame.width} * (image.height / frame.height);
    }
    return frames;
}

// Compression of every array but the palette, which is copied to palette
// memory as it is, and the files the form makes of the arrays.
void CompressAndFrame(ExportPlan& plan, const ExportSettings& settings) {
    // Compression takes two passes because CompressedSource needs the name of the array's file,
    // and the names come from Frame::Files. This pass only marks the arrays; until the second one
    // replaces the source, `length` still counts uncompressed values.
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
        // These are positions in `plan.arrays`, so no array may be inserted or moved once the
        // files are planned. A compressed array must be listed by one file only, as a second
        // listing would compress its stream again.
        for (const std::size_t index : file.arrays) {
            PlannedArray& array = plan.arrays[index];
            if (array.compression == CompressionMethod::None) continue;
            // The assignment gives up the array's hold on the uncompressed source, so the new
            // source has to stand without it. The length is then read again, now in words of the
            // stream.
            array.source = CompressedSource(array.compression, *array.source, file.name);
            array.length = static_cast<std::int64_t>(array.source->Length());
        }
    }
}

PlannedArray PaletteArray(std::shared_ptr<const ValueSource> source,
                          const ExportSettings& settings) {
    PlannedArray palette = ArrayOf(ArrayRole::Palette, ArrayValues::Palette, std::move(source));
    // Set for every sprite, whether or not the picture has a transparent colour.
    palette.transparentSlot = settings.imageKind == ImageKind::Sprite;
    return palette;
}

// `firstTile` is where the picture's tiles begin among those of all pictures in the set, counted
// before repeated tiles are merged. A 240x160 picture gives a map of 30 by 20 tiles.
PlannedArray MapArray(const std::shared_ptr<const TileSet>& tileSet, std::size_t firstTile,
                      const SourceImage& image, const ExportSettings& settings) {
    return ArrayOf(ArrayRole::Map, ArrayValues::Map,
                   MapSource(tileSet, firstTile, static_cast<std::size_t>(image.width) / 8,
                             static_cast<std::size_t>(image.height) / 8, settings));
}

}  // namespace

std::vector<PlannedPicture> ExportPlan::SizedPictures() const {
    if (!pictures.empty()) return pictures;
    return {{name, width, height}};
}

// The first match wins, so in a shared set with several maps this finds the first picture's. The
// pointer leads into `arrays` and is lost when that vector grows or the plan goes.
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
    plan.frames = FramesOf({&image, 1}, settings);

    if (plan.layout == PictureLayout::Tiles) {
        std::shared_ptr<const ValueSource> paletteSource;
        if (quantized) {
            // One quantisation yields both the tiles and the palettes, so the two agree. The tile
            // set has to be built first, because the palettes are then moved out of `picture`.
            QuantizedPicture picture = QuantizeForExport(image, settings);
            plan.tileSet = std::make_shared<const TileSet>(QuantizedTileSet(picture, settings));
            paletteSource = PaletteWordSource(std::move(picture.palettes));
        } else {
            plan.tileSet = std::make_shared<const TileSet>(TileSet::Build(image, settings));
            paletteSource = PaletteSource(image, settings);
        }
        // The order of these calls is the order of definition: data, palette, then a background's
        // map. A sprite gets no map.
        plan.arrays.push_back(
            ArrayOf(ArrayRole::Data, ArrayValues::Tiles, TileSource(plan.tileSet)));
        plan.arrays.push_back(PaletteArray(std::move(paletteSource), settings));
        if (settings.imageKind == ImageKind::Background) {
            plan.arrays.push_back(MapArray(plan.tileSet, 0, image, settings));
        }
    } else {
        plan.arrays.push_back(
            ArrayOf(ArrayRole::Data, ArrayValues::DirectColor,
                    DirectColorSource(image, settings, plan.form == OutputForm::Binary)));
    }
    // This comes last because the files are made from the finished list: an array added later
    // would belong to no file and stay uncompressed.
    CompressAndFrame(plan, settings);
    return plan;
}

// `images` must hold at least one picture, since the first supplies the plan's size, the palette
// and the test for frames. The layout is always tiles, without a look at the pictures' depth.
ExportPlan PlanSharedExport(std::span<const SourceImage> images, const std::string& name,
                            const ExportSettings& settings) {
    ExportPlan plan;
    plan.name = name;
    plan.width = images.front().width;
    plan.height = images.front().height;
    plan.imageKind = settings.imageKind;
    plan.form = FormFor(settings);
    plan.layout = PictureLayout::Tiles;
    plan.frames = FramesOf(images, settings);
    std::vector<const SourceImage*> pictures;
    for (const SourceImage& image : images) {
        pictures.push_back(&image);
        plan.pictures.push_back({image.name, image.width, image.height});
    }
    plan.tileSet = std::make_shared<const TileSet>(TileSet::Build(pictures, settings));
    plan.arrays.push_back(ArrayOf(ArrayRole::Data, ArrayValues::Tiles, TileSource(plan.tileSet)));
    // The set's palette: the first picture's, which every picture's now is.
    plan.arrays.push_back(PaletteArray(PaletteSource(images.front(), settings), settings));
    if (settings.imageKind == ImageKind::Background) {
        // Each map starts where the tiles of the pictures before it end, so this loop must follow
        // the order in which Build was given them. For pictures of 64x64, 32x32 and 8x8 the starts
        // are 0, 64 and 80.
        std::size_t firstTile = 0;
        for (const SourceImage& image : images) {
            PlannedArray map = MapArray(plan.tileSet, firstTile, image, settings);
            map.owner = image.name;
            plan.arrays.push_back(std::move(map));
            firstTile += static_cast<std::size_t>(image.width / 8) *
                         static_cast<std::size_t>(image.height / 8);
        }
    }
    CompressAndFrame(plan, settings);
    return plan;
}

}  // namespace kestrin
