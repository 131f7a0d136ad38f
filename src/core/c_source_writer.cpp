/*
 * Writes a picture as a C source and header, in one of three forms: 8-bit indices, 16-bit colours
 * or 32-bit colours. The first two open their array in the source and declare it in the header,
 * while the 32-bit form opens it in the header. WriteImageData is then handed both files to carry
 * on from there, so the order of the appends is the layout of the output. The palette and map
 * declarations come last.
 */
#include "core/c_source_writer.h"

#include "core/image_data_writer.h"
#include "core/picture_check.h"
#include "core/text_format.h"

namespace kestrin {

namespace {

enum class PairVariant { Indexed, Rgb565, TrueColor };

// The indexed test comes first, so the trueColor setting has no effect on a picture with a
// palette.
PairVariant VariantOf(const SourceImage& image, const ExportSettings& settings) {
    if (image.IsIndexed()) return PairVariant::Indexed;
    return settings.trueColor ? PairVariant::TrueColor : PairVariant::Rgb565;
}

}  // namespace

void WriteCSourcePair(const SourceImage& image, const ExportSettings& settings,
                      ExportTarget& target) {
    // Stands before both Create calls, so a refusal thrown here leaves neither file begun.
    CheckConvertible(image);
    const PairVariant variant = VariantOf(image, settings);
    const std::string& name = image.name;
    // Numbers are turned into text once and passed as strings, even where the format says %d.
    const std::string width = Decimal(image.width);
    const std::string height = Decimal(image.height);
    const std::string pixelCount = Decimal(PixelCount(image));

    // Both references are used after `target` has been asked for, or handed on to make, further
    // files, so Create has to return references that later calls leave valid.
    OutputFile& source = target.Create(name + ".c");
    OutputFile& header = target.Create(name + ".h");

    source.Append(FormatText("#include \"%s.h\"\n", {name}));
    source.Append(FormatText("#define %s_WIDTH %d\n", {name, width}));
    source.Append(FormatText("#define %s_HEIGHT %d\n\n", {name, height}));
    switch (variant) {
        case PairVariant::Indexed:
            source.Append(FormatText("const u8 %s_data[%d] = {\n", {name, pixelCount}));
            break;
        case PairVariant::Rgb565:
            source.Append(FormatText("const u16 %s_data[%d] = {\n", {name, pixelCount}));
            break;
        case PairVariant::TrueColor:
            // Only a blank line: this form's array is opened in the header.
            source.Append("\n");
            break;
    }

    // The source defines these macros too and also includes this header. C accepts the repeat only
    // while both definitions are the same, so change them together.
    header.Append(FormatText("#define %s_WIDTH %d\n", {name, width}));
    header.Append(FormatText("#define %s_HEIGHT %d\n\n", {name, height}));
    header.Append("typedef unsigned short u16;\n");
    switch (variant) {
        case PairVariant::Indexed:
            header.Append(FormatText("extern const u8 %s_data[%d];\n", {name, pixelCount}));
            break;
        case PairVariant::Rgb565:
            header.Append(FormatText("extern const u16 %s_data[%d];\n", {name, pixelCount}));
            break;
        case PairVariant::TrueColor:
            // Target projects rely on this form: the array is defined in the
            // header, and u16 is defined a second time.
            header.Append(
                FormatText("typedef unsigned int        u32;\ntypedef unsigned short      u16;\n"
                           "extern const u32 %s_data[%d] = {\n",
                           {name, pixelCount}));
            break;
    }

    WriteImageData(image, settings, source, &header, true, target);

    if (variant == PairVariant::Indexed) {
        header.Append(
            FormatText("extern const u16 %s_pal[%d];\n", {name, Decimal(image.paletteCount)}));
    }
    // Declared for a direct-colour background too, though no map is defined.
    if (settings.imageKind == ImageKind::Background) {
        header.Append(
            FormatText("\nextern const u16 %s_map[%d];\n", {name, Decimal(TileCount(image))}));
    }
}

}  // namespace kestrin
