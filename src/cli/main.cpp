// kestrin-cli: the dialog's load and export, one picture after another, for
// build scripts. Files and report texts are those of the dialog.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/signal_cleanup.h"
#include "core/export_command.h"
#include "core/export_target.h"
#include "input/info_panel.h"
#include "input/picture_loader.h"

namespace {

using kestrin::cli::ConversionOptions;

// Loads and exports one picture; prints the report, or the reason it failed.
bool ConvertFile(const std::string& file, const ConversionOptions& options) {
    kestrin::SourceImage image;
    const kestrin::LoadOutcome loaded = kestrin::PressLoad(image, nullptr, file);
    if (!loaded.complete) {
        std::cerr << loaded.errorMessage << '\n';
        return false;
    }
    // Picked after the load, as in the dialog, since every load clears it.
    image.transparent = options.transparent;

    kestrin::ExportSettings settings;
    settings.outputKind = options.outputKind;
    settings.imageKind = options.imageKind.value_or(kestrin::GuessImageKind(image.width));
    settings.trueColor = options.trueColor;
    settings.depth15Indicated = kestrin::Depth15IndicatedFor(image.bitsPerPixel);

    kestrin::FolderTarget target(options.outputDirectory);
    const kestrin::ExportResult result =
        kestrin::RunExport(image, options.name.value_or(image.name), settings, target);
    // Flushed per file, so that reports and errors keep their order in a shared log.
    (result.written ? std::cout : std::cerr) << result.message << std::endl;
    return result.written;
}

}  // namespace

int main(int argc, char** argv) {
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

    kestrin::cli::RemoveTemporariesOnSignals();
    bool allConverted = true;
    for (const std::string& file : commandLine.options.files) {
        allConverted = ConvertFile(file, commandLine.options) && allConverted;
    }
    if (!std::cout.flush()) {
        std::cerr << "kestrin-cli: the report could not be written to standard output\n";
        return 1;
    }
    return allConverted ? 0 : 1;
}
