// SPDX-License-Identifier: MIT
// The dialog's own C pair, as target projects have long included it: `u8`
// left to the project, `u16` typedef'd in the header, `extern` on the
// palette's and map's definitions, and the true-colour array defined in the
// header itself.
#include <array>
#include <cstddef>

#include "core/formats/c_frame.h"
#include "core/formats/frame.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

// Writes a picture's arrays as a .c and .h pair in the classic layout. Files assigns each array,
// by its index in the plan, to one of the two files, and Write then fills one file at a time from
// those indices, so the plan's array order must not change in between. IsTrueColorPixels decides
// the placement, the opening line, the closing text and whether the header declares the data
// array, so these agree as long as all of them ask it.
std::string_view TypeName(ElementType element) {
    static constexpr std::array<std::string_view, 3> kNames = {"u8", "u16", "u32"};
    return kNames[static_cast<std::size_t>(element)];
}

// The true-colour pixel array: the one array the header defines.
bool IsTrueColorPixels(const PlannedArray& array) {
    // A U32 array that is compressed fails the last test, so it is defined in the source and
    // declared in the header like other data.
    return array.role == ArrayRole::Data && array.element == ElementType::U32 &&
           array.compression == CompressionMethod::None;
}

bool HasStream(const ExportPlan& plan) {
    for (const PlannedArray& array : plan.arrays) {
        if (array.compression != CompressionMethod::None) return true;
    }
    return false;
}

std::string Declaration(const std::string& name, ArrayRole role, ElementType element,
                        std::int64_t length) {
    // For name "cat", a U16 palette of 256 entries gives "extern const u16 cat_pal[256];".
    return FormatText("extern const %s %s%s[%d];\n",
                      {TypeName(element), name, ArraySuffix(role), Decimal(length)});
}

std::string Declaration(const std::string& name, const PlannedArray& array) {
    return Declaration(name, array.role, array.element, array.length);
}

// The size macros of the plan's picture, or of each picture of a shared set.
std::string Defines(const ExportPlan& plan) {
    // Both files get this text and the source includes the header, so each macro is defined twice.
    // C accepts that because the two definitions are identical, which holds while both come from
    // here.
    std::string defines;
    for (const PlannedPicture& picture : plan.SizedPictures()) {
        defines += FormatText(
            "#define %s_WIDTH %d\n#define %s_HEIGHT %d\n",
            {picture.name, Decimal(picture.width), picture.name, Decimal(picture.height)});
    }
    return defines;
}

void OpenArray(OutputFile& file, const std::string& name, const PlannedArray& array) {
    const std::string length = Decimal(array.length);
    if (IsTrueColorPixels(array)) {
        // Target projects rely on this form: u16 is defined a second time.
        file.Append(
            FormatText("typedef unsigned int        u32;\ntypedef unsigned short      u16;\n"
                       "extern const u32 %s_data[%d] = {\n",
                       {name, length}));
        return;
    }
    if (array.role == ArrayRole::Data) {
        file.Append(
            FormatText("const %s %s_data[%d] = {\n", {TypeName(array.element), name, length}));
        return;
    }
    // The leading line break matters: CloseArray leaves the line unfinished after a map and after
    // uncompressed word-sized pixels.
    file.Append(FormatText("\nextern const %s %s%s[%d] = {\n",
                           {TypeName(array.element), name, ArraySuffix(array.role), length}));
}

void CloseArray(OutputFile& file, const PlannedArray& array) {
    if (array.role == ArrayRole::Map) {
        file.Append("\n};");
    } else if (array.role == ArrayRole::Data && array.element != ElementType::U8 &&
               array.compression == CompressionMethod::None) {
        file.Append("};");
    } else {
        file.Append("};\n");
    }
}

void WriteArray(OutputFile& file, const ExportPlan& plan, const PlannedArray& array) {
    // In a shared set a map carries its own picture's name, so the name comes from the array's
    // owner and not from the plan.
    const std::string& name = plan.OwnerOf(array);
    OpenArray(file, name, array);
    WriteCValues(file, *array.source, CLinesFor(array, "//", ""));
    CloseArray(file, array);
}

class Classic : public Frame {
  public:
    std::vector<PlannedFile> Files(const std::string& name,
                                   const std::vector<PlannedArray>& arrays) const override {
        PlannedFile source{name + ".c", {}};
        PlannedFile header{name + ".h", {}};
        // Every index lands in exactly one file, so no array is defined twice or dropped.
        for (std::size_t k = 0; k < arrays.size(); ++k) {
            (IsTrueColorPixels(arrays[k]) ? header : source).arrays.push_back(k);
        }
        return {source, header};
    }

    void Write(const ExportPlan& plan, const PlannedFile& file, OutputFile& out) const override {
        if (file.name.ends_with(".h")) {
            WriteHeader(plan, file, out);
            return;
        }
        out.Append(FormatText("#include \"%s.h\"\n", {plan.name}));
        out.Append(Defines(plan));
        out.Append("\n");
        const PlannedArray* data = plan.Find(ArrayRole::Data);
        // With the true-colour array in the header, the source gets one more blank line.
        if (data != nullptr && IsTrueColorPixels(*data)) out.Append("\n");
        for (const std::size_t array : file.arrays) WriteArray(out, plan, plan.arrays[array]);
    }

  private:
    static void WriteHeader(const ExportPlan& plan, const PlannedFile& file, OutputFile& out) {
        out.Append(Defines(plan));
        if (plan.frames) out.Append(FrameDefines(plan.name, *plan.frames));
        out.Append("\n");
        out.Append("typedef unsigned short u16;\n");
        // The uncompressed true-colour array brings its own u32 typedef in OpenArray, so this one
        // depends on compression alone.
        if (HasStream(plan)) out.Append("typedef unsigned int u32;\n");
        const PlannedArray* data = plan.Find(ArrayRole::Data);
        if (data != nullptr && !IsTrueColorPixels(*data)) out.Append(Declaration(plan.name, *data));
        for (const std::size_t array : file.arrays) WriteArray(out, plan, plan.arrays[array]);
        if (const PlannedArray* palette = plan.Find(ArrayRole::Palette)) {
            out.Append(Declaration(plan.name, *palette));
        }
        // Declared for a direct-colour background too, though no map is defined.
        if (plan.imageKind != ImageKind::Background) return;
        out.Append("\n");
        if (plan.Find(ArrayRole::Map) == nullptr) {
            // One entry per 8x8 tile: a 240x160 picture gives 30 * 20 = 600. The first factor is
            // widened so that the product is taken in 64 bits.
            const std::int64_t tileCount = std::int64_t{plan.width / 8} * (plan.height / 8);
            out.Append(Declaration(plan.name, ArrayRole::Map, ElementType::U16, tileCount));
        }
        // Every map of a shared set, each under its picture's name.
        for (const PlannedArray& array : plan.arrays) {
            if (array.role == ArrayRole::Map) out.Append(Declaration(plan.OwnerOf(array), array));
        }
    }
};

}  // namespace

const Frame& ClassicCFrame() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const Classic frame;
    return frame;
}

}  // namespace kestrin
