// SPDX-License-Identifier: MIT
// kestrin-cli: the dialog's load and export, one picture after another, for
// build scripts. Files and report texts are those of the dialog.
#include <signal.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/command_line.h"
#include "core/files/export_target.h"
#include "core/files/stop_signals.h"
#include "core/formats/c_identifier.h"
#include "core/picture/image_kind_guess.h"
#include "core/plan/export_command.h"
#include "core/plan/shared_export.h"
#include "core/support/error.h"
#include "input/picture_loader.h"

namespace {

using kestrin::cli::Conversion;

enum class Outcome { Converted, Failed, DoesNotFit };

// Every line about a FILE names it first, so that a batch run's log shows
// which file each line is about; a reason of several lines keeps its own.
void Report(const std::string& file, std::string_view kind, const std::string& text) {
    std::cerr << "kestrin-cli: " << file << ": " << kind << text << std::endl;
}

// A name as a misfit line shows it: control characters as \xNN, so that the
// line stays one line.
std::string Shown(std::string_view name) {
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        constexpr std::string_view kDigits = "0123456789ABCDEF";
        shown += "\\x";
        shown += kDigits[byte >> 4];
        shown += kDigits[byte & 0xF];
    }
    return shown;
}

// What kestrin::IncludeBreaker found, in words.
std::string Described(std::string_view breaker) {
    if (breaker == "\"") return "a double quote (\\x22)";
    if (breaker == "\n") return "a line feed (\\x0A)";
    if (breaker == "\r") return "a carriage return (\\x0D)";
    if (breaker == "\\") return "a backslash (\\x5C)";
    if (breaker == "'") return "an apostrophe (\\x27)";
    if (breaker.size() == 1) return "a control character (" + Shown(breaker) + ")";
    return "the trigraph " + std::string(breaker);
}

// The options that only some pictures (and names) take; the reason, or empty.
std::string MisfitOf(const kestrin::SourceImage& image, const std::string& name,
                     const kestrin::ExportSettings& settings, bool kindGuessed) {
    if (settings.tiles.depth == kestrin::TileDepth::Bits4 && !image.IsIndexed()) {
        return "--tile-bits 4 is for indexed pictures; this one has " +
               std::to_string(image.bitsPerPixel) + " bits per pixel";
    }
    if (settings.tiles.dedup != kestrin::TileDedup::None &&
        settings.imageKind == kestrin::ImageKind::Sprite && kindGuessed) {
        return "--dedup is for backgrounds, and a picture " + std::to_string(image.width) +
               " pixels wide is taken for a sprite: add --kind background";
    }
    if (settings.outputKind == kestrin::OutputKind::CSource &&
        settings.output.cStyle == kestrin::CStyle::Modern) {
        if (const std::string_view breaker = kestrin::IncludeBreaker(name); !breaker.empty()) {
            return "--c-style modern needs a name that fits in #include \"NAME.h\", and '" +
                   Shown(name) + "' holds " + Described(breaker) + ": choose another with --name";
        }
    }
    return {};
}

// Why the output folder cannot take the files, from what looking at it found.
std::string OutputFolderProblem(const std::filesystem::file_status& folder,
                                const std::error_code& error) {
    if (std::filesystem::exists(folder)) return "the output folder is not a folder";
    if (folder.type() == std::filesystem::file_type::not_found) {
        return "the output folder does not exist";
    }
    if (error == std::errc::filename_too_long) {
        return "the output folder's path is longer than the system allows";
    }
    return "the output folder cannot be looked at: " + error.message();
}

// A loaded picture with its transparent colour, or none after reporting why not.
std::optional<kestrin::SourceImage> Load(const std::string& file, const Conversion& options) {
    kestrin::SourceImage image;
    try {
        image = kestrin::LoadPicture(file, kestrin::LoadFormats::BmpOrPng);
    } catch (const kestrin::Error& failure) {
        Report(file, "", failure.what());
        return std::nullopt;
    }
    // Picked after the load, as in the dialog, since every load clears it.
    image.transparent = options.transparent;
    return image;
}

// The run's settings for one picture: the kind guessed from its width unless
// given (a sprite sheet's frames make it a sprite), the depth radio from its
// depth.
kestrin::ExportSettings SettingsFor(const kestrin::SourceImage& image, const Conversion& options) {
    kestrin::ExportSettings settings = options.settings;
    if (options.kind == kestrin::KindSource::Guessed) {
        settings.imageKind = settings.tiles.frame ? kestrin::ImageKind::Sprite
                                                  : kestrin::GuessImageKind(image.width);
    }
    settings.depth15Indicated = kestrin::Depth15IndicatedFor(image.bitsPerPixel);
    return settings;
}

