// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture/source_image.h"
#include "core/plan/export_settings.h"
#include "core/support/error.h"

namespace kestrin::cli {

// What one run converts, and how: the export settings shared by every FILE,
// and what the run itself decides.
struct Conversion {
    // Per FILE, `imageKind` is guessed from the picture's width unless given,
    // and `depth15Indicated` follows the picture's depth, as in the dialog.
    ExportSettings settings;
    KindSource kind = KindSource::Guessed;
    TransparentColor transparent;
    // No report on success; warnings and errors still go to standard error.
    bool quiet = false;
    // None: each picture's own name, as the load step takes it.
    std::optional<std::string> name;
    // One tile set and palette for every FILE, under this name.
    std::optional<std::string> shared;
    std::filesystem::path outputDirectory = ".";
    // --palette-from: the file whose palette the front end reads into the
    // settings' fixed palette.
    std::optional<std::string> paletteFrom;
    std::vector<std::string> files;
    // The manifest that lists the pictures instead of FILEs (manifest.h).
    std::optional<std::string> manifest;
    // With a manifest: only its asset of this number, counted from 1.
    std::optional<int> asset;
    // Where a Make rule goes, every output against every file read.
    std::optional<std::string> depfile;
    // The files an export would write, one path a line and an empty line
    // after each FILE's (or asset's); nothing is written.
    bool printOutputs = false;
};

enum class CommandAction { Convert, ShowHelp, ShowVersion, BadUsage };

struct CommandLine {
    CommandAction action = CommandAction::Convert;
    Conversion conversion;
    // For BadUsage: what is wrong, in one line.
    std::string problem;
};

// The stage of the conversion an option changes, under which the usage text
// lists it: the export settings' groups, then the run's own options.
enum class OptionGroup { Colour, Tiles, Map, Output, Run };

// One row of the command line's options, from which the parser, the usage
// text and the check of the manual all work. An option is a flag (no words,
// no placeholder), takes one of its words, or takes any text, shown as its
// placeholder. A new option is one row here and, where it can misfit, one
// check in the core's validation.
struct Option {
    std::string_view name = {};
    // The one-letter form (-o), or 0.
    char shortName = 0;
    OptionGroup group = OptionGroup::Run;
    std::span<const std::string_view> words = {};
    std::string_view placeholder = {};
    // For a text value: what it must be, after the option's name ("must be
    // six hexadecimal digits RRGGBB"). Word options say which words.
    std::string_view requirement = {};
    // The usage text's description, its lines apart by '\n'.
    std::string_view help = {};
    // Stores the value (empty for a flag); false when the value is not one
    // the option takes. Only syntax: whether it fits the picture or the other
    // options is the validation's to say.
    bool (*take)(CommandLine& commandLine, std::string_view value) = nullptr;

    bool IsFlag() const { return words.empty() && placeholder.empty(); }
};

std::span<const Option> Options();

// The arguments after the program name. Every option value is checked for
// its syntax; a bad one is refused, never corrected. A repeated option takes
// its last value.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// Reads --palette-from's file, if given, into the settings' fixed palette,
// in the words of the conversion's colour format (palette_file.h); returns
// why it could not.
std::optional<Error> ReadFixedPalette(Conversion& conversion);

// The --help text.
std::string UsageText();

}  // namespace kestrin::cli
