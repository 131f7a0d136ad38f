// SPDX-License-Identifier: MIT
#include "core/preview/export_preview.h"

#include <span>
#include <string_view>

#include "core/files/export_target.h"
#include "core/formats/image_data_writer.h"
#include "core/preview/picture_rebuild.h"
#include "core/preview/png_writer.h"

namespace kestrin {

namespace {

std::span<const std::uint8_t> BytesOf(std::string_view contents) {
    return {reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()};
}

BitmapPixels BitmapPixelsOf(const ExportSettings& settings) {
    if (settings.trueColor) return BitmapPixels::Rgb24Bytes;
    switch (settings.color.format) {
        case ColorFormat::Bgr555:
            return BitmapPixels::Bgr555;
        case ColorFormat::Bgr555a:
            return BitmapPixels::Bgr555a;
        case ColorFormat::Rgb565:
            break;
    }
    return BitmapPixels::Rgb565;
}

}  // namespace

std::string PreviewFileName(const std::string& name) {
    return name + ".preview.png";
}

std::vector<std::uint8_t> PreviewPng(const SourceImage& image, const ExportSettings& settings,
                                     const TileSet* tileSet) {
    // The arrays as the binary files hold them, streams made of them as the
    // compressed export makes them.
    ExportSettings binary = settings;
    binary.outputKind = OutputKind::Binary;
    MemoryTarget files;
    WriteImageData(image, binary, tileSet, files.Create(image.name + ".bin"), nullptr, false,
                   files);
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<ExportedArray> arrays;
    const auto add = [&](CArrayRole role, const std::string& fileName, bool compressed) {
        for (const std::string& created : files.FileNames()) {
            if (created != fileName) continue;
            const CompressionMethod method =
                compressed ? settings.output.compression : CompressionMethod::None;
            streams.push_back(Compress(method, BytesOf(files.Contents(created))));
            arrays.push_back({role, method, streams.back()});
        }
    };
    streams.reserve(3);
    add(CArrayRole::Data, image.name + ".bin", true);
    add(CArrayRole::Palette, image.name + ".pal", false);
    add(CArrayRole::Map, image.name + ".map", true);

    ExportedLayout layout;
    layout.width = image.width;
    layout.height = image.height;
    layout.tiled = tileSet != nullptr;
    layout.imageKind = settings.imageKind;
    layout.tileDepth = settings.tiles.depth;
    layout.paletteFormat = settings.color.format;
    layout.textMapEntries = settings.tiles.dedup == TileDedup::Flips;
    layout.pixels = BitmapPixelsOf(settings);
    return EncodePng(RebuildPicture(layout, arrays));
}

}  // namespace kestrin