// The report of an export: its warnings, and the completion text or the
// reason it failed; an option that does not fit is bad usage.
Outcome Reported(const std::string& file, const kestrin::ExportResult& result,
                 const Conversion& options) {
    if (!result.written) {
        Report(file, "", result.message);
        return result.errorKind == kestrin::ErrorKind::OptionMisfit ? Outcome::DoesNotFit
                                                                    : Outcome::Failed;
    }
    for (const std::string& warning : result.warnings) Report(file, "warning: ", warning);
    // Flushed per file, so that reports and errors keep their order in a shared log.
    if (!options.quiet) std::cout << result.message << std::endl;
    return Outcome::Converted;
}

// Loads and exports one picture; prints the report, or the reason it failed.
Outcome ConvertFile(const std::string& file, const Conversion& options) {
    std::optional<kestrin::SourceImage> image = Load(file, options);
    if (!image) return Outcome::Failed;
    const kestrin::ExportSettings settings = SettingsFor(*image, options);
    const std::string name = options.name.value_or(image->name);
    if (const std::string misfit =
            MisfitOf(*image, name, settings, options.kind == kestrin::KindSource::Guessed);
        !misfit.empty()) {
        Report(file, "", misfit);
        return Outcome::DoesNotFit;
    }

    kestrin::ExportResult result;
    {
        // Gone, with the older files' extra names it removes, before a word
        // is printed: a report that waits on a full pipe, or fails, must
        // not find them still in the folder.
        kestrin::FolderTarget target(options.outputDirectory);
        result = kestrin::RunExport(*image, name, settings, target);
    }
    return Reported(file, result, options);
}

// Loads every picture and exports them as one set; errors name the FILE they
// are about, or the set's name for what concerns them all.
Outcome ConvertShared(const Conversion& options) {
    const std::string& name = *options.shared;
    std::vector<kestrin::SourceImage> images;
    std::optional<kestrin::ExportSettings> settings;
    for (const std::string& file : options.files) {
        std::optional<kestrin::SourceImage> image = Load(file, options);
        if (!image) return Outcome::Failed;
        const kestrin::ExportSettings own = SettingsFor(*image, options);
        if (const std::string misfit =
                MisfitOf(*image, name, own, options.kind == kestrin::KindSource::Guessed);
            !misfit.empty()) {
            Report(file, "", misfit);
            return Outcome::DoesNotFit;
        }
        if (settings && settings->imageKind != own.imageKind) {
            Report(file, "",
                   "--shared needs pictures of one kind, and this one is taken for another kind "
                   "than the first: add --kind");
            return Outcome::DoesNotFit;
        }
        settings = own;
        images.push_back(std::move(*image));
    }
    kestrin::ExportResult result;
    {
        kestrin::FolderTarget target(options.outputDirectory);
        result = kestrin::RunSharedExport(images, name, *settings, target);
    }
    return Reported(name, result, options);
}

}  // namespace

int main(int argc, char** argv) {
    kestrin::HandleSignalsForExports();
    // A closed standard output fails the report's writes, so that every FILE
    // is still converted and the status tells.
    ::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const kestrin::cli::CommandLine commandLine = kestrin::cli::ParseCommandLine(arguments);
    switch (commandLine.action) {
        case kestrin::cli::CommandAction::BadUsage:
            std::cerr << "kestrin-cli: " << commandLine.problem << "\n\n"
                      << kestrin::cli::kUsageText;
            return 2;
        case kestrin::cli::CommandAction::ShowHelp:
            std::cout << kestrin::cli::kUsageText;
            return std::cout.flush() ? 0 : 1;
        case kestrin::cli::CommandAction::ShowVersion:
            std::cout << "kestrin-cli " << KESTRIN_VERSION << '\n';
            return std::cout.flush() ? 0 : 1;
        case kestrin::cli::CommandAction::Convert:
            break;
    }

    const Conversion& options = commandLine.conversion;
    // A missing folder is the user's to make: files are never put anywhere else.
    std::error_code folderError;
    const std::filesystem::file_status folder =
        std::filesystem::status(options.outputDirectory, folderError);
    if (!std::filesystem::is_directory(folder)) {
        std::cerr << "kestrin-cli: " << options.outputDirectory.string() << ": "
                  << OutputFolderProblem(folder, folderError) << '\n';
        return 1;
    }

    bool anyFailed = false;
    bool anyMisfit = false;
    const auto tally = [&](Outcome outcome) {
        anyFailed = anyFailed || outcome == Outcome::Failed;
        anyMisfit = anyMisfit || outcome == Outcome::DoesNotFit;
    };
    if (options.shared) {
        tally(ConvertShared(options));
    } else {
        for (const std::string& file : options.files) tally(ConvertFile(file, options));
    }
    if (!std::cout.flush()) {
        std::cerr << "kestrin-cli: the report could not be written to standard output\n";
        return 1;
    }
    if (anyMisfit) return 2;
    return anyFailed ? 1 : 0;
}
