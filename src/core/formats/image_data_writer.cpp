// SPDX-License-Identifier: MIT
#include "core/formats/image_data_writer.h"

#include <stdexcept>

#include "core/formats/direct_color_writer.h"
#include "core/formats/tile_writer.h"

namespace kestrin {

// The tile branch has no use for `secondFile`, and the direct-colour branch needs neither
// `tileSet` nor `target`, so a caller may pass a null tile set for a deeper picture.
void WriteImageData(const SourceImage& image, const ExportSettings& settings,
                    const TileSet* tileSet, OutputFile& firstFile, OutputFile* secondFile,
                    bool textMode, ExportTarget& target) {
    if (image.bitsPerPixel <= 8) {
        // Checked before the dereference below, so a missing tile set throws before this function
        // has written anything.
        if (tileSet == nullptr) throw std::logic_error("indexed picture without its tile set");
        WriteTileData(image, settings, *tileSet, firstFile, textMode, target);
    } else {
        WriteDirectColorData(image, settings, firstFile, secondFile, textMode);
    }
}

}  // namespace kestrin
