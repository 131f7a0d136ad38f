// SPDX-License-Identifier: MIT
#include "core/plan/validate.h"

#include "core/files/export_target.h"
#include "core/files/temporary_names.h"
#include "core/formats/c_identifier.h"
#include "core/support/text_format.h"

namespace kestrin {

namespace {

Error Misfit(const std::string& text) {
    return Error(ErrorKind::OptionMisfit, text);
}

// Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about
// operator+ on a one-character literal.
std::string Quoted(std::string_view name) {
    std::string quoted = "'";
    quoted.append(OneLine(name)).append("'");
    return quoted;
}

// What IncludeBreaker found, in words.
std::string Described(std::string_view breaker) {
    if (breaker == "\"") return "a double quote (\\x22)";
    if (breaker == "\n") return "a line feed (\\x0A)";
    if (breaker == "\r") return "a carriage return (\\x0D)";
    if (breaker == "\\") return "a backslash (\\x5C)";
    if (breaker == "'") return "an apostrophe (\\x27)";
    if (breaker.size() == 1) return "a control character (" + OneLine(breaker) + ")";
    return "the trigraph " + std::string(breaker);
}

// A name that the files take as their stem, given with `option`: it becomes
// file names in the output folder and C identifiers. An empty one would make
// hidden files ".c" and ".h", and the temporaries' prefix is kept for them.
std::optional<Error> FileNameMisfit(std::string_view option, const std::string& name) {
    if (name.empty() || LeavesFolder(name)) {
        return Misfit(std::string(option) + " must be a file name without a folder, not " +
                      Quoted(name));
    }
    if (name.starts_with(kTemporaryPrefix)) {
        return Misfit(std::string(option) +
                      " must not begin with .kestrin-, which marks temporary files, not " +
                      Quoted(name));
    }
    return std::nullopt;
}

}  // namespace

std::optional<Error> SettingsMisfit(const ExportSettings& settings, KindSource kind,
                                    const std::optional<std::string>& givenName) {
    if (settings.trueColor && settings.color.format != ColorFormat::Rgb565) {
        return Misfit(
            "--true-color writes 24-bit values; it cannot go with --color bgr555 or bgr555a");
    }
    if (settings.tiles.dedup != TileDedup::None && kind == KindSource::Given &&
        settings.imageKind == ImageKind::Sprite) {
        return Misfit("--dedup is for backgrounds only, not with --kind sprite");
    }
    if (givenName) {
        if (std::optional<Error> misfit = FileNameMisfit("--name", *givenName)) return misfit;
    }
    return std::nullopt;
}

std::optional<Error> PictureMisfit(const SourceImage& image, std::string_view name,
                                   const ExportSettings& settings, KindSource kind) {
    if (settings.tiles.depth == TileDepth::Bits4 && !image.IsIndexed()) {
        return Misfit(
            FormatText("--tile-bits 4 is for indexed pictures; this one has %d bits per "
                       "pixel",
                       {Decimal(image.bitsPerPixel)}));
    }
    if (settings.tiles.dedup != TileDedup::None && settings.imageKind == ImageKind::Sprite &&
        kind == KindSource::Guessed) {
        return Misfit(
            FormatText("--dedup is for backgrounds, and a picture %d pixels wide is "
                       "taken for a sprite: add --kind background",
                       {Decimal(image.width)}));
    }
    if (settings.outputKind == OutputKind::CSource && settings.output.cStyle == CStyle::Modern) {
        if (const std::string_view breaker = IncludeBreaker(name); !breaker.empty()) {
            return Misfit("--c-style modern needs a name that fits in #include \"NAME.h\", and " +
                          Quoted(name) + " holds " + Described(breaker) +
                          ": choose another with --name");
        }
    }
    return std::nullopt;
}

std::vector<std::string> IdleOptions(const SourceImage& image, const ExportSettings& settings) {
    std::vector<std::string> idle;
    if (settings.trueColor && image.IsIndexed()) {
        idle.emplace_back(
            "--true-color does nothing for an indexed picture, whose tiles hold palette indices");
    }
    if (settings.tiles.dedup != TileDedup::None && !image.IsIndexed()) {
        idle.emplace_back("--dedup does nothing for a direct-colour picture, which has no tiles");
    }
    if (!image.transparent.IsNone()) {
        if (image.IsIndexed() && settings.imageKind == ImageKind::Background) {
            idle.emplace_back(
                "--transparent does nothing for a background: only a sprite gives its "
                "transparent colour index 0");
        } else if (!image.IsIndexed() && settings.color.format != ColorFormat::Bgr555a) {
            idle.emplace_back(
                "--transparent does nothing for a direct-colour picture without --color "
                "bgr555a, which alone leaves pixels undrawn");
        }
    }
    return idle;
}

}  // namespace kestrin
