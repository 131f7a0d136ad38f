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
#include "core/formats/frame.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

std::string_view TypeName(ElementType element) {
    static constexpr std::array<std::string_view, 3> kNames = {"uint8_t", "uint16_t", "uint32_t"};
    return kNames[static_cast<std::size_t>(element)];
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

class Modern : public Frame {
  public:
    std::vector<PlannedFile> Files(const std::string& name,
                                   const std::vector<PlannedArray>& arrays) const override {
        return SourceAndHeader(name, ".c", arrays.size());
    }

    void Write(const ExportPlan& plan, const PlannedFile& file, OutputFile& out) const override {
        if (file.name.ends_with(".h")) {
            WriteModernHeader(plan, out);
            return;
        }
        out.Append(FormatText("#include \"%s.h\"\n", {plan.name}));
        out.Append(kAlignmentMacro);
        for (const std::size_t index : file.arrays) {
            const PlannedArray& array = plan.arrays[index];
            out.Append(FormatText("\nKESTRIN_ALIGN4 const %s %s%s[%d] = {\n",
                                  {TypeName(array.element), CIdentifierFor(plan.OwnerOf(array)),
                                   ArraySuffix(array.role), Decimal(array.length)}));
            WriteCValues(out, *array.source, CLinesFor(array, "/*", "*/"));
            // The values keep the classic line layout; only a final line break is added.
            out.Append(array.role == ArrayRole::Map ? "\n};\n" : "};\n");
        }
    }
};

}  // namespace

const Frame& ModernCFrame() {
    static const Modern frame;
    return frame;
}

}  // namespace kestrin
