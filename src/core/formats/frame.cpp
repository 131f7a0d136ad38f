// SPDX-License-Identifier: MIT
#include "core/formats/frame.h"

#include <stdexcept>

namespace kestrin {

const Frame& FrameFor(OutputForm form) {
    switch (form) {
        case OutputForm::Binary:
            return BinaryFrame();
        case OutputForm::ClassicC:
            return ClassicCFrame();
        case OutputForm::ModernC:
            return ModernCFrame();
        case OutputForm::Assembly:
            break;
    }
    throw std::logic_error("no frame for this output form");
}

}  // namespace kestrin
