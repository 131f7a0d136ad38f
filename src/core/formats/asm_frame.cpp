// SPDX-License-Identifier: MIT
// Source for the GNU assembler beside the modern pair's header: each array
// 4-byte aligned in .rodata under a global label named as the header declares
// it. Values go out as .byte, .2byte and .4byte lines, whose sizes are the
// same on every target (.word is 2 bytes on x86 and 4 on ARM), each value cut
// to its element as a binary file holds it. /* */ comments and %object are
// read alike by the assembler on ARM, where '@' starts a comment, and on x86.
#include <array>
#include <cstddef>

#include "core/formats/c_frame.h"
#include "core/formats/c_identifier.h"
#include "core/formats/frame.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

std::string_view Directive(ElementType element) {
    static constexpr std::array<std::string_view, 3> kDirectives = {"\t.byte ", "\t.2byte ",
                                                                    "\t.4byte "};
    return kDirectives[static_cast<std::size_t>(element)];
}

class Assembly : public Frame {
  public:
    std::vector<PlannedFile> Files(const std::string& name,
                                   const std::vector<PlannedArray>& arrays) const override {
        return SourceAndHeader(name, ".s", arrays.size());
    }

    void Write(const ExportPlan& plan, const PlannedFile& file, OutputFile& out) const override {
        if (file.name.ends_with(".h")) {
            WriteModernHeader(plan, out);
            return;
        }
        out.Append("/* Written by Kestrin; declared in the header of the same name. */\n");
        out.Append("\t.section .rodata\n");
        for (const std::size_t index : file.arrays) {
            const PlannedArray& array = plan.arrays[index];
            const std::string label =
                CIdentifierFor(plan.OwnerOf(array)) + std::string(ArraySuffix(array.role));
            out.Append(FormatText("\n\t.balign 4\n\t.global %s\n\t.type %s, %object\n%s:\n",
                                  {label, label, label}));
            WriteDirectiveValues(out, *array.source, Directive(array.element), 8);
            out.Append(FormatText(
                "\t.size %s, %d\n",
                {label,
                 Decimal(array.length * static_cast<std::int64_t>(ElementBytes(array.element)))}));
        }
        // No executable stack is asked for by an object that says so.
        out.Append("\n\t.section .note.GNU-stack,\"\",%progbits\n");
    }
};

}  // namespace

const Frame& AssemblyFrame() {
    static const Assembly frame;
    return frame;
}

}  // namespace kestrin
