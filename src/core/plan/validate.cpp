// SPDX-License-Identifier: MIT
#include "core/plan/validate.h"

#include "core/files/export_target.h"
#include "core/files/temporary_names.h"
#include "core/formats/c_identifier.h"
#include "core/preview/export_preview.h"
#include "core/support/text_format.h"
#include "core/tiles/console_map.h"
#include "core/tiles/tile_set.h"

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

std::string Size(const SourceImage& image) {
    return Decimal(image.width) + "x" + Decimal(image.height);
}

bool IsAffineSide(int side) {
    return side == 128 || side == 256 || side == 512 || side == 1024;
}

constexpr int kScreenblockPixels = static_cast<int>(kScreenblockSide * kTileSide);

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

std::optional<Error> SharedNameMisfit(const std::string& sharedName,
                                      const std::optional<std::string>& givenName) {
    if (givenName) return Misfit("--shared names the set's files; it cannot go with --name");
    return FileNameMisfit("--shared", sharedName);
}

std::optional<Error> LayoutMisfit(const SourceImage& image, const ExportSettings& settings) {
    const char* mapOption = MapOptionChosen(settings);
    const bool sprite = settings.imageKind == ImageKind::Sprite;
    if (!image.IsIndexed() && (mapOption != nullptr || settings.tiles.frame)) {
        return Misfit(std::string(mapOption != nullptr ? mapOption : "--frame") +
                      " is for indexed pictures; this one has " + Decimal(image.bitsPerPixel) +
                      " bits per pixel");
    }
    if (settings.tiles.frame) {
        if (!sprite)
            return Misfit("--frame cuts a sprite sheet into frames: not with --kind background");
        const FrameSize frame = *settings.tiles.frame;
        if (image.width % frame.width != 0 || image.height % frame.height != 0) {
            return Misfit("a picture of " + Size(image) + " pixels is not a whole number of " +
                          Decimal(frame.width) + "x" + Decimal(frame.height) + " frames");
        }
    }
    if (mapOption == nullptr) return std::nullopt;
    if (sprite) {
        return Misfit(std::string(mapOption) + " is for a background's map, and a sprite has none");
    }
    if (settings.map.paletteBank && settings.tiles.depth != TileDepth::Bits4) {
        return Misfit(
            "--palette-bank needs --tile-bits 4: 256-colour tiles take the whole palette");
    }
    if (settings.tiles.blankTile && settings.tiles.dedup == TileDedup::None) {
        return Misfit("--blank-tile needs --dedup exact or flips");
    }
    if (settings.map.format == MapFormat::Affine) {
        if (settings.map.layout == MapLayout::Screenblocks) {
            return Misfit(
                "--map-layout screenblocks is for text maps; an affine map is one block in rows");
        }
        if (settings.tiles.depth == TileDepth::Bits4)
            return Misfit("--map-format affine needs 8-bit tiles, not --tile-bits 4");
        if (settings.tiles.dedup == TileDedup::Flips) {
            return Misfit("--map-format affine has no mirror bits: use --dedup exact, not flips");
        }
        if (image.width != image.height || !IsAffineSide(image.width)) {
            return Misfit(
                "--map-format affine needs a square picture of 128, 256, 512 or 1024 pixels a "
                "side; this one is " +
                Size(image));
        }
    }
    if (settings.map.layout == MapLayout::Screenblocks &&
        (image.width % kScreenblockPixels != 0 || image.height % kScreenblockPixels != 0)) {
        return Misfit(
            "--map-layout screenblocks needs sides that are multiples of 256 pixels; this "
            "picture is " +
            Size(image));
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
    return LayoutMisfit(image, settings);
}

std::optional<Error> OutputMisfit(const SourceImage& image, std::string_view name,
                                  const ExportSettings& settings,
                                  const std::filesystem::path& outputFolder) {
    if (!settings.output.preview) return std::nullopt;
    const std::filesystem::path preview = outputFolder / PreviewFileName(std::string(name));
    // Either file missing is no match: only an existing file can be the picture.
    std::error_code absent;
    if (!std::filesystem::equivalent(image.path, preview, absent)) return std::nullopt;
    return Misfit("--preview would write " + OneLine(preview.string()) +
                  ", which is this FILE itself: choose another --name or --output-dir");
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
