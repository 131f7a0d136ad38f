// SPDX-License-Identifier: MIT
// A pair that drops into any project: an include guard, <stdint.h> types, only
// `extern const` declarations in the header, every array defined once in the
// source and aligned to 4 bytes for word-sized copies, /* */ comments, and
// identifiers made from the name that C and C++ leave to the program
// (CIdentifierFor). The name itself goes only into the #include line, so it
// must be one that IncludeBreaker passes.
#include <array>
#include <cstddef>

#include "core/formats/c_frame.h"
#include "core/formats/c_identifier.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

std::string_view TypeName(CElement element) {
    static constexpr std::array<std::string_view, 3> kNames = {"uint8_t", "uint16_t", "uint32_t"};
    return kNames[static_cast<std::size_t>(element)];
}

std::string_view SizeMacroOf(CArrayRole role) {
    static constexpr std::array<std::string_view, 3> kMacros = {"_DATA_SIZE", "_PAL_SIZE",
                                                                "_MAP_SIZE"};
    return kMacros[static_cast<std::size_t>(role)];
}

// Defined in every source, so it is guarded; C++ has its own spelling.
constexpr std::string_view kAlignmentMacro =
    "\n#ifndef KESTRIN_ALIGN4\n"
    "#if defined(__cplusplus) && __cplusplus >= 201103L\n"
    "#define KESTRIN_ALIGN4 alignas(4)\n"
    "#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L\n"
    "#define KESTRIN_ALIGN4 _Alignas(4)\n"
    "#elif defined(__GNUC__) || defined(__clang__)\n"
    "#define KESTRIN_ALIGN4 __attribute__((aligned(4)))\n"
    "#else\n"
    "#define KESTRIN_ALIGN4\n"
    "#endif\n"
    "#endif\n";

class ModernFrame : public CFrame {
  public:
    void BeginSource(OutputFile& source, const CPair& pair) const override {
        source.Append(FormatText("#include \"%s.h\"\n", {pair.name}));
        source.Append(kAlignmentMacro);
    }

    void BeginHeader(OutputFile& header, const CPair& pair) const override {
        const std::string id = CIdentifierFor(pair.name);
        header.Append(FormatText("#ifndef KESTRIN_%s_H\n#define KESTRIN_%s_H\n\n", {id, id}));
        header.Append("#include <stdint.h>\n\n");
        if (pair.pictures.empty()) {
            header.Append(SizeDefines({pair.name, pair.width, pair.height}));
        }
        for (const CPicture& picture : pair.pictures) header.Append(SizeDefines(picture));
        if (pair.frames) header.Append(FrameDefines(id, *pair.frames));
        for (const CArray& array : pair.arrays) {
            header.Append(FormatText("#define %s%s %d\n",
                                     {CIdentifierFor(OwnerOf(pair, array)), SizeMacroOf(array.role),
                                      Decimal(array.length * ElementBytes(array.element))}));
        }
        header.Append("\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n");
        for (const CArray& array : pair.arrays) {
            header.Append(FormatText("extern const %s %s%s[%d];\n",
                                     {TypeName(array.element), CIdentifierFor(OwnerOf(pair, array)),
                                      ArraySuffix(array.role), Decimal(array.length)}));
        }
    }

    void EndHeader(OutputFile& header, const CPair& /*pair*/) const override {
        header.Append("\n#ifdef __cplusplus\n}\n#endif\n\n#endif\n");
    }

    bool DefinedInHeader(const CArray& /*array*/) const override { return false; }

    void OpenArray(OutputFile& file, const std::string& name, const CArray& array) const override {
        file.Append(FormatText("\nKESTRIN_ALIGN4 const %s %s%s[%d] = {\n",
                               {TypeName(array.element), CIdentifierFor(name),
                                ArraySuffix(array.role), Decimal(array.length)}));
    }

    void CloseArray(OutputFile& file, const CArray& array) const override {
        // The values keep the classic line layout; only a final line break is added.
        file.Append(array.role == CArrayRole::Map ? "\n};\n" : "};\n");
    }

    std::string_view CommentStart() const override { return "/*"; }
    std::string_view CommentEnd() const override { return "*/"; }

  private:
    static std::string SizeDefines(const CPicture& picture) {
        const std::string id = CIdentifierFor(picture.name);
        return FormatText("#define %s_WIDTH %d\n#define %s_HEIGHT %d\n",
                          {id, Decimal(picture.width), id, Decimal(picture.height)});
    }
};

}  // namespace

const CFrame& ModernCFrame() {
    static const ModernFrame frame;
    return frame;
}

}  // namespace kestrin
