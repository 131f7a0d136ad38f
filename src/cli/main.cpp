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
#include "cli/depfile.h"
#include "cli/manifest.h"
#include "core/files/export_target.h"
#include "core/files/stop_signals.h"
#include "core/picture/image_kind_guess.h"
#include "core/plan/export_command.h"
#include "core/plan/shared_export.h"
#include "core/plan/validate.h"
#include "core/support/error.h"
#include "input/picture_loader.h"

namespace {

using kestrin::cli::Conversion;
using kestrin::cli::Dependencies;

enum class Outcome { Converted, Failed, DoesNotFit };

struct RunStatus {
    bool anyFailed = false;
    bool anyMisfit = false;
};

// An option that does not fit is bad usage (status 2); every other failure
// fails its FILE (status 1).
Outcome FailureOf(kestrin::ErrorKind kind) {
    return kind == kestrin::ErrorKind::OptionMisfit ? Outcome::DoesNotFit : Outcome::Failed;
}

// Every line about a FILE names it first, a reason of several lines on each
// of its lines, so that a batch run's log shows which file each is about.
void Report(const std::string& file, std::string_view kind, std::string_view text) {
    for (std::size_t end = 0; end != std::string_view::npos; text.remove_prefix(end + 1)) {
        end = text.find('\n');
        std::cerr << "kestrin-cli: " << file << ": " << kind << text.substr(0, end) << '\n';
    }
    std::cerr.flush();
}

// A usage error: the problem in one line, and where to read more.
int BadUsage(std::string_view problem) {
    std::cerr << "kestrin-cli: " << problem << "\nTry 'kestrin-cli --help'\n";
    return 2;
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
std::optional<kestrin::SourceImage> Load(const std::string& file, const Conversion& conversion,
                                         Outcome& outcome) {
    kestrin::SourceImage image;
    try {
        image = kestrin::LoadPicture(file, kestrin::LoadFormats::BmpOrPng,
                                     kestrin::PictureRows::MappedWhenSafe);
    } catch (const kestrin::Error& failure) {
        Report(file, "", failure.what());
        outcome = FailureOf(failure.Kind());
        return std::nullopt;
    }
    // Picked after the load, as in the dialog, since every load clears it.
    image.transparent = conversion.transparent;
    return image;
}

// The run's settings for one picture: the kind guessed from its width unless
// given (a sprite sheet's frames make it a sprite), the depth radio from its
// depth.
kestrin::ExportSettings SettingsFor(const kestrin::SourceImage& image,
                                    const Conversion& conversion) {
    kestrin::ExportSettings settings = conversion.settings;
    if (conversion.kind == kestrin::KindSource::Guessed) {
        settings.imageKind = settings.tiles.frame ? kestrin::ImageKind::Sprite
                                                  : kestrin::GuessImageKind(image.width);
    }
    settings.depth15Indicated = kestrin::Depth15IndicatedFor(image.bitsPerPixel);
    return settings;
}

// Runs `exportInto` on the output folder (or on memory, when only the files'
// paths are asked for) and reports: the warnings, and the completion text or
// the files' paths, or the reason it failed. `inputs` are the pictures read,
// `file` what the lines name.
template <typename ExportInto>
Outcome ExportAndReport(const std::string& file, const std::vector<std::string>& inputs,
                        const std::vector<std::string>& idle, const Conversion& conversion,
                        Dependencies& dependencies, ExportInto&& exportInto) {
    kestrin::ExportResult result;
    std::vector<std::string> outputs;
    {
        // Gone, with the older files' extra names it removes, before a word
        // is printed: a report that waits on a full pipe, or fails, must
        // not find them still in the folder.
        kestrin::FolderTarget folder(conversion.outputDirectory);
        kestrin::MemoryTarget memory;
        kestrin::cli::RecordingTarget target(
            conversion.printOutputs ? static_cast<kestrin::ExportTarget&>(memory) : folder,
            conversion.outputDirectory);
        result = exportInto(target);
        outputs = target.Paths();
    }
    if (!result.written) {
        Report(file, "", result.message);
        return FailureOf(result.failure.value_or(kestrin::ErrorKind::Unsupported));
    }
    for (const std::string& input : inputs) dependencies.AddInput(input);
    for (const std::string& output : outputs) dependencies.AddOutput(output);
    for (const std::string& warning : idle) Report(file, "warning: ", warning);
    for (const std::string& warning : result.warnings) Report(file, "warning: ", warning);
    // Flushed per file, so that reports and errors keep their order in a shared log.
    if (conversion.printOutputs) {
        for (const std::string& output : outputs) std::cout << output << '\n';
        std::cout << std::endl;
    } else if (!conversion.quiet) {
        std::cout << result.message << std::endl;
    }
    return Outcome::Converted;
}

// Loads and exports one picture; prints the report, or the reason it failed.
Outcome ConvertFile(const std::string& file, const Conversion& conversion,
                    Dependencies& dependencies) {
    Outcome outcome = Outcome::Converted;
    std::optional<kestrin::SourceImage> image = Load(file, conversion, outcome);
    if (!image) return outcome;
    const kestrin::ExportSettings settings = SettingsFor(*image, conversion);
    const std::string name = conversion.name.value_or(image->name);
    std::optional<kestrin::Error> misfit =
        kestrin::PictureMisfit(*image, name, settings, conversion.kind);
    if (!misfit) {
        misfit = kestrin::OutputMisfit(*image, name, settings, conversion.outputDirectory,
                                       kestrin::PreviewNaming::Renamable);
    }
    if (misfit) {
        Report(file, "", misfit->what());
        return FailureOf(misfit->Kind());
    }
    return ExportAndReport(file, {file}, kestrin::IdleOptions(*image, settings), conversion,
                           dependencies, [&](kestrin::ExportTarget& target) {
                               return kestrin::RunExport(*image, name, settings, target);
                           });
}

// Loads every picture and exports them as one set; a line names the FILE it
// is about, or the set for what concerns them all.
Outcome ConvertShared(const Conversion& conversion, Dependencies& dependencies) {
    const std::string& name = *conversion.shared;
    std::vector<kestrin::SourceImage> images;
    std::optional<kestrin::ExportSettings> settings;
    std::vector<std::string> idle;
    for (const std::string& file : conversion.files) {
        Outcome outcome = Outcome::Converted;
        std::optional<kestrin::SourceImage> image = Load(file, conversion, outcome);
        if (!image) return outcome;
        const kestrin::ExportSettings own = SettingsFor(*image, conversion);
        std::optional<kestrin::Error> misfit =
            kestrin::PictureMisfit(*image, name, own, conversion.kind);
        // Each picture's preview takes its name, as its map does.
        if (!misfit) {
            misfit = kestrin::OutputMisfit(*image, image->name, own, conversion.outputDirectory,
                                           kestrin::PreviewNaming::OwnName);
        }
        if (misfit) {
            Report(file, "", misfit->what());
            return FailureOf(misfit->Kind());
        }
        if (settings && settings->imageKind != own.imageKind) {
            Report(file, "",
                   "--shared needs pictures of one kind, and this one is taken for another kind "
                   "than the first: add --kind");
            return Outcome::DoesNotFit;
        }
        for (std::string& warning : kestrin::IdleOptions(*image, own)) {
            idle.push_back(std::move(warning));
        }
        settings = own;
        images.push_back(std::move(*image));
    }
    return ExportAndReport(name, conversion.files, idle, conversion, dependencies,
                           [&](kestrin::ExportTarget& target) {
                               return kestrin::RunSharedExport(images, name, *settings, target);
                           });
}

// The FILEs of one command line, or of one asset of a manifest.
void ConvertFiles(const Conversion& conversion, Dependencies& dependencies, RunStatus& status) {
    // A missing folder is the user's to make: files are never put anywhere else.
    std::error_code folderError;
    const std::filesystem::file_status folder =
        std::filesystem::status(conversion.outputDirectory, folderError);
    if (!std::filesystem::is_directory(folder)) {
        std::cerr << "kestrin-cli: " << conversion.outputDirectory.string() << ": "
                  << OutputFolderProblem(folder, folderError) << '\n';
        status.anyFailed = true;
        return;
    }
    const auto tally = [&status](Outcome outcome) {
        status.anyFailed = status.anyFailed || outcome == Outcome::Failed;
        status.anyMisfit = status.anyMisfit || outcome == Outcome::DoesNotFit;
    };
    if (conversion.shared) {
        tally(ConvertShared(conversion, dependencies));
        return;
    }
    for (const std::string& file : conversion.files) {
        tally(ConvertFile(file, conversion, dependencies));
    }
}

// Every asset of the manifest (or the one --asset picks), each with its own
// options and then the run's. A fault in the manifest, or options that do not
// go together in any asset, stop the run before any picture.
void ConvertManifest(const std::vector<std::string_view>& arguments, const Conversion& run,
                     Dependencies& dependencies, RunStatus& status) {
    const std::string& manifest = *run.manifest;
    std::vector<kestrin::cli::ManifestAsset> assets;
    try {
        assets = kestrin::cli::LoadManifest(manifest);
        if (run.asset) assets = {kestrin::cli::PickAsset(assets, *run.asset, manifest)};
    } catch (const kestrin::Error& failure) {
        std::cerr << "kestrin-cli: " << failure.what() << '\n';
        (failure.Kind() == kestrin::ErrorKind::FileSystem ? status.anyFailed : status.anyMisfit) =
            true;
        return;
    }
    dependencies.AddInput(manifest);
    const std::vector<std::string> runArguments = kestrin::cli::RunArguments(arguments);
    std::vector<Conversion> conversions;
    for (const kestrin::cli::ManifestAsset& asset : assets) {
        kestrin::cli::CommandLine line = kestrin::cli::ParseAsset(asset, runArguments);
        if (line.action != kestrin::cli::CommandAction::Convert) {
            std::cerr << "kestrin-cli: " << line.problem << '\n';
            status.anyMisfit = true;
        }
        conversions.push_back(std::move(line.conversion));
    }
    if (status.anyMisfit) return;
    for (const Conversion& conversion : conversions) {
        ConvertFiles(conversion, dependencies, status);
    }
}

}  // namespace

int main(int argc, char** argv) {
    kestrin::HandleSignalsForExports();
    // A closed standard output fails the report's writes, so that every FILE
    // is still converted and the status tells.
    ::signal(SIGPIPE, SIG_IGN);
    // A picture read in place holds a read lease on its file, and a program
    // that opens the file to write meanwhile makes the kernel send SIGIO; it
    // waits until the picture is done with, and we go on.
    ::signal(SIGIO, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const kestrin::cli::CommandLine commandLine = kestrin::cli::ParseCommandLine(arguments);
    switch (commandLine.action) {
        case kestrin::cli::CommandAction::BadUsage:
            return BadUsage(commandLine.problem);
        case kestrin::cli::CommandAction::ShowHelp:
            std::cout << kestrin::cli::UsageText();
            return std::cout.flush() ? 0 : 1;
        case kestrin::cli::CommandAction::ShowVersion:
            std::cout << "kestrin-cli " << KESTRIN_VERSION << '\n';
            return std::cout.flush() ? 0 : 1;
        case kestrin::cli::CommandAction::Convert:
            break;
    }

    const Conversion& options = commandLine.conversion;
    if (const std::string misfit = kestrin::cli::RunMisfit(options); !misfit.empty()) {
        return BadUsage(misfit);
    }
    Dependencies dependencies;
    RunStatus status;
    if (options.manifest) {
        // Each asset's settings are checked with its own options.
        ConvertManifest(arguments, options, dependencies, status);
    } else {
        Conversion conversion = options;
        if (const std::optional<kestrin::Error> failure =
                kestrin::cli::ReadFixedPalette(conversion)) {
            if (failure->Kind() == kestrin::ErrorKind::OptionMisfit) {
                return BadUsage(failure->what());
            }
            Report(*conversion.paletteFrom, "", failure->what());
            return 1;
        }
        if (const std::optional<kestrin::Error> misfit =
                kestrin::SettingsMisfit(conversion.settings, conversion.kind, conversion.name)) {
            return BadUsage(misfit->what());
        }
        if (conversion.shared) {
            if (const std::optional<kestrin::Error> misfit =
                    kestrin::SharedNameMisfit(*conversion.shared, conversion.name)) {
                return BadUsage(misfit->what());
            }
        }
        ConvertFiles(conversion, dependencies, status);
    }
    if (!std::cout.flush()) {
        std::cerr << "kestrin-cli: the report could not be written to standard output\n";
        return 1;
    }
    if (status.anyMisfit) return 2;
    if (status.anyFailed) return 1;
    // Only after a complete run, so that a build tool never takes a failed
    // run's outputs for up to date.
    if (options.depfile && !options.printOutputs) {
        try {
            kestrin::cli::WriteWholeFile(*options.depfile, kestrin::cli::MakeRule(dependencies));
        } catch (const kestrin::Error& failure) {
            std::cerr << "kestrin-cli: " << *options.depfile << ": " << failure.what() << '\n';
            return 1;
        }
    }
    return 0;
}
