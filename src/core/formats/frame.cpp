// SPDX-License-Identifier: MIT
#include "core/formats/frame.h"

#include <stdexcept>

namespace kestrin {

// Turns the export settings into one output form and that form into the shared frame object that
// lays out its files.
OutputForm FormFor(const ExportSettings& settings) {
    switch (settings.outputKind) {
        case OutputKind::CSource:
            return settings.output.cStyle == CStyle::Modern ? OutputForm::ModernC
                                                            : OutputForm::ClassicC;
        case OutputKind::Binary:
            return OutputForm::Binary;
        case OutputKind::Assembly:
            return OutputForm::Assembly;
        // These kinds have no frame of their own, so asking for one ends in the exception below.
        case OutputKind::Compressed:
        case OutputKind::None:
            break;
    }
    throw std::logic_error("an export planned without an output form");
}

const Frame& FrameFor(OutputForm form) {
    switch (form) {
        case OutputForm::Binary:
            return BinaryFrame();
        case OutputForm::ClassicC:
            return ClassicCFrame();
        case OutputForm::ModernC:
            return ModernCFrame();
        case OutputForm::Assembly:
            return AssemblyFrame();
    }
    // Reached when the value is none of the listed forms, such as one cast from an integer.
    throw std::logic_error("no frame for this output form");
}

}  // namespace kestrin
