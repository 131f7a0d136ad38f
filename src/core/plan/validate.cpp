// SPDX-License-Identifier: MIT
#include "core/plan/validate.h"

#include <algorithm>

#include "core/files/export_target.h"
#include "core/files/temporary_names.h"
#include "core/formats/c_identifier.h"
#include "core/plan/quantized_export.h"
#include "core/preview/export_preview.h"
#include "core/support/text_format.h"
#include "core/tiles/console_map.h"
#include "core/tiles/tile_set.h"

namespace kestrin {

namespace {

// Judges whether export settings fit each other, the file name and the pictures, and words each
// refusal. The checks return the first misfit they meet, or nullopt, so their order decides which
// message appears when several apply, and later tests lean on what earlier ones have settled.
// SettingsMisfit works without a picture; PictureMisfit adds one picture's size and depth and ends
// in LayoutMisfit; SharedSetMisfit adds up a whole set. OutputMisfit keeps a preview from
// replacing its own source. IdleOptions refuses nothing and only gathers remarks.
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
    // Has to follow the named characters, which are one character long too and would otherwise be
    // called control characters. What is longer is taken for a trigraph. An empty breaker would
    // end there as well, so PictureMisfit tests for that before it asks.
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

// The options that only --quantize gives a meaning, each with whether it was
// given.
std::optional<std::string_view> QuantizeOnlyOption(const QuantizeChoices& q) {
    // The first option found in this order is the one the message names, even when several were
    // given.
    if (q.palettes) return "--palettes";
    if (q.colors) return "--colors";
    if (q.backdrop) return "--backdrop";
    // The dither method is a plain value and not an optional, so None stands for not given.
    if (q.dither != DitherMethod::None) return "--dither";
    if (q.ditherStrength) return "--dither-strength";
    if (q.maxTiles) return "--max-tiles";
    if (q.fixedPalette) return "--palette-from";
    return std::nullopt;
}

std::string OutOfRange(std::string_view option, int low, int high, long long value) {
    return FormatText("%s must be %d to %d, not %d",
                      {option, Decimal(low), Decimal(high), Decimal(value)});
}

std::optional<Error> QuantizeMisfit(const ExportSettings& settings, KindSource kind) {
    const QuantizeChoices& q = settings.color.quantize;
    if (!q.enabled) {
        // Without --quantize its companion options would have no effect, so a given one is refused
        // instead of being passed over.
        if (const auto option = QuantizeOnlyOption(q)) {
            return Misfit(std::string(*option) + " needs --quantize");
        }
        return std::nullopt;
    }
    // Options that clash outright are tested before the numbers' ranges: --max-tiles 0 beside
    // --true-color is refused for the clash, not for the 0.
    if (settings.trueColor) {
        return Misfit("--quantize makes tiles of palette indices; it cannot go with --true-color");
    }
    if (q.maxTiles && settings.map.format == MapFormat::Affine) {
        return Misfit(
            "--max-tiles shares mirrored tiles, and an affine map has no mirror bits: not with "
            "--map-format affine");
    }
    if (q.maxTiles && settings.tiles.frame) {
        return Misfit(
            "--max-tiles merges tiles for a background's map to place, and each frame of a "
            "sprite sheet is a run of its own tiles: not with --frame");
    }
    // QuantizeForExport may take one tile off the budget for the blank tile, and from 1 that would
    // leave the quantiser a budget of 0.
    if (q.maxTiles && *q.maxTiles == 1 && settings.tiles.blankTile) {
        return Misfit(
            "--blank-tile is one of the --max-tiles stored tiles, and --max-tiles 1 leaves none "
            "for the picture: raise --max-tiles");
    }
    const bool four = settings.tiles.depth == TileDepth::Bits4;
    // Frames make a picture of a guessed kind a sprite sheet.
    const bool sheet = kind == KindSource::Guessed && settings.tiles.frame;
    // The kind in the settings counts only when it was given, since a guessed one is not known
    // yet. What a guessed sprite cannot take is left to PictureMisfit, which knows the picture.
    const bool sprite =
        sheet || (kind == KindSource::Given && settings.imageKind == ImageKind::Sprite);
    const std::string spriteOption = sheet ? "--frame" : "--kind sprite";
    if (q.palettes) {
        // --palettes 1 passes at 8 bits, since it asks for just what those tiles have. Any other
        // number gets this message and not the range's, so --palettes 20 is called out of range
        // only at 4 bits.
        if (!four && *q.palettes != 1) {
            return Misfit("--palettes is for --tile-bits 4: 8-bit tiles have one palette");
        }
        if (*q.palettes < 1 || *q.palettes > 16) {
            return Misfit(OutOfRange("--palettes", 1, 16, *q.palettes));
        }
        if (sprite && *q.palettes != 1) {
            return Misfit("a sprite is drawn with one sub-palette: --palettes must be 1 with " +
                          spriteOption);
        }
    }
    // The upper limit follows the tile depth: --colors 32 passes at 8 bits and is refused at 4,
    // where an index reaches only 15.
    if (q.colors && (*q.colors < 2 || *q.colors > (four ? 16 : 256))) {
        return Misfit(OutOfRange(four ? "--colors with --tile-bits 4" : "--colors", 2,
                                 four ? 16 : 256, *q.colors));
    }
    if (q.ditherStrength && *q.ditherStrength > 100) {
        return Misfit(OutOfRange("--dither-strength", 0, 100, *q.ditherStrength));
    }
    if (q.maxTiles && (*q.maxTiles < 1 || *q.maxTiles > kMaxMirroredTiles)) {
        return Misfit(OutOfRange("--max-tiles", 1, static_cast<int>(kMaxMirroredTiles),
                                 static_cast<long long>(*q.maxTiles)));
    }
    if (q.maxTiles && sprite) {
        return Misfit(
            "--max-tiles is for backgrounds, whose map can show a tile in many "
            "places; not with --kind sprite");
    }
    if (q.backdrop) {
        if (q.fixedPalette) {
            return Misfit(
                "--backdrop cannot go with --palette-from, whose palette brings its "
                "own index 0");
        }
        if (sprite) return Misfit("--backdrop is for backgrounds only, not with " + spriteOption);
    }
    if (settings.map.paletteBank && four) {
        const int first = *settings.map.paletteBank;
        const int count = QuantizedPaletteCount(settings);
        // The last bank used is first + count - 1, so a sum of exactly 16 still fits: 4
        // sub-palettes from bank 12 fill banks 12 to 15, while 5 would need bank 16. A background
        // left at its default of 16 sub-palettes fits from bank 0 only.
        if (first + count > kPaletteBanks) {
            return Misfit(FormatText(
                "--palette-bank %d with %d sub-palettes would need banks %d to %d, and there "
                "are 16 (0 to 15): lower --palette-bank or --palettes",
                {Decimal(first), Decimal(count), Decimal(first), Decimal(first + count - 1)}));
        }
        if (first != 0 && q.backdrop) {
            return Misfit(
                "--backdrop is word 0 of bank 0, which the palette does not reach from "
                "--palette-bank " +
                Decimal(first) + ": not with --palette-bank other than 0");
        }
    }
    if (q.fixedPalette) {
        const std::size_t words = q.fixedPalette->size();
        // The lower limit is needed beside the remainder test, because an empty palette has 0
        // words and 0 is a multiple of 16.
        if (four && (words % 16 != 0 || words < 16 || words > 256)) {
            return Misfit(FormatText(
                "--palette-from with --tile-bits 4 needs sub-palettes of 16 words, 1 to 16 of "
                "them, and the file holds %d words",
                {Decimal(static_cast<long long>(words))}));
        }
        // The file must match --palettes exactly: 3 needs 48 words, so a file of 64 is refused and
        // not cut down to its first 48.
        if (four && q.palettes && words != static_cast<std::size_t>(*q.palettes) * 16) {
            return Misfit(
                FormatText("--palettes %d needs %d words from --palette-from, and the "
                           "file holds %d",
                           {Decimal(*q.palettes), Decimal(*q.palettes * 16),
                            Decimal(static_cast<long long>(words))}));
        }
        // 8-bit tiles have one palette with no sub-palettes in it, so any number of words in the
        // range will do, such as 20.
        if (!four && (words < 2 || words > 256)) {
            return Misfit(
                FormatText("--palette-from needs 2 to 256 words for 8-bit tiles, and "
                           "the file holds %d",
                           {Decimal(static_cast<long long>(words))}));
        }
        // RGB565 is exempt because it uses all 16 bits of a word. In the 15-bit forms, a word
        // above 0x7FFF is one with bit 15 set.
        if (settings.color.format != ColorFormat::Rgb565 &&
            std::any_of(q.fixedPalette->begin(), q.fixedPalette->end(),
                        [](std::uint16_t w) { return w > 0x7FFF; })) {
            return Misfit(
                "--palette-from holds words with bit 15 set, which a BGR555 palette "
                "leaves clear");
        }
    }
    return std::nullopt;
}

std::string Size(const SourceImage& image) {
    return Decimal(image.width) + "x" + Decimal(image.height);
}

bool IsAffineSide(int side) {
    return side == 128 || side == 256 || side == 512 || side == 1024;
}

// A screenblock's side in pixels, its cells times a tile's side; LayoutMisfit's message gives the
// product as 256.
constexpr int kScreenblockPixels = static_cast<int>(kScreenblockSide * kTileSide);

long long TilesOf(const SourceImage& image) {
    // Widened before the multiplication, so that a large picture cannot overflow an int. A 240x160
    // picture gives 30 * 20 = 600 tiles. The divisions would drop a partial tile, so the sides
    // must be multiples of 8, which PictureMisfit makes sure of before it asks for the count.
    return static_cast<long long>(image.width / 8) * (image.height / 8);
}

// A quantised background's `tiles` picture tiles, of one picture or of a
// shared `set`'s together, against the tile numbers a map entry holds.
std::optional<Error> QuantizedTilesMisfit(long long tiles, bool set,
                                          const ExportSettings& settings) {
    const QuantizeChoices& q = settings.color.quantize;
    const bool affine = settings.map.format == MapFormat::Affine;
    const std::string_view whose = set ? "the set's pictures" : "this picture";
    // Tile numbers a map entry holds above the offset.
    const long long numbers = static_cast<long long>(affine ? kAffineMapTiles : kTextMapTiles) -
                              settings.map.tileOffset.value_or(0);
    // A blank tile is one of the budget's. Without a budget, de-duplication
    // may bring the tiles under what the entries number, which only the
    // stored set tells (TileSet::Held checks).
    const bool countKnown = q.maxTiles || settings.tiles.dedup == TileDedup::None;
    // The most tiles that can end up stored. The blank tile is added before the budget caps the
    // sum, because it counts within the budget: under --max-tiles 512, 600 picture tiles and a
    // blank one give 512, while 100 and a blank one give 101.
    const long long stored = q.maxTiles ? std::min(tiles + (settings.tiles.blankTile ? 1 : 0),
                                                   static_cast<long long>(*q.maxTiles))
                                        : tiles;
    // A text map with no budget and no offset gets a message of its own, since here the advice to
    // add --max-tiles applies. An affine map could not take that advice, as QuantizeMisfit refuses
    // the pair. An explicit offset of 0 is treated like none.
    if (countKnown && !q.maxTiles && !affine && settings.map.tileOffset.value_or(0) == 0 &&
        tiles > numbers) {
        return Misfit(FormatText(
            "--quantize keeps all %d tiles of %s, and a map entry numbers only %d: add --max-tiles",
            {Decimal(tiles), whose, Decimal(static_cast<long long>(kMaxMirroredTiles))}));
    }
    // An offset uses up numbers from the start: of an affine map's 256, --tile-offset 56 leaves
    // 200, so 200 stored tiles pass and 201 do not. When the count is not known yet, nothing is
    // refused here.
    if (countKnown && stored > numbers) {
        const std::string_view advice =
            !affine ? "lower --max-tiles or --tile-offset"
            : set   ? "an affine map needs pictures of at most 256 tiles together"
                    : "an affine map needs a picture of at most 256 tiles";
        return Misfit(FormatText(
            "--quantize may keep %d tiles of %s, and %s numbers only %d%s: %s",
            {Decimal(stored), whose, affine ? "an affine map entry" : "a text map entry",
             Decimal(numbers), settings.map.tileOffset ? " from --tile-offset" : "", advice}));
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
    // Only a given kind can be judged at this point. PictureMisfit refuses --dedup for a guessed
    // sprite, where it can also advise --kind background.
    if (settings.tiles.dedup != TileDedup::None && kind == KindSource::Given &&
        settings.imageKind == ImageKind::Sprite) {
        return Misfit("--dedup is for backgrounds only, not with --kind sprite");
    }
    if (std::optional<Error> misfit = QuantizeMisfit(settings, kind)) return misfit;
    if (givenName) {
        if (std::optional<Error> misfit = FileNameMisfit("--name", *givenName)) return misfit;
    }
    return std::nullopt;
}

std::optional<Error> SharedNameMisfit(const std::string& sharedName,
                                      const std::optional<std::string>& givenName) {
    // Tested before the set's name is looked at, so a stray --name is reported even when the
    // shared name is bad as well.
    if (givenName) return Misfit("--shared names the set's files; it cannot go with --name");
    return FileNameMisfit("--shared", sharedName);
}

std::optional<Error> LayoutMisfit(const SourceImage& image, const ExportSettings& settings) {
    // Serves as both the test and the wording: null means that no map option was chosen, and
    // otherwise it is the name that the messages below put first.
    const char* mapOption = MapOptionChosen(settings);
    const bool sprite = settings.imageKind == ImageKind::Sprite;
    // A quantised picture is made indexed first, whatever its depth.
    if (!image.IsIndexed() && !settings.color.quantize.enabled &&
        (mapOption != nullptr || settings.tiles.frame)) {
        return Misfit(std::string(mapOption != nullptr ? mapOption : "--frame") +
                      " is for indexed pictures; this one has " + Decimal(image.bitsPerPixel) +
                      " bits per pixel");
    }
    if (settings.tiles.frame) {
        if (!sprite)
            return Misfit("--frame cuts a sprite sheet into frames: not with --kind background");
        const FrameSize frame = *settings.tiles.frame;
        // Both sides must divide evenly: with 16x16 frames, 64x32 passes and 72x32 does not, as 8
        // columns are left over. The frame's own sides are divisors here, so they must not be
        // zero.
        if (image.width % frame.width != 0 || image.height % frame.height != 0) {
            return Misfit("a picture of " + Size(image) + " pixels is not a whole number of " +
                          Decimal(frame.width) + "x" + Decimal(frame.height) + " frames");
        }
    }
    // The rest concerns map options only. The frame checks stand above this line because a sprite
    // sheet has no map option and would otherwise leave before reaching them.
    if (mapOption == nullptr) return std::nullopt;
    // Turning sprites away here lets the checks below take the picture for a background.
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
        // Once the sides are known to be equal, testing the width settles both. 256x128 fails the
        // first half and 384x384 the second, though 384 is a whole number of tiles.
        if (image.width != image.height || !IsAffineSide(image.width)) {
            return Misfit(
                "--map-format affine needs a square picture of 128, 256, 512 or 1024 pixels a "
                "side; this one is " +
                Size(image));
        }
    }
    // Only a text map can get here with screenblocks, the affine one having been refused above.
    // 512x256 passes as two blocks; 240x160 does not fill even one.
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
    const QuantizeChoices& q = settings.color.quantize;
    if (q.enabled) {
        // Comes first in this branch because the tile count further down divides the sides by 8
        // and would miss a partial tile.
        if (image.width % 8 != 0 || image.height % 8 != 0) {
            return Misfit(FormatText("--quantize makes 8x8 tiles, and this picture is %dx%d",
                                     {Decimal(image.width), Decimal(image.height)}));
        }
        const bool guessedSprite =
            kind == KindSource::Guessed && settings.imageKind == ImageKind::Sprite;
        // SettingsMisfit had to let these through while the kind was still a guess. An unset
        // --palettes counts as 1 here, the number a sprite takes, so only an explicit larger one
        // is refused.
        if (guessedSprite && (q.backdrop || q.maxTiles || q.palettes.value_or(1) != 1)) {
            const std::string_view option = q.backdrop   ? "--backdrop"
                                            : q.maxTiles ? "--max-tiles"
                                                         : "more than one sub-palette";
            return Misfit(FormatText(
                "%s is for backgrounds, and a picture %d pixels wide is taken for a sprite: "
                "add --kind background",
                {option, Decimal(image.width)}));
        }
        // Only a background has map entries to number its tiles, so a sprite's count is not held
        // against them.
        if (settings.imageKind == ImageKind::Background) {
            if (std::optional<Error> misfit = QuantizedTilesMisfit(TilesOf(image), false, settings))
                return misfit;
        }
    } else if (settings.tiles.depth == TileDepth::Bits4 && !image.IsIndexed()) {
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
        // An empty breaker means that the name can stand between the quotes of an #include line.
        // Only C source in the modern style is tested, so the same name may pass with other
        // settings.
        if (const std::string_view breaker = IncludeBreaker(name); !breaker.empty()) {
            return Misfit("--c-style modern needs a name that fits in #include \"NAME.h\", and " +
                          Quoted(name) + " holds " + Described(breaker) +
                          ": choose another with --name");
        }
    }
    // Asked last, so a misfit in the depth, the kind or the name is reported before one in the map
    // or frames.
    return LayoutMisfit(image, settings);
}

std::optional<Error> SharedSetMisfit(std::span<const SourceImage> images,
                                     const ExportSettings& settings) {
    // Without --quantize, or for sprites, there is no tile count to judge here, and the set
    // passes.
    if (!settings.color.quantize.enabled || settings.imageKind != ImageKind::Background) {
        return std::nullopt;
    }
    long long tiles = 0;
    // Adds up the tiles before any are merged: two 256x256 backgrounds make 1024 + 1024 = 2048, so
    // pictures that fit one by one can be refused as a set. A budget then caps the sum in
    // QuantizedTilesMisfit.
    for (const SourceImage& image : images) tiles += TilesOf(image);
    return QuantizedTilesMisfit(tiles, true, settings);
}

std::optional<Error> OutputMisfit(const SourceImage& image, std::string_view name,
                                  const ExportSettings& settings,
                                  const std::filesystem::path& outputFolder, PreviewNaming naming) {
    if (!settings.output.preview) return std::nullopt;
    const std::filesystem::path preview = outputFolder / PreviewFileName(std::string(name));
    // Either file missing is no match: only an existing file can be the picture.
    std::error_code absent;
    // The overload with an error code returns false where the other would throw for a missing
    // file, so `absent` need not be read. It compares the files themselves, which finds a hard
    // link or another spelling of the path that comparing the names would miss.
    if (!std::filesystem::equivalent(image.path, preview, absent)) return std::nullopt;
    return Misfit("--preview would write " + OneLine(preview.string()) +
                  ", which is this FILE itself: choose another " +
                  (naming == PreviewNaming::Renamable ? "--name or --output-dir" : "--output-dir"));
}

std::vector<std::string> IdleOptions(const SourceImage& image, const ExportSettings& settings) {
    std::vector<std::string> idle;
    const QuantizeChoices& q = settings.color.quantize;
    // Each test stands alone and adds its own sentence, so one picture can collect several, and an
    // empty list means there is nothing to remark on.
    if (settings.trueColor && image.IsIndexed()) {
        idle.emplace_back(
            "--true-color does nothing for an indexed picture, whose tiles hold palette indices");
    }
    // Quantising is left out because it makes tiles even of a direct-colour picture, and then
    // --dedup has something to work on.
    if (settings.tiles.dedup != TileDedup::None && !image.IsIndexed() && !q.enabled) {
        idle.emplace_back("--dedup does nothing for a direct-colour picture, which has no tiles");
    }
    // Binary files have no C text to shape; assembly always takes the modern header.
    if (settings.output.cStyle == CStyle::Modern && settings.outputKind == OutputKind::Binary) {
        idle.emplace_back("--c-style does nothing for binary files, which hold no C text");
    }
    if (q.enabled && q.ditherStrength && q.dither == DitherMethod::None) {
        idle.emplace_back("--dither-strength does nothing without --dither diffusion or ordered");
    }
    // Quantised, any picture is made of tiles, and a sprite's transparent
    // pixels take index 0 as an indexed one's do.
    const bool tiled = image.IsIndexed() || q.enabled;
    // Two cases pass without a remark, because the option does work there: a tiled sprite, and an
    // untiled picture in bgr555a.
    if (!image.transparent.IsNone()) {
        if (tiled && settings.imageKind == ImageKind::Background) {
            idle.emplace_back(
                "--transparent does nothing for a background: only a sprite gives its "
                "transparent colour index 0");
        } else if (!tiled && settings.color.format != ColorFormat::Bgr555a) {
            idle.emplace_back(
                "--transparent does nothing for a direct-colour picture without --color "
                "bgr555a, which alone leaves pixels undrawn");
        }
    }
    return idle;
}

}  // namespace kestrin
