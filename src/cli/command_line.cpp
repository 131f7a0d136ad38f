// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <set>

#include "core/support/text_format.h"
#include "core/tiles/console_map.h"
#include "input/palette_file.h"
#include "input/picture_loader.h"

namespace kestrin::cli {

namespace {

// Turns the argument list into a CommandLine and writes the usage text, both driven by the one
// table kOptions. Parser walks the arguments from left to right, finds each option in the table,
// fetches its value and calls the entry's take function, which writes straight into the result.
// The first problem stops the walk and turns the outcome into BadUsage; the FILEs are checked
// together only after a walk that still means to convert. ReadFixedPalette is a separate step for
// after the parse, because it opens a file and needs the final colour format.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // No digit has this value, so ParseColor can tell a bad character from a real 0.
    return -1;
}

// Exactly six digits in either case, with no prefix: "FF8000" gives 255, 128, 0, while "#FF8000"
// is refused for its length. Serves both --transparent and --backdrop.
std::optional<TransparentColor> ParseColor(std::string_view text) {
    // Must come first: the loop reads characters 0 to 5 without further checks.
    if (text.size() != 6) return std::nullopt;
    std::uint8_t channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = HexDigitValue(text[2 * i]);
        const int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // Two hex digits reach at most 15 * 16 + 15 = 255, so the cast loses nothing. "80" gives 8
        // * 16 + 0 = 128.
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return TransparentColor{channels[0], channels[1], channels[2]};
}

// A whole number of at most nine digits, so that any fits an int; its range
// is the validation's to check.
std::optional<int> ParseNumber(std::string_view text) {
    // The largest text accepted, 999999999, is below the int limit of 2147483647; a tenth digit
    // could overflow the sum below. Leading zeros count towards the nine, and a sign is refused as
    // a non-digit.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Stores a whole number's value in `target`.
template <typename Number>
bool TakeNumber(std::string_view text, std::optional<Number>& target) {
    const std::optional<int> value = ParseNumber(text);
    // Bad text leaves the target as it was, and the returned false makes Parser::Take report the
    // option's requirement.
    if (value) target = static_cast<Number>(*value);
    return value.has_value();
}

// A word an option takes, and the value it stands for.
template <typename Value>
struct Word {
    // The tables below fill this from string literals, so the view stays valid for the whole run.
    std::string_view text;
    Value value;
};

// The words alone, in the same order, for the usage text and the problems.
template <const auto& kWords>
constexpr auto kTextsOf = [] {
    // Worked out at compile time, one array for each table. Because the texts are copied from the
    // table that Pick searches, a word added there shows up in the usage and in the problem text
    // by itself.
    std::array<std::string_view, std::size(kWords)> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = kWords[i].text;
    return texts;
}();

// Exact, case-sensitive match: "RGB565" does not find "rgb565". Without a match the target keeps
// its value and false comes back, so an option's function can return the result directly.
template <typename Value, std::size_t N>
bool Pick(const Word<Value> (&words)[N], std::string_view text, Value& target) {
    for (const Word<Value>& word : words) {
        if (word.text == text) {
            target = word.value;
            return true;
        }
    }
    return false;
}

// The default first in each list.
constexpr Word<OutputKind> kFormats[] = {
    {"c", OutputKind::CSource}, {"bin", OutputKind::Binary}, {"asm", OutputKind::Assembly}};
constexpr Word<ImageKind> kKinds[] = {{"sprite", ImageKind::Sprite},
                                      {"background", ImageKind::Background}};
constexpr Word<ColorFormat> kColorFormats[] = {{"rgb565", ColorFormat::Rgb565},
                                               {"bgr555", ColorFormat::Bgr555},
                                               {"bgr555a", ColorFormat::Bgr555a}};
// The digits are words here, not numbers: "08" matches neither entry and is refused.
constexpr Word<TileDepth> kTileDepths[] = {{"8", TileDepth::Bits8}, {"4", TileDepth::Bits4}};
constexpr Word<TileDedup> kDedups[] = {
    {"none", TileDedup::None}, {"exact", TileDedup::Exact}, {"flips", TileDedup::Flips}};
constexpr Word<DitherMethod> kDithers[] = {{"none", DitherMethod::None},
                                           {"diffusion", DitherMethod::Diffusion},
                                           {"ordered", DitherMethod::Ordered}};
constexpr Word<MapLayout> kMapLayouts[] = {{"rows", MapLayout::Rows},
                                           {"screenblocks", MapLayout::Screenblocks}};
constexpr Word<MapFormat> kMapFormats[] = {{"text", MapFormat::Text},
                                           {"affine", MapFormat::Affine}};
constexpr Word<CStyle> kCStyles[] = {{"classic", CStyle::Classic}, {"modern", CStyle::Modern}};
constexpr Word<CompressionMethod> kCompressions[] = {{"none", CompressionMethod::None},
                                                     {"lz77", CompressionMethod::Lz77},
                                                     {"rle", CompressionMethod::Rle},
                                                     {"huffman8", CompressionMethod::Huffman8},
                                                     {"huffman4", CompressionMethod::Huffman4}};

// A decimal number from 0 to `most`, in digits only.
std::optional<int> ParseNumber(std::string_view text, int most) {
    // Unlike the one-argument overload, which leaves the range to the validation, this one checks
    // it itself. Four digits are enough for the largest limit passed here, 1023; "0015" still
    // reads as 15, but "00015" is refused.
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Tested once after the loop, which is enough: four digits reach at most 9999, so the sum
    // cannot overflow on the way.
    if (value > most) return std::nullopt;
    return value;
}

// "WxH" of one of the console's sprite shapes.
std::optional<FrameSize> ParseFrame(std::string_view text) {
    // Splits at the first lower-case x: "16x8" gives "16" and "8". In "16x8x8" the second part is
    // "8x8", which ParseNumber refuses for its letter.
    const std::size_t by = text.find('x');
    if (by == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = ParseNumber(text.substr(0, by), 64);
    const std::optional<int> height = ParseNumber(text.substr(by + 1), 64);
    // Two numbers in range are not enough: 24x24 parses but is not among the shapes that --frame
    // lists. The parse results must be tested before they are dereferenced for the shape check.
    if (!width || !height || !IsSpriteShape({*width, *height})) return std::nullopt;
    return FrameSize{*width, *height};
}

using enum OptionGroup;

// Order matters only for the usage text, which lists each group's options as they stand here. A
// take function returns whether it accepted the value; a flag's returns its own assignment, which
// is true. An option that can refuse needs words or a requirement, since Parser::Take builds the
// problem text from one of them.
const Option kOptions[] = {
    {.name = "--true-color",
     .group = Colour,
     .help = "24-bit values instead of RGB565 (the \"16bit 출력?!\" box)",
     .take = [](CommandLine& c,
                std::string_view) { return c.conversion.settings.trueColor = true; }},
    {.name = "--transparent",
     .group = Colour,
     .placeholder = "RRGGBB",
     .requirement = "must be six hexadecimal digits RRGGBB",
     .help = "a sprite's transparent colour in hex (000000, the default, is\n"
             "none); with --color bgr555a, the direct-colour pixels left\n"
             "undrawn",
     .take =
         [](CommandLine& c, std::string_view value) {
             const std::optional<TransparentColor> color = ParseColor(value);
             // Written only after a full parse, so a half-read colour never reaches the settings.
             if (color) c.conversion.transparent = *color;
             return color.has_value();
         }},
    {.name = "--color",
     .group = Colour,
     .words = kTextsOf<kColorFormats>,
     .help = "colour words: RGB565 (default), the handheld's BGR555, or\n"
             "BGR555 with bit 15 set on every direct-colour pixel",
     .take =
         [](CommandLine& c, std::string_view value) {
             return Pick(kColorFormats, value, c.conversion.settings.color.format);
         }},
    {.name = "--quantize",
     .group = Colour,
     .help = "any picture, true colour included, into tiles over palettes\n"
             "chosen for it; at 4 bits each tile takes one of up to 16\n"
             "sub-palettes, its bank in bits 12-15 of its map entry",
     .take = [](CommandLine& c,
                std::string_view) { return c.conversion.settings.color.quantize.enabled = true; }},
    {.name = "--palettes",
     .group = Colour,
     .placeholder = "N",
     .requirement = "must be a whole number",
     .help = "with --quantize --tile-bits 4: N sub-palettes, 1 to 16\n"
             "(default 16, for a sprite 1)",
     .take =
         [](CommandLine& c, std::string_view value) {
             return TakeNumber(value, c.conversion.settings.color.quantize.palettes);
         }},
    {.name = "--colors",
     .group = Colour,
     .placeholder = "M",
     .requirement = "must be a whole number",
     .help = "with --quantize: at most M colours a (sub-)palette, index 0\n"
             "included (default 16 at 4 bits, 256 at 8)",
     .take =
         [](CommandLine& c, std::string_view value) {
             return TakeNumber(value, c.conversion.settings.color.quantize.colors);
         }},
    {.name = "--backdrop",
     .group = Colour,
     .placeholder = "RRGGBB|auto",
     .requirement = "must be six hexadecimal digits RRGGBB, or auto",
     .help = "with --quantize, a background's backdrop colour in hex: word 0\n"
             "of bank 0, shown by index 0 of every tile; auto: the colour\n"
             "that the most tiles hold",
     .take =
         [](CommandLine& c, std::string_view value) {
             // No colour can be mistaken for this word, as ParseColor takes only six characters.
             // It stores a Backdrop made without a colour, where a hex value stores one holding
             // that colour.
             if (value == "auto") {
                 c.conversion.settings.color.quantize.backdrop = Backdrop{};
                 return true;
             }
             const std::optional<TransparentColor> color = ParseColor(value);
             if (color) {
                 c.conversion.settings.color.quantize.backdrop =
                     Backdrop{RgbColor{color->red, color->green, color->blue}};
             }
             return color.has_value();
         }},
    {.name = "--dither",
     .group = Colour,
     .words = kTextsOf<kDithers>,
     .help = "with --quantize: no dither (default), error diffusion, or an\n"
             "ordered threshold pattern",
     .take =
         [](CommandLine& c, std::string_view value) {
             return Pick(kDithers, value, c.conversion.settings.color.quantize.dither);
         }},
    {.name = "--dither-strength",
     .group = Colour,
     .placeholder = "N",
     .requirement = "must be a whole number",
     .help = "0 to 100 (default): how much of each error diffusion passes\n"
             "on, or how wide the ordered pattern is",
     .take =
         [](CommandLine& c, std::string_view value) {
             return TakeNumber(value, c.conversion.settings.color.quantize.ditherStrength);
         }},
    {.name = "--palette-from",
     .group = Colour,
     .placeholder = "FILE",
     .requirement = "must name a file",
     .help = "with --quantize: map onto the palette of FILE, a .pal file of\n"
             "the colour words or an indexed picture, instead of choosing one",
     .take =
         [](CommandLine& c, std::string_view value) {
             // An empty value can arrive as "--palette-from=" or as an empty argument. Only the
             // name is kept here; reading waits for ReadFixedPalette, because a --color further
             // along the line may still change the format of the words.
             if (value.empty()) return false;
             c.conversion.paletteFrom = std::string(value);
             return true;
         }},
    {.name = "--kind",
     .group = Tiles,
     .words = kTextsOf<kKinds>,
     .help = "default: sprite for widths 8, 16, 32 and 64, else background",
     .take =
         [](CommandLine& c, std::string_view value) {
             // Records that the kind was asked for, so that it counts as given rather than guessed
             // from the width. It is set even before a bad word is found, but such a parse ends as
             // BadUsage anyway.
             c.conversion.kind = KindSource::Given;
             return Pick(kKinds, value, c.conversion.settings.imageKind);
         }},
    {.name = "--tile-bits",
     .group = Tiles,
     .words = kTextsOf<kTileDepths>,
     .help = "tile pixels of one byte (default) or packed two a byte, the\n"
             "left one in the low nibble, with a 16-word palette",
     .take =
         [](CommandLine& c, std::string_view value) {
             return Pick(kTileDepths, value, c.conversion.settings.tiles.depth);
         }},
    {.name = "--dedup",
     .group = Tiles,
     .words = kTextsOf<kDedups>,
     .help = "a background's repeated tiles stored once; with flips also\n"
             "mirrored ones, flagged 0x400 and 0x800 in the map",
     .take =
         [](CommandLine& c, std::string_view value) {
             return Pick(kDedups, value, c.conversion.settings.tiles.dedup);
         }},
    {.name = "--max-tiles",
     .group = Tiles,
     .placeholder = "N",
     .requirement = "must be a whole number",
     .help = "with --quantize: at most N stored tiles (1 to 1024), like\n"
             "and mirrored tiles shared, colours chosen for the merged ones",
     .take =
         [](CommandLine& c, std::string_view value) {
             return TakeNumber(value, c.conversion.settings.color.quantize.maxTiles);
         }},
    {.name = "--blank-tile",
     .group = Tiles,
     .help = "with --dedup: tile 0 is all zeros, used by every blank tile",
     .take = [](CommandLine& c,
                std::string_view) { return c.conversion.settings.tiles.blankTile = true; }},
    {.name = "--frame",
     .group = Tiles,
     .placeholder = "WxH",
     .requirement = "must be one of the sprite shapes 8x8, 16x16, 32x32, 64x64, 16x8, 32x8, "
                    "32x16, 64x32, 8x16, 8x32, 16x32 and 32x64",
     .help = "a sprite sheet of WxH frames, a sprite shape (8x8 16x16 32x32\n"
             "64x64 16x8 32x8 32x16 64x32 8x16 8x32 16x32 32x64), each\n"
             "frame's tiles together",
     .take =
         [](CommandLine& c, std::string_view value) {
             // Stored without a test first, so a bad value also clears the frame of an earlier
             // --frame; the false returned then ends the parse.
             c.conversion.settings.tiles.frame = ParseFrame(value);
             return c.conversion.settings.tiles.frame.has_value();
         }},
    {.name = "--palette-bank",
     .group = Map,
     .placeholder = "N",
     .requirement = "must be a number from 0 to 15",
     .help = "palette bank 0-15 in bits 12-15 of every map entry (with\n"
             "--tile-bits 4)",
     .take =
         [](CommandLine& c, std::string_view value) {
             // The limit comes from the constant, while the requirement and help spell out 15:
             // change them together.
             c.conversion.settings.map.paletteBank = ParseNumber(value, kPaletteBanks - 1);
             return c.conversion.settings.map.paletteBank.has_value();
         }},
    {.name = "--tile-offset",
     .group = Map,
     .placeholder = "N",
     .requirement = "must be a number from 0 to 1023",
     .help = "N (0-1023) added to every tile number of the map, for tiles\n"
             "loaded after others",
     .take =
         [](CommandLine& c, std::string_view value) {
             // The highest tile number is one less than the count of tiles. The 1023 in the
             // requirement and help is written by hand and has to follow this constant.
             c.conversion.settings.map.tileOffset =
                 ParseNumber(value, static_cast<int>(kTextMapTiles) - 1);
             return c.conversion.settings.map.tileOffset.has_value();
         }},
    {.name = "--map-layout",
     .group = Map,
     .words = kTextsOf<kMapLayouts>,
     .help = "map entries row by row (default), or in 32x32-entry screen\n"
             "blocks for backgrounds of sides that are multiples of 256",
     .take =
         [](CommandLine& c, std::string_view value) {
             return Pick(kMapLayouts, value, c.conversion.settings.map.layout);
         }},
    {.name = "--map-format",
     .group = Map,
     .words = kTextsOf<kMapFormats>,
     .help = "16-bit entries (default), or one byte a tile for an affine\n"
             "background of 128, 256, 512 or 1024 pixels square",
     .take =
         [](CommandLine& c, std::string_view value) {
             return Pick(kMapFormats, value, c.conversion.settings.map.format);
         }},
    {.name = "--format",
     .group = Output,
     .words = kTextsOf<kFormats>,
     .help = "C source pair (default), binary files, or GNU assembler\n"
             "source with the modern pair's header",
     .take =
         [](CommandLine& c, std::string_view value) {
             return Pick(kFormats, value, c.conversion.settings.outputKind);
         }},
    {.name = "--c-style",
     .group = Output,
     .words = kTextsOf<kCStyles>,
     .help = "the dialog's C pair (default), or one with include guards,\n"
             "<stdint.h> types and aligned arrays that compiles cleanly",
     .take =
         [](CommandLine& c, std::string_view value) {
             return Pick(kCStyles, value, c.conversion.settings.output.cStyle);
         }},
    {.name = "--compress",
     .group = Output,
     .words = kTextsOf<kCompressions>,
     .help = "the data and the map as streams the handheld's BIOS unpacks\n"
             "(the palette stays raw); in C, arrays of u32 words",
     .take =
         [](CommandLine& c, std::string_view value) {
             return Pick(kCompressions, value, c.conversion.settings.output.compression);
         }},
    {.name = "--preview",
     .group = Output,
     .help = "also NAME.preview.png: the picture rebuilt from the files'\n"
             "data alone, as the console shows it (index 0 of a sprite\n"
             "and BGR555A pixels without bit 15 transparent); of a shared\n"
             "set, PICTURE.preview.png for each picture",
     .take = [](CommandLine& c,
                std::string_view) { return c.conversion.settings.output.preview = true; }},
    {.name = "--name",
     .group = Output,
     .placeholder = "NAME",
     .help = "output base name (only with one FILE; default: the FILE's name\n"
             "without folder and extension)",
     .take =
         [](CommandLine& c, std::string_view value) {
             // Copied into a string of its own, since the value is only a view into the caller's
             // arguments.
             c.conversion.name = std::string(value);
             return true;
         }},
    {.name = "--shared",
     .group = Output,
     .placeholder = "NAME",
     .help = "one tile set and palette for every FILE, in NAME's files, and\n"
             "a map for each background; with --quantize, the palettes are\n"
             "chosen for them all",
     .take =
         [](CommandLine& c, std::string_view value) {
             // Does not relax the rule on FILE names: CheckFiles looks at --manifest and --name
             // only, so two FILEs of the same base name are refused with --shared too.
             c.conversion.shared = std::string(value);
             return true;
         }},
    {.name = "--output-dir",
     .shortName = 'o',
     .group = Output,
     .placeholder = "DIR",
     .requirement = "must name a folder",
     .help = "where the files go, an existing folder (default: the current\n"
             "directory)",
     .take =
         [](CommandLine& c, std::string_view value) {
             if (value.empty()) return false;
             c.conversion.outputDirectory = std::string(value);
             return true;
         }},
    {.name = "--quiet",
     .help = "no report on success; warnings and errors still go to\n"
             "standard error",
     .take = [](CommandLine& c, std::string_view) { return c.conversion.quiet = true; }},
    {.name = "--manifest",
     .placeholder = "FILE",
     .requirement = "must name a file",
     .help = "convert every asset that the TOML file lists, each with its\n"
             "own options (the options given here come after them)",
     .take =
         [](CommandLine& c, std::string_view value) {
             // Once this is set, CheckFiles returns early, so a manifest run may come without any
             // FILE on the command line.
             if (value.empty()) return false;
             c.conversion.manifest = std::string(value);
             return true;
         }},
    {.name = "--asset",
     .placeholder = "N",
     .requirement = "must be an asset's number, counted from 1",
     .help = "with --manifest, only its Nth asset",
     .take =
         [](CommandLine& c, std::string_view value) {
             int number = 0;
             const auto [end, error] =
                 std::from_chars(value.data(), value.data() + value.size(), number);
             // All three tests are needed. The error catches empty, non-numeric and overflowing
             // text; the end pointer catches trailing characters, as in "3x", where reading stops
             // at the x; the last one catches 0 and negative numbers, since from_chars accepts a
             // minus sign.
             if (error != std::errc() || end != value.data() + value.size() || number < 1) {
                 return false;
             }
             c.conversion.asset = number;
             return true;
         }},
    {.name = "--depfile",
     .placeholder = "FILE",
     .requirement = "must name a file",
     .help = "after a successful run, a Make rule there: every file written\n"
             "against every file read",
     .take =
         [](CommandLine& c, std::string_view value) {
             if (value.empty()) return false;
             c.conversion.depfile = std::string(value);
             return true;
         }},
    {.name = "--print-outputs",
     .help = "print the paths of the files the run would write, one a\n"
             "line and an empty line after each FILE's, and write none",
     .take = [](CommandLine& c, std::string_view) { return c.conversion.printOutputs = true; }},
    {.name = "--help",
     .shortName = 'h',
     .help = "this text",
     .take =
         [](CommandLine& c, std::string_view) {
             // Does not stop the walk: an unknown option after --help still ends as BadUsage. It
             // does spare the FILE checks, so --help works alone.
             c.action = CommandAction::ShowHelp;
             return true;
         }},
    {.name = "--version",
     .shortName = 'V',
     .help = "the program's version",
     .take =
         [](CommandLine& c, std::string_view) {
             // --help wins, wherever it stands.
             if (c.action != CommandAction::ShowHelp) c.action = CommandAction::ShowVersion;
             return true;
         }},
};

// "a, b or c"
std::string Listed(std::span<const std::string_view> words) {
    std::string listed;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The separator goes in before each word but the first, and the last one gets " or ": c,
        // bin, asm become "c, bin or asm", and two words become "8 or 4".
        if (i > 0) listed += i + 1 == words.size() ? " or " : ", ";
        listed += words[i];
    }
    return listed;
}

// Whole names only, with no abbreviations; --color and --colors are different options, so a prefix
// would not settle which one is meant. The pointer leads into the static table and stays valid.
const Option* FindLong(std::string_view name) {
    const auto found = std::ranges::find(kOptions, name, &Option::name);
    return found == std::end(kOptions) ? nullptr : &*found;
}

// Case counts: V is the version, and v finds nothing.
const Option* FindShort(char letter) {
    const auto found = std::ranges::find(kOptions, letter, &Option::shortName);
    return found == std::end(kOptions) ? nullptr : &*found;
}

// Good for one parse, because result_ and problem_ gather state as the arguments go by. A problem_
// that is not empty is the signal to stop.
class Parser {
  public:
    CommandLine Parse(const std::vector<std::string_view>& arguments) {
        bool optionsEnded = false;
        // The index goes by reference into TakeLong and TakeShort, so that an option can consume
        // the argument after it. The loop ends at the first problem, and what follows is not
        // looked at.
        for (std::size_t i = 0; i < arguments.size() && problem_.empty(); ++i) {
            const std::string_view argument = arguments[i];
            // The order of these tests matters. After "--" even "--quiet" is a FILE, and a lone
            // "-" is one at any time, which also guarantees TakeShort at least one character after
            // the dash.
            if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
                result_.conversion.files.emplace_back(argument);
            } else if (argument == "--") {
                // Only the first "--" is swallowed; a second one is taken as a FILE.
                optionsEnded = true;
            } else if (argument.starts_with("--")) {
                TakeLong(argument, arguments, i);
            } else {
                TakeShort(argument, arguments, i);
            }
        }
        // Help and version need no FILE, so the checks apply to a conversion alone.
        if (problem_.empty() && result_.action == CommandAction::Convert) CheckFiles();
        // Tested again because CheckFiles may have refused as well. BadUsage replaces any action
        // set before, ShowHelp included.
        if (!problem_.empty()) {
            result_.action = CommandAction::BadUsage;
            result_.problem = problem_;
        }
        return result_;
    }

  private:
    void Refuse(std::string problem) {
        // The first problem wins, so a later call cannot hide the cause. Being void, Refuse can
        // stand in a return statement and leave its caller at once.
        if (problem_.empty()) problem_ = std::move(problem);
    }

    // --name VALUE or --name=VALUE.
    void TakeLong(std::string_view argument, const std::vector<std::string_view>& arguments,
                  std::size_t& i) {
        std::string_view name = argument;
        std::optional<std::string_view> value;
        // Only the first equals sign splits, so "--name=a=b" has the value "a=b". "--name=" yields
        // an empty value, not a missing one, and therefore does not reach for the next argument.
        if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const Option* option = FindLong(name);
        if (option == nullptr) return Refuse("unknown option " + OneLine(argument));
        // Refuses "--quiet=" too, since an empty value after the sign is still a value.
        if (option->IsFlag() && value) return Refuse(std::string(name) + " takes no value");
        Take(*option, name, value, arguments, i);
    }

    // -o DIR, -oDIR, -h.
    void TakeShort(std::string_view argument, const std::vector<std::string_view>& arguments,
                   std::size_t& i) {
        const Option* option = FindShort(argument[1]);
        // Short flags cannot be joined: "-hV" is an unknown option, not -h followed by -V. The
        // null test must stay first, as the rest dereferences the option.
        if (option == nullptr || (option->IsFlag() && argument.size() > 2)) {
            return Refuse("unknown option " + OneLine(argument));
        }
        std::optional<std::string_view> value;
        // Everything after the letter is the value, an equals sign included: "-oout" gives "out",
        // but "-o=out" gives "=out".
        if (argument.size() > 2) value = argument.substr(2);
        Take(*option, argument.substr(0, 2), value, arguments, i);
    }

    // The common end of both spellings. `spelled` is the option as the user typed it, "-o" or
    // "--output-dir", so that a problem names what stands on the command line.
    void Take(const Option& option, std::string_view spelled, std::optional<std::string_view> value,
              const std::vector<std::string_view>& arguments, std::size_t& i) {
        if (!option.IsFlag() && !value) {
            if (i + 1 == arguments.size()) return Refuse(std::string(spelled) + " needs a value");
            // The next argument is the value whatever it looks like: "--name --quiet" names the
            // output "--quiet". Advancing the caller's index keeps Parse from reading it a second
            // time.
            value = arguments[++i];
        }
        // A flag gets an empty text, which its function ignores. Accepted values are already in
        // result_ when this returns.
        if (option.take(result_, value.value_or(""))) return;
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
        // about operator+ on a one-character literal.
        std::string problem(spelled);
        problem.append(" ");
        if (option.words.empty()) {
            problem.append(option.requirement);
        } else {
            problem.append("must be ").append(Listed(option.words));
        }
        // Reads the value without a test, which holds because an option with a value has one by
        // now and the flags' functions all return true. A flag that could refuse would break this.
        // Example: "--tile-bits must be 8 or 4, not '2'".
        problem.append(", not '").append(OneLine(*value)).append("'");
        Refuse(std::move(problem));
    }

    // What the FILEs must be together: at least one, one only with --name,
    // and no two writing the same files.
    void CheckFiles() {
        const Conversion& conversion = result_.conversion;
        // Its FILEs are the manifest's: RunMisfit (manifest.h) checks the rest.
        if (conversion.manifest) return;
        // Comes after the manifest test, since a manifest brings its own FILEs.
        if (conversion.files.empty()) return Refuse("no FILE given");
        // With --name there is at most one FILE, so the search for clashing names below can be
        // left out.
        if (conversion.name) {
            if (conversion.files.size() > 1) Refuse("--name takes only one FILE");
            return;
        }
        // Two pictures of the same name would write the same files, the second
        // replacing the first without a word.
        std::set<std::string> names;
        for (const std::string& file : conversion.files) {
            // Compares the output names, not the paths: a/hero.bmp and b/hero.png would both write
            // hero's files and are refused.
            const std::string name = NameFromPath(file);
            if (!names.insert(name).second) {
                return Refuse("two FILEs would both write the files of '" + OneLine(name) + "'");
            }
        }
    }

    // Starts from CommandLine's own defaults, which stand for each option not given. No option
    // sets the action Convert, so it has to be the one a new CommandLine holds.
    CommandLine result_;
    std::string problem_;
};

// Width of the option column: help texts start after this many characters, on their first line and
// on each following one.
constexpr std::size_t kHelpColumn = 27;

// "  -o, --output-dir DIR"
std::string Synopsis(const Option& option) {
    std::string synopsis = "  ";
    if (option.shortName != 0) synopsis.append("-").append(1, option.shortName).append(", ");
    synopsis.append(option.name);
    // Words go before the placeholder, as in Parser::Take. An option with words shows them all,
    // "--format c|bin|asm"; a flag has neither and shows its name alone.
    if (!option.words.empty()) {
        synopsis.append(" ");
        for (std::size_t i = 0; i < option.words.size(); ++i) {
            synopsis.append(i == 0 ? "" : "|").append(option.words[i]);
        }
    } else if (!option.placeholder.empty()) {
        synopsis.append(" ").append(option.placeholder);
    }
    return synopsis;
}

// Gives the order of the groups in the usage text. An option whose group is missing here would
// still be parsed but not be listed.
constexpr std::pair<OptionGroup, std::string_view> kGroupHeadings[] = {
    {Colour, "Colour:"}, {Tiles, "Tiles:"}, {Map, "Map:"}, {Output, "Output:"}, {Run, "The run:"}};

}  // namespace

