/*
 * Chooses the data writer by pixel depth and hands the picture, the settings, the open files and
 * the output form on to it.
 */
#include "core/image_data_writer.h"

#include "core/direct_color_writer.h"
#include "core/tile_writer.h"

namespace kestrin {

void WriteImageData(const SourceImage& image, const ExportSettings& settings, OutputFile& firstFile,
                    OutputFile* secondFile, bool textMode, ExportTarget& target) {
    // Exactly 8 bits still goes to the tile writer, the only one given `target`.
    if (image.bitsPerPixel <= 8) {
        WriteTileData(image, settings, firstFile, secondFile, textMode, target);
    } else {
        WriteDirectColorData(image, settings, firstFile, secondFile, textMode);
    }
}

}  // namespace kestrin
