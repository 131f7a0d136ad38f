// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"

namespace kestrin::cli {

// What one run converts, and how: the export settings shared by every FILE,
// and what the run itself decides.
struct Conversion {
    // Per FILE, `imageKind` is guessed from the picture's width unless given,
    // and `depth15Indicated` follows the picture's depth, as in the dialog.
    ExportSettings settings;
    KindSource kind = KindSource::Guessed;
    TransparentColor transparent;
    // One tile set and palette for every FILE, under this name.
    std::optional<std::string> shared;
    // No report on success; warnings and errors still go to standard error.
    bool quiet = false;
    // None: each picture's own name, as the load step takes it.
    std::optional<std::string> name;
    std::filesystem::path outputDirectory = ".";
    std::vector<std::string> files;
};

enum class CommandAction { Convert, ShowHelp, ShowVersion, BadUsage };

struct CommandLine {
    CommandAction action = CommandAction::BadUsage;
    Conversion conversion;
    // For BadUsage: what is wrong, in one line.
    std::string problem;
};

// The arguments after the program name. Every option value is checked; a bad
// one is refused, never corrected.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

extern const char* const kUsageText;

}  // namespace kestrin::cli
