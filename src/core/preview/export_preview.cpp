// SPDX-License-Identifier: MIT
#include "core/preview/export_preview.h"

#include "core/plan/value_sources.h"
#include "core/preview/picture_rebuild.h"
#include "core/preview/png_writer.h"
#include "core/tiles/console_map.h"

namespace kestrin {

std::string PreviewFileName(const std::string& name) {
    return name + ".preview.png";
}

namespace {

std::vector<std::uint8_t> Preview(const ExportPlan& plan, const ExportSettings& settings,
                                  std::size_t firstSpriteTile) {
    // Each array's bytes as its file holds them: a compressed array's are its
    // stream, which the rebuild unpacks.
    std::vector<std::vector<std::uint8_t>> bytes;
    bytes.reserve(plan.arrays.size());
    std::vector<ExportedArray> arrays;
    for (const PlannedArray& array : plan.arrays) {
        const ValueSource& source = *array.source;
        std::vector<std::uint8_t>& held =
            bytes.emplace_back(source.Length() * ElementBytes(source.Element()));
        source.Bytes(0, source.ItemCount(), held.data());
        arrays.push_back({array.role, array.compression, held});
    }

    ExportedLayout layout;
    layout.width = plan.width;
    layout.height = plan.height;
    layout.layout = plan.layout;
    layout.imageKind = plan.imageKind;
    layout.tileDepth = settings.tiles.depth;
    layout.paletteFormat = settings.color.format;
    // A quantised picture's map carries mirrors and banks as well, and the
    // console's options write its text entries; an affine entry is a tile
    // number.
    const bool affine = settings.map.format == MapFormat::Affine;
    layout.textMapEntries =
        !affine && (settings.tiles.dedup == TileDedup::Flips || settings.color.quantize.enabled ||
                    ConsoleOptionsChosen(settings));
    layout.firstBank = settings.map.paletteBank.value_or(0);
    layout.tileOffset = settings.map.tileOffset.value_or(0);
    layout.firstSpriteTile = firstSpriteTile;
    layout.screenblocks = settings.map.layout == MapLayout::Screenblocks;
    layout.byteEntries = affine;
    layout.pixels = DirectValueFor(settings);
    layout.rgbBytes = plan.form == OutputForm::Binary;
    return EncodePng(RebuildPicture(layout, arrays));
}

}  // namespace

std::vector<std::uint8_t> PreviewPng(const ExportPlan& plan, const ExportSettings& settings) {
    return Preview(plan, settings, 0);
}

std::vector<std::uint8_t> SharedPreviewPng(const ExportPlan& plan, std::size_t picture,
                                           const ExportSettings& settings) {
    const PlannedPicture& shown = plan.pictures.at(picture);
    std::size_t firstTile = 0;
    for (std::size_t before = 0; before < picture; ++before) {
        firstTile += static_cast<std::size_t>(plan.pictures[before].width / 8) *
                     static_cast<std::size_t>(plan.pictures[before].height / 8);
    }
    // The set's tiles and palette, and of the maps only the picture's own.
    ExportPlan view = plan;
    view.width = shown.width;
    view.height = shown.height;
    std::erase_if(view.arrays, [&](const PlannedArray& array) {
        return array.role == ArrayRole::Map && array.owner != shown.name;
    });
    return Preview(view, settings, firstTile);
}

}  // namespace kestrin
