// SPDX-License-Identifier: MIT
#include "core/plan/shared_export.h"

#include <new>
#include <span>
#include <string_view>

#include "core/compress/compressed_export.h"
#include "core/formats/c_frame.h"
#include "core/formats/c_source_writer.h"
#include "core/formats/palette_writer.h"
#include "core/formats/tile_writer.h"
#include "core/picture/picture_check.h"
#include "core/plan/validate.h"
#include "core/support/error.h"
#include "core/support/text_format.h"
#include "core/tiles/console_map.h"
#include "core/tiles/shared_palette.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

namespace {

[[noreturn]] void Refuse(const std::string& text) {
    throw Error(ErrorKind::OptionMisfit, text);
}

void CheckSharable(const std::vector<SourceImage>& images, const ExportSettings& settings) {
    if (images.empty()) Refuse("--shared needs at least one picture");
    for (const SourceImage& image : images) {
        CheckConvertible(image);
        if (!image.IsIndexed()) {
            Refuse("--shared is for indexed pictures; " + image.name + " has " +
                   Decimal(image.bitsPerPixel) + " bits per pixel");
        }
        if (std::optional<Error> misfit = LayoutMisfit(image, settings)) throw *misfit;
    }
}

// The tile offset of each picture's first tile in the set, before de-duplication.
std::vector<std::size_t> FirstTiles(const std::vector<SourceImage>& images) {
    std::vector<std::size_t> first;
    std::size_t next = 0;
    for (const SourceImage& image : images) {
        first.push_back(next);
        next += static_cast<std::size_t>(TileCount(image));
    }
    return first;
}

CPair SharedPair(const std::vector<SourceImage>& images, const std::string& name,
                 const ExportSettings& settings, const TileSet& tileSet) {
    CPair pair = PairHeading(images.front(), settings);
    pair.name = name;
    for (const SourceImage& image : images) {
        pair.pictures.push_back({image.name, image.width, image.height});
    }
    if (pair.frames) {
        pair.frames->count = 0;
        for (const SourceImage& image : images) {
            pair.frames->count += std::int64_t{image.width / settings.tiles.frame->width} *
                                  (image.height / settings.tiles.frame->height);
        }
    }
    pair.arrays.push_back({CArrayRole::Data, CElement::U8,
                           static_cast<std::int64_t>(tileSet.TileCount() * tileSet.BytesPerTile()),
                           false});
    pair.arrays.push_back(
        {CArrayRole::Palette, CElement::U16, PaletteWordCount(images.front(), settings), false});
    if (pair.background) {
        for (const SourceImage& image : images) {
            CArray map = MapArray(settings, TileCount(image));
            map.owner = image.name;
            pair.arrays.push_back(map);
        }
    }
    return pair;
}

// The palette is the set's: the first picture's, merged, under the set's name.
SourceImage PaletteOwner(const std::vector<SourceImage>& images, const std::string& name) {
    SourceImage owner = images.front();
    owner.name = name;
    return owner;
}

void WriteShared(const std::vector<SourceImage>& images, const std::string& name,
                 const ExportSettings& settings, const TileSet& tileSet, ExportTarget& target) {
    const bool textMode = settings.outputKind == OutputKind::CSource;
    OutputFile* source = nullptr;
    std::optional<CPair> pair;
    OutputFile* header = nullptr;
    if (textMode) {
        pair = SharedPair(images, name, settings, tileSet);
        const CFrame& frame = FrameFor(settings.output.cStyle);
        source = &target.Create(name + ".c");
        header = &target.Create(name + ".h");
        frame.BeginSource(*source, *pair);
        frame.BeginHeader(*header, *pair);
        frame.OpenArray(*source, name, pair->arrays.front());
        WriteTiles(tileSet, settings, *source, true);
    } else {
        WriteTiles(tileSet, settings, target.Create(name + ".bin"), false);
    }
    WritePalette(PaletteOwner(images, name), settings, textMode, source, target);
    if (settings.imageKind == ImageKind::Background) {
        const std::vector<std::size_t> firstTiles = FirstTiles(images);
        for (std::size_t picture = 0; picture < images.size(); ++picture) {
            const SourceImage& image = images[picture];
            WriteMap(image.name,
                     MapEntries(tileSet, firstTiles[picture],
                                static_cast<std::size_t>(image.width) / kTileSide,
                                static_cast<std::size_t>(image.height) / kTileSide, settings),
                     settings, textMode, source, target);
        }
    }
    if (textMode) FrameFor(settings.output.cStyle).EndHeader(*header, *pair);
}

// The set's files with the tiles and every map as streams: the uncompressed
// binary files first, in memory, then each one packed (the palette stays raw).
void WriteSharedCompressed(const std::vector<SourceImage>& images, const std::string& name,
                           const ExportSettings& settings, const TileSet& tileSet,
                           ExportTarget& target) {
    ExportSettings binary = settings;
    binary.outputKind = OutputKind::Binary;
    binary.output.compression = CompressionMethod::None;
    MemoryTarget raw;
    WriteShared(images, name, binary, tileSet, raw);
    const CompressionMethod method = settings.output.compression;
    if (settings.outputKind != OutputKind::CSource) {
        for (const std::string& file : raw.FileNames()) {
            const std::string_view bytes = raw.Contents(file);
            if (file == name + ".pal") {
                WriteFile(target, file, BytesOf(bytes));
            } else {
                WriteFile(target, file, StreamFor(method, bytes, file));
            }
        }
        return;
    }
    const std::string sourceName = name + ".c";
    CPair pair = SharedPair(images, name, settings, tileSet);
    std::vector<std::vector<std::uint8_t>> streams;
    for (CArray& array : pair.arrays) {
        if (array.role == CArrayRole::Palette) continue;
        const std::string file =
            array.role == CArrayRole::Data ? name + ".bin" : array.owner + ".map";
        streams.push_back(StreamFor(method, raw.Contents(file), sourceName));
        CArray stream = StreamArray(array.role, streams.back());
        stream.owner = array.owner;
        array = stream;
    }
    const CFrame& frame = FrameFor(settings.output.cStyle);
    OutputFile& source = target.Create(sourceName);
    OutputFile& header = target.Create(name + ".h");
    frame.BeginSource(source, pair);
    frame.BeginHeader(header, pair);
    std::size_t stream = 0;
    for (const CArray& array : pair.arrays) {
        if (array.role == CArrayRole::Palette) {
            WritePalette(PaletteOwner(images, name), settings, true, &source, target);
            continue;
        }
        frame.OpenArray(source, OwnerOf(pair, array), array);
        WriteStreamWords(source, streams[stream++]);
        frame.CloseArray(source, array);
    }
    frame.EndHeader(header, pair);
}

std::string CompletionText(const std::vector<SourceImage>& images, const std::string& name,
                           const ExportSettings& settings) {
    if (settings.outputKind == OutputKind::CSource) {
        return FormatText("%s.c와 %s.h으로 변환이 완료 되었습니다", {name, name});
    }
    std::string text = name + ".bin\n" + name + ".pal\n";
    if (settings.imageKind == ImageKind::Background) {
        for (const SourceImage& image : images) text += image.name + ".map\n";
    }
    return text + "변환이 완료 되었습니다";
}

}  // namespace

ExportResult RunSharedExport(std::vector<SourceImage>& images, const std::string& name,
                             const ExportSettings& settings, ExportTarget& target) {
    try {
        CheckSharable(images, settings);
        MergePalettes(images, settings);
        std::vector<const SourceImage*> pictures;
        for (const SourceImage& image : images) pictures.push_back(&image);
        const TileSet tileSet = TileSet::Build(pictures, settings);
        if (settings.output.compression == CompressionMethod::None) {
            WriteShared(images, name, settings, tileSet, target);
        } else {
            WriteSharedCompressed(images, name, settings, tileSet, target);
        }
        target.Commit();
        return {true, CompletionText(images, name, settings), {}};
    } catch (const Error& error) {
        target.Abandon();
        return {false, error.what(), {}, error.Kind()};
    } catch (const std::bad_alloc&) {
        target.Abandon();
        return {false, "메모리가 부족합니다.", {}, ErrorKind::OutOfMemory};
    }
}

}  // namespace kestrin