// A view of the static table itself, valid for the whole run, so that callers see the very options
// the parser takes.
std::span<const Option> Options() {
    return kOptions;
}

// Leave the program's own name out of the arguments: any text without a leading dash becomes a
// FILE. Problems come back inside the result, as BadUsage with its text.
CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
    return Parser().Parse(arguments);
}

// Call it after the whole command line is parsed, when the colour format is settled, and before
// the settings' fixed palette is used. No error means that the palette was read or that none was
// asked for.
std::optional<Error> ReadFixedPalette(Conversion& conversion) {
    if (!conversion.paletteFrom) return std::nullopt;
    try {
        conversion.settings.color.quantize.fixedPalette =
            ReadPaletteWords(*conversion.paletteFrom, conversion.settings.color.format);
    } catch (const Error& failure) {
        // Turns the reader's exception into a return value. The assignment above has not happened
        // then, so the fixed palette keeps what it held; exceptions of other types pass through.
        return failure;
    }
    return std::nullopt;
}

std::string UsageText() {
    std::string text =
        "Usage: kestrin-cli [options] FILE...\n"
        "       kestrin-cli [options] --manifest FILE [--asset N]\n"
        "Converts each BMP or PNG picture (told apart by its first bytes) into a C source pair\n"
        "or binary files, as the dialog does.\n";
    for (const auto& [group, heading] : kGroupHeadings) {
        // The heading waits for the group's first option, so a group without options prints
        // nothing.
        bool headed = false;
        for (const Option& option : kOptions) {
            if (option.group != group) continue;
            if (!headed) text.append("\n").append(heading).append("\n");
            headed = true;
            std::string line = Synopsis(option);
            // A synopsis that reaches the help column gets a line of its own, so at least one
            // space parts the two otherwise. "  --dedup none|exact|flips" is 26 characters and
            // just fits; the five words of --compress do not.
            if (line.size() >= kHelpColumn) line.append("\n").append(kHelpColumn, ' ');
            // Pads a short synopsis to the column. The maximum keeps resize from cutting a line
            // that was wrapped above and is already longer.
            line.resize(std::max(line.size(), kHelpColumn), ' ');
            std::string_view help = option.help;
            // Copies the help line by line, indenting what follows each break. The last piece, or
            // all of a one-line help, has no break after it and is appended below the loop.
            for (std::size_t end; (end = help.find('\n')) != std::string_view::npos;
                 help.remove_prefix(end + 1)) {
                line.append(help.substr(0, end)).append("\n").append(kHelpColumn, ' ');
            }
            text.append(line).append(help).append("\n");
        }
    }
    // The promise about repeated options rests on Parse going left to right and on the take
    // functions storing over the earlier value; an option that collected its values would need
    // other words here.
    return text +
           "\n"
           "A repeated option takes its last value. Exit status: 0 when every FILE was converted,\n"
           "1 when any failed, 2 for bad usage (including an option that does not fit a FILE's\n"
           "picture or another option).\n";
}

}  // namespace kestrin::cli
