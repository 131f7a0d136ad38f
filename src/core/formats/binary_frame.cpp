// SPDX-License-Identifier: MIT
// Bare binary files, one an array: the values as little-endian elements, with
// nothing around them.
#include <array>
#include <cstddef>

#include "core/formats/frame.h"
#include "core/formats/value_text.h"

namespace kestrin {

namespace {

// The role's numeric value picks the entry, so the table must keep the order of ArrayRole's
// enumerators.
std::string_view Extension(ArrayRole role) {
    static constexpr std::array<std::string_view, 3> kExtensions = {".bin", ".pal", ".map"};
    return kExtensions[static_cast<std::size_t>(role)];
}

class Binary : public Frame {
  public:
    // Each file gets exactly one index, k, which Write later looks up in plan.arrays; the arrays
    // passed here must therefore stand in the plan's order.
    std::vector<PlannedFile> Files(const std::string& name,
                                   const std::vector<PlannedArray>& arrays) const override {
        std::vector<PlannedFile> files;
        for (std::size_t k = 0; k < arrays.size(); ++k) {
            // An array without an owner takes the export's name.
            const std::string& owner = arrays[k].owner.empty() ? name : arrays[k].owner;
            files.push_back({owner + std::string(Extension(arrays[k].role)), {k}});
        }
        return files;
    }

    void Write(const ExportPlan& plan, const PlannedFile& file, OutputFile& out) const override {
        for (const std::size_t array : file.arrays)
            WriteValueBytes(out, *plan.arrays[array].source);
    }
};

}  // namespace

const Frame& BinaryFrame() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const Binary frame;
    return frame;
}

}  // namespace kestrin
