// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "core/files/output_file.h"
#include "core/plan/export_plan.h"

namespace kestrin {

// One output form's text (or bytes) around the values: which files an export
// makes and what each holds, how a file opens, how an array's values are laid
// out and how it closes. A frame only formats; the plan decides what is
// written.
class Frame {
  public:
    virtual ~Frame() = default;

    // The files of the export called `name` that holds `arrays`, in the order
    // they are created, each with the arrays it defines. Only the arrays'
    // roles, elements, values and compression are known yet.
    virtual std::vector<PlannedFile> Files(const std::string& name,
                                           const std::vector<PlannedArray>& arrays) const = 0;

    // Writes `file`, one of `plan`'s files, whole.
    virtual void Write(const ExportPlan& plan, const PlannedFile& file, OutputFile& out) const = 0;
};

// The form the settings' output kind and style name. Throws std::logic_error
// for the dialog's kinds that write nothing.
OutputForm FormFor(const ExportSettings& settings);
const Frame& FrameFor(OutputForm form);

const Frame& BinaryFrame();
const Frame& ClassicCFrame();
const Frame& ModernCFrame();
const Frame& AssemblyFrame();

}  // namespace kestrin
