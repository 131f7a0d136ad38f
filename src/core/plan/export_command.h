// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/files/export_target.h"
#include "core/picture/source_image.h"
#include "core/plan/export_plan.h"
#include "core/plan/export_settings.h"
#include "core/support/error.h"

namespace kestrin {

struct ExportResult {
    // True only when the export's files were written and committed.
    bool written = false;
    // The text of the one message box the export shows.
    std::string message;
    // Of a written export: what the target project may not get as it expects
    // (ExportWarnings). The dialog shows none of them.
    std::vector<std::string> warnings;
    // Of an export not written: why, for callers that act on the cause (the
    // command line's exit status).
    std::optional<ErrorKind> failure = std::nullopt;
};

// Names the files written. Binary files go one to a line in name order, but
// the dialog's depth indicator, not the files, chooses the one-line text that
// names only the data file.
std::string CompletionText(const ExportPlan& plan, const ExportSettings& settings);

// Creates every file of `plan` in `target` and writes it whole; commits nothing.
void WriteFiles(const ExportPlan& plan, ExportTarget& target);

// What "Data Output" does: the picture test, `name` taken from the name box,
// the plan of the chosen output kind written, and the report. Only `image.name`
// changes. Files go to `target` and are committed there only when all of them
// were written. `settings` must pass the validation (validate.h), as the
// dialog's always do; the name box's text is checked here, in the dialog's
// words.
ExportResult RunExport(SourceImage& image, const std::string& nameBoxText,
                       const ExportSettings& settings, ExportTarget& target);

}  // namespace kestrin
