// SPDX-License-Identifier: MIT
#include "core/formats/c_source_writer.h"

#include <optional>

#include "core/formats/c_frame.h"
#include "core/formats/direct_color_writer.h"
#include "core/formats/image_data_writer.h"
#include "core/formats/palette_writer.h"
#include "core/picture/picture_check.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

namespace {

// The arrays of the pair in the order of their definitions, sized from what
// the writers will write.
CPair PairFor(const SourceImage& image, const ExportSettings& settings, const TileSet* tileSet) {
    CPair pair = PairHeading(image, settings);
    // No tile set means a direct-colour picture: its pixels are the one array, with no palette or
    // map.
    if (tileSet == nullptr) {
        pair.arrays.push_back(PixelArray(image, settings));
        return pair;
    }
    // The data array must come first, since WriteCSourcePair opens the front one. 600 tiles of 64
    // bytes give a length of 38400.
    pair.arrays.push_back(
        {CArrayRole::Data, CElement::U8,
         static_cast<std::int64_t>(tileSet->TileCount() * tileSet->BytesPerTile()), false});
    pair.arrays.push_back(
        {CArrayRole::Palette, CElement::U16, PaletteWordCount(image, settings), false});
    if (pair.background) {
        pair.arrays.push_back({CArrayRole::Map, CElement::U16,
                               static_cast<std::int64_t>(tileSet->MapLength()), false});
    }
    return pair;
}

}  // namespace

CPair PairHeading(const SourceImage& image, const ExportSettings& settings) {
    CPair pair;
    pair.name = image.name;
    pair.width = image.width;
    pair.height = image.height;
    pair.background = settings.imageKind == ImageKind::Background;
    pair.tileCount = TileCount(image);
    return pair;
}

void WriteCSourcePair(const SourceImage& image, const ExportSettings& settings,
                      ExportTarget& target) {
    // The check comes before the tile set is built, because the overload called below does not
    // repeat it.
    CheckConvertible(image);
    std::optional<TileSet> tileSet;
    if (image.IsIndexed()) tileSet = TileSet::Build(image, settings);
    // The pointer refers to the local tile set, which outlives the call; it is null for a
    // direct-colour picture.
    WriteCSourcePair(image, settings, tileSet ? &*tileSet : nullptr, target);
}

void WriteCSourcePair(const SourceImage& image, const ExportSettings& settings,
                      const TileSet* tileSet, ExportTarget& target) {
    const CPair pair = PairFor(image, settings, tileSet);
    const CFrame& frame = FrameFor(settings.output.cStyle);

    OutputFile& source = target.Create(image.name + ".c");
    OutputFile& header = target.Create(image.name + ".h");
    // Both files get their opening text before the data array is opened, since that array may go
    // into either of them.
    frame.BeginSource(source, pair);
    frame.BeginHeader(header, pair);

    // The writers close the data array and write the palette and map whole.
    const CArray& data = pair.arrays.front();
    // WriteDirectColorData asks DefinedInHeader the same question, so the values follow this
    // opening line into the same file.
    frame.OpenArray(frame.DefinedInHeader(data) ? header : source, image.name, data);
    WriteImageData(image, settings, tileSet, source, &header, true, target);
    // Comes last because the data array may be defined in the header and must be closed before the
    // header ends.
    frame.EndHeader(header, pair);
}

}  // namespace kestrin
