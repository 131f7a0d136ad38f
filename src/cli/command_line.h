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

// The dialog's choices, given as options, and the pictures to convert.
struct ConversionOptions {
    OutputKind outputKind = OutputKind::CSource;
    // None: guessed from each picture's width, as the panel guesses it.
    std::optional<ImageKind> imageKind;
    bool trueColor = false;
    TransparentColor transparent;
    CStyle cStyle = CStyle::Classic;
    ColorFormat colorFormat = ColorFormat::Rgb565;
    int tileBits = 8;
    TileDedup dedup = TileDedup::None;
    CompressionMethod compression = CompressionMethod::None;
    std::optional<int> paletteBank;
    std::optional<int> tileOffset;
    bool blankTile = false;
    MapLayout mapLayout = MapLayout::Rows;
    MapFormat mapFormat = MapFormat::Text;
    std::optional<FrameSize> frame;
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
    ConversionOptions options;
    // For BadUsage: what is wrong, in one line.
    std::string problem;
};

// The arguments after the program name. Every option value is checked; a bad
// one is refused, never corrected.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

extern const char* const kUsageText;

}  // namespace kestrin::cli
