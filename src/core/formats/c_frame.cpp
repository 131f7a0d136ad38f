// SPDX-License-Identifier: MIT
#include "core/formats/c_frame.h"

#include <array>
#include <cstddef>

#include "core/formats/c_identifier.h"
#include "core/support/text_format.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

namespace {

// Indexed by the element's numeric value, so the names must follow ElementType's order, from the
// narrowest to the widest.
std::string_view StdintName(ElementType element) {
    static constexpr std::array<std::string_view, 3> kNames = {"uint8_t", "uint16_t", "uint32_t"};
    return kNames[static_cast<std::size_t>(element)];
}

std::string_view SizeMacroOf(ArrayRole role) {
    static constexpr std::array<std::string_view, 3> kMacros = {"_DATA_SIZE", "_PAL_SIZE",
                                                                "_MAP_SIZE"};
    return kMacros[static_cast<std::size_t>(role)];
}

}  // namespace

// The assembler source builds its labels from these suffixes and WriteModernHeader its
// declarations, so a change here renames both together and they still link.
std::string_view ArraySuffix(ArrayRole role) {
    static constexpr std::array<std::string_view, 3> kSuffixes = {"_data", "_pal", "_map"};
    return kSuffixes[static_cast<std::size_t>(role)];
}

CValueLines CLinesFor(const PlannedArray& array, std::string_view commentStart,
                      std::string_view commentEnd) {
    CValueLines lines;
    lines.commentStart = commentStart;
    lines.commentEnd = commentEnd;
    // Compressed data no longer falls into tiles, picture lines or map entries, so it keeps the
    // default layout and only the comment marks are set.
    if (array.compression != CompressionMethod::None) return lines;
    switch (array.values) {
        case ArrayValues::DirectColor:
            lines.heading = "line number ";
            lines.itemEndsLine = true;
            break;
        case ArrayValues::Tiles:
            lines.heading = "Tile number ";
            lines.itemEndsLine = true;
            // One source line per row of the tile: an item of 64 values with a side of 8 gives 8
            // values a line.
            lines.valuesPerLine = array.source->ValuesPerItem() / kTileSide;
            break;
        case ArrayValues::Palette:
            lines.reservedFirst = array.transparentSlot;
            break;
        case ArrayValues::Map:
            lines.valuesPerLine = 11;
            break;
    }
    return lines;
}

// The source file lists every array index and the header none, since a header is written from the
// whole plan. With the name "gfx", the extension ".s" and 2 arrays, the result is gfx.s holding
// {0, 1} and gfx.h holding {}.
std::vector<PlannedFile> SourceAndHeader(const std::string& name, std::string_view sourceExtension,
                                         std::size_t arrayCount) {
    PlannedFile source{name + std::string(sourceExtension), {}};
    for (std::size_t k = 0; k < arrayCount; ++k) source.arrays.push_back(k);
    return {source, {name + ".h", {}}};
}

// Each placeholder takes the next argument in turn, which is why the stem is repeated before every
// number.
std::string FrameDefines(const std::string& stem, const SpriteFrames& frames) {
    return FormatText(
        "#define %s_FRAME_WIDTH %d\n#define %s_FRAME_HEIGHT %d\n#define %s_FRAME_COUNT %d\n"
        "#define %s_FRAME_TILES %d\n",
        {stem, Decimal(frames.width), stem, Decimal(frames.height), stem, Decimal(frames.count),
         stem, Decimal(frames.tiles)});
}

// Macro and array names go through CIdentifierFor as the assembler's labels do, so that the two
// files agree on them.
void WriteModernHeader(const ExportPlan& plan, OutputFile& header) {
    const std::string id = CIdentifierFor(plan.name);
    header.Append(FormatText("#ifndef KESTRIN_%s_H\n#define KESTRIN_%s_H\n\n", {id, id}));
    header.Append("#include <stdint.h>\n\n");
    for (const PlannedPicture& picture : plan.SizedPictures()) {
        const std::string stem = CIdentifierFor(picture.name);
        header.Append(FormatText("#define %s_WIDTH %d\n#define %s_HEIGHT %d\n",
                                 {stem, Decimal(picture.width), stem, Decimal(picture.height)}));
    }
    if (plan.frames) header.Append(FrameDefines(id, *plan.frames));
    for (const PlannedArray& array : plan.arrays) {
        // The macro gives bytes, while the declaration further down gives elements: 256 values of
        // uint16_t yield 512 here and [256] there.
        header.Append(FormatText(
            "#define %s%s %d\n",
            {CIdentifierFor(plan.OwnerOf(array)), SizeMacroOf(array.role),
             Decimal(array.length * static_cast<std::int64_t>(ElementBytes(array.element)))}));
    }
    // C linkage keeps a C++ compiler from mangling the array names, which must match the plain
    // labels in the assembler source. The size macros need no linkage and stay outside the block.
    header.Append("\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n");
    for (const PlannedArray& array : plan.arrays) {
        header.Append(FormatText("extern const %s %s%s[%d];\n",
                                 {StdintName(array.element), CIdentifierFor(plan.OwnerOf(array)),
                                  ArraySuffix(array.role), Decimal(array.length)}));
    }
    header.Append("\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n");
}

}  // namespace kestrin
