// SPDX-License-Identifier: MIT
// The dialog's own C pair, as target projects have long included it: `u8`
// left to the project, `u16` typedef'd in the header, `extern` on the
// palette's and map's definitions, and the true-colour array defined in the
// header itself.
#include <array>
#include <cstddef>

#include "core/formats/c_frame.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

std::string_view TypeName(CElement element) {
    static constexpr std::array<std::string_view, 3> kNames = {"u8", "u16", "u32"};
    return kNames[static_cast<std::size_t>(element)];
}

// The true-colour pixel array: the one array the header defines.
bool IsTrueColorPixels(const CArray& array) {
    return array.role == CArrayRole::Data && array.element == CElement::U32 && !array.packedStream;
}

bool HasPackedStream(const CPair& pair) {
    for (const CArray& array : pair.arrays) {
        if (array.packedStream) return true;
    }
    return false;
}

const CArray* Find(const CPair& pair, CArrayRole role) {
    for (const CArray& array : pair.arrays) {
        if (array.role == role) return &array;
    }
    return nullptr;
}

std::string Declaration(const CPair& pair, const CArray& array) {
    return FormatText("extern const %s %s%s[%d];\n",
                      {TypeName(array.element), OwnerOf(pair, array), ArraySuffix(array.role),
                       Decimal(array.length)});
}

class ClassicFrame : public CFrame {
  public:
    void BeginSource(OutputFile& source, const CPair& pair) const override {
        source.Append(FormatText("#include \"%s.h\"\n", {pair.name}));
        source.Append(Defines(pair));
        source.Append("\n");
        const CArray* data = Find(pair, CArrayRole::Data);
        if (data != nullptr && DefinedInHeader(*data)) source.Append("\n");
    }

    void BeginHeader(OutputFile& header, const CPair& pair) const override {
        header.Append(Defines(pair));
        if (pair.frames) header.Append(FrameDefines(pair.name, *pair.frames));
        header.Append("\n");
        header.Append("typedef unsigned short u16;\n");
        if (HasPackedStream(pair)) header.Append("typedef unsigned int u32;\n");
        const CArray* data = Find(pair, CArrayRole::Data);
        if (data != nullptr && !DefinedInHeader(*data)) header.Append(Declaration(pair, *data));
    }

    void EndHeader(OutputFile& header, const CPair& pair) const override {
        if (const CArray* palette = Find(pair, CArrayRole::Palette)) {
            header.Append(Declaration(pair, *palette));
        }
        // Declared for a direct-colour background too, though no map is defined.
        if (!pair.background) return;
        header.Append("\n");
        if (Find(pair, CArrayRole::Map) == nullptr) {
            header.Append(
                Declaration(pair, CArray{CArrayRole::Map, CElement::U16, pair.tileCount, false}));
        }
        for (const CArray& array : pair.arrays) {
            if (array.role == CArrayRole::Map) header.Append(Declaration(pair, array));
        }
    }

    bool DefinedInHeader(const CArray& array) const override { return IsTrueColorPixels(array); }

    void OpenArray(OutputFile& file, const std::string& name, const CArray& array) const override {
        const std::string length = Decimal(array.length);
        if (IsTrueColorPixels(array)) {
            // Target projects rely on this form: u16 is defined a second time.
            file.Append(
                FormatText("typedef unsigned int        u32;\ntypedef unsigned short      u16;\n"
                           "extern const u32 %s_data[%d] = {\n",
                           {name, length}));
            return;
        }
        if (array.role == CArrayRole::Data) {
            file.Append(
                FormatText("const %s %s_data[%d] = {\n", {TypeName(array.element), name, length}));
            return;
        }
        file.Append(FormatText("\nextern const %s %s%s[%d] = {\n",
                               {TypeName(array.element), name, ArraySuffix(array.role), length}));
    }

    void CloseArray(OutputFile& file, const CArray& array) const override {
        if (array.role == CArrayRole::Map) {
            file.Append("\n};");
        } else if (array.role == CArrayRole::Data && array.element != CElement::U8 &&
                   !array.packedStream) {
            file.Append("};");
        } else {
            file.Append("};\n");
        }
    }

    std::string_view CommentStart() const override { return "//"; }
    std::string_view CommentEnd() const override { return ""; }

  private:
    // The size macros, of the pair's picture or of each picture of a shared set.
    static std::string Defines(const CPair& pair) {
        if (pair.pictures.empty()) return SizeDefines({pair.name, pair.width, pair.height});
        std::string defines;
        for (const CPicture& picture : pair.pictures) defines += SizeDefines(picture);
        return defines;
    }
    static std::string SizeDefines(const CPicture& picture) {
        return FormatText(
            "#define %s_WIDTH %d\n#define %s_HEIGHT %d\n",
            {picture.name, Decimal(picture.width), picture.name, Decimal(picture.height)});
    }
};

}  // namespace

const CFrame& ClassicCFrame() {
    static const ClassicFrame frame;
    return frame;
}

}  // namespace kestrin
