// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <set>

#include "core/files/temporary_names.h"
#include "core/tiles/console_map.h"
#include "input/picture_loader.h"

namespace kestrin::cli {

const char* const kUsageText =
    "Usage: kestrin-cli [options] FILE...\n"
    "Converts each BMP or PNG picture (told apart by its first bytes) into a C source pair\n"
    "or binary files, as the dialog does.\n"
    "\n"
    "  --format c|bin           C source pair (default) or binary files\n"
    "  --kind sprite|background default: sprite for widths 8, 16, 32 and 64, else background\n"
    "  --true-color             24-bit values instead of RGB565 (the \"16bit 출력?!\" box)\n"
    "  --transparent RRGGBB     a sprite's transparent colour in hex (000000, the default, is\n"
    "                           none); with --color bgr555a, the direct-colour pixels left\n"
    "                           undrawn\n"
    "  --name NAME              output base name (only with one FILE; default: the FILE's name\n"
    "                           without folder and extension)\n"
    "  --output-dir DIR         where the files go, an existing folder (default: the current\n"
    "                           directory)\n"
    "  --c-style classic|modern the dialog's C pair (default), or one with include guards,\n"
    "                           <stdint.h> types and aligned arrays that compiles cleanly\n"
    "  --color rgb565|bgr555|bgr555a\n"
    "                           colour words: RGB565 (default), the handheld's BGR555, or\n"
    "                           BGR555 with bit 15 set on every direct-colour pixel\n"
    "  --tile-bits 8|4          tile pixels of one byte (default) or packed two a byte, the\n"
    "                           left one in the low nibble, with a 16-word palette\n"
    "  --dedup exact|flips      a background's repeated tiles stored once; with flips also\n"
    "                           mirrored ones, flagged 0x400 and 0x800 in the map\n"
    "  --compress none|lz77|rle|huffman8|huffman4\n"
    "                           the data and the map as streams the handheld's BIOS unpacks\n"
    "                           (the palette stays raw); in C, arrays of u32 words\n"
    "  --palette-bank N         palette bank 0-15 in bits 12-15 of every map entry (with\n"
    "                           --tile-bits 4)\n"
    "  --tile-offset N          N (0-1023) added to every tile number of the map, for tiles\n"
    "                           loaded after others\n"
    "  --blank-tile             with --dedup: tile 0 is all zeros, used by every blank tile\n"
    "  --map-layout rows|screenblocks\n"
    "                           map entries row by row (default), or in 32x32-entry screen\n"
    "                           blocks for backgrounds of sides that are multiples of 256\n"
    "  --map-format text|affine 16-bit entries (default), or one byte a tile for an affine\n"
    "                           background of 128, 256, 512 or 1024 pixels square\n"
    "  --frame WxH              a sprite sheet of WxH frames, a sprite shape (8x8 16x16 32x32\n"
    "                           64x64 16x8 32x8 32x16 64x32 8x16 8x32 16x32 32x64), each\n"
    "                           frame's tiles together\n"
    "  --shared NAME            one tile set and palette for every FILE, in NAME's files, and\n"
    "                           a map for each background\n"
    "  --quiet                  no report on success; warnings and errors still go to\n"
    "                           standard error\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 when every FILE was converted, 1 when any failed, 2 for bad usage\n"
    "(including an option that does not fit a FILE's picture).\n";

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<TransparentColor> ParseColor(std::string_view text) {
    if (text.size() != 6) return std::nullopt;
    std::uint8_t channels[3] = {};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = HexDigitValue(text[2 * i]);
        const int low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return TransparentColor{channels[0], channels[1], channels[2]};
}

bool TakesValue(std::string_view option) {
    return option == "--format" || option == "--kind" || option == "--transparent" ||
           option == "--name" || option == "--output-dir" || option == "--c-style" ||
           option == "--color" || option == "--tile-bits" || option == "--dedup" ||
           option == "--compress" || option == "--palette-bank" || option == "--tile-offset" ||
           option == "--map-layout" || option == "--map-format" || option == "--frame" ||
           option == "--shared";
}

bool IsFlag(std::string_view option) {
    return option == "--true-color" || option == "--help" || option == "--version" ||
           option == "--quiet" || option == "--blank-tile";
}

// An option whose value is one of a few words.
template <typename Value>
struct Choice {
    std::string_view word;
    Value value;
};

template <typename Value, std::size_t N>
std::optional<Value> Choose(const Choice<Value> (&choices)[N], std::string_view word) {
    for (const Choice<Value>& choice : choices) {
        if (choice.word == word) return choice.value;
    }
    return std::nullopt;
}

constexpr Choice<OutputKind> kFormats[] = {{"c", OutputKind::CSource}, {"bin", OutputKind::Binary}};
constexpr Choice<ImageKind> kKinds[] = {{"sprite", ImageKind::Sprite},
                                        {"background", ImageKind::Background}};
constexpr Choice<CStyle> kCStyles[] = {{"classic", CStyle::Classic}, {"modern", CStyle::Modern}};
constexpr Choice<ColorFormat> kColorFormats[] = {{"rgb565", ColorFormat::Rgb565},
                                                 {"bgr555", ColorFormat::Bgr555},
                                                 {"bgr555a", ColorFormat::Bgr555a}};
constexpr Choice<TileDepth> kTileDepths[] = {{"4", TileDepth::Bits4}, {"8", TileDepth::Bits8}};
constexpr Choice<CompressionMethod> kCompressions[] = {{"none", CompressionMethod::None},
                                                       {"lz77", CompressionMethod::Lz77},
                                                       {"rle", CompressionMethod::Rle},
                                                       {"huffman8", CompressionMethod::Huffman8},
                                                       {"huffman4", CompressionMethod::Huffman4}};
constexpr Choice<MapLayout> kMapLayouts[] = {{"rows", MapLayout::Rows},
                                             {"screenblocks", MapLayout::Screenblocks}};
constexpr Choice<MapFormat> kMapFormats[] = {{"text", MapFormat::Text},
                                             {"affine", MapFormat::Affine}};

// A decimal number from `least` to `most`, in digits only.
std::optional<int> ParseNumber(std::string_view text, int least, int most) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < least || value > most) return std::nullopt;
    return value;
}

// "WxH" of one of the console's sprite shapes.
std::optional<FrameSize> ParseFrame(std::string_view text) {
    const std::size_t by = text.find('x');
    if (by == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = ParseNumber(text.substr(0, by), 8, 64);
    const std::optional<int> height = ParseNumber(text.substr(by + 1), 8, 64);
    if (!width || !height || !IsSpriteShape({*width, *height})) return std::nullopt;
    return FrameSize{*width, *height};
}

constexpr Choice<TileDedup> kDedups[] = {{"exact", TileDedup::Exact}, {"flips", TileDedup::Flips}};

class Parser {
  public:
    CommandLine Parse(const std::vector<std::string_view>& arguments) {
        bool optionsEnded = false;
        for (std::size_t i = 0; i < arguments.size() && problem_.empty(); ++i) {
            const std::string_view argument = arguments[i];
            if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
                result_.conversion.files.emplace_back(argument);
                continue;
            }
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            std::string_view option = argument;
            std::optional<std::string_view> value;
            if (const std::size_t equals = argument.find('='); equals != std::string_view::npos) {
                option = argument.substr(0, equals);
                value = argument.substr(equals + 1);
            }
            if (IsFlag(option)) {
                if (value) {
                    Refuse(std::string(option) + " takes no value");
                    break;
                }
                TakeFlag(option);
            } else if (TakesValue(option)) {
                if (!value) {
                    if (i + 1 == arguments.size()) {
                        Refuse(std::string(option) + " needs a value");
                        break;
                    }
                    value = arguments[++i];
                }
                TakeValue(option, *value);
            } else {
                Refuse("unknown option " + std::string(argument));
            }
        }
        if (problem_.empty()) CheckTogether();
        if (!problem_.empty()) {
            result_.action = CommandAction::BadUsage;
            result_.problem = problem_;
        } else if (help_) {
            result_.action = CommandAction::ShowHelp;
        } else if (version_) {
            result_.action = CommandAction::ShowVersion;
        } else {
            result_.action = CommandAction::Convert;
        }
        return result_;
    }

  private:
    void Refuse(std::string problem) {
        if (problem_.empty()) problem_ = std::move(problem);
    }

    bool FirstTime(std::string_view option) {
        if (seen_.insert(std::string(option)).second) return true;
        Refuse(std::string(option) + " given more than once");
        return false;
    }

    void TakeFlag(std::string_view option) {
        if (!FirstTime(option)) return;
        if (option == "--true-color") {
            result_.conversion.settings.trueColor = true;
        } else if (option == "--quiet") {
            result_.conversion.quiet = true;
        } else if (option == "--blank-tile") {
            result_.conversion.settings.tiles.blankTile = true;
        } else if (option == "--help") {
            help_ = true;
        } else {
            version_ = true;
        }
    }

    void TakeValue(std::string_view option, std::string_view value) {
        if (!FirstTime(option)) return;
        Conversion& options = result_.conversion;
        ExportSettings& settings = options.settings;
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
        // about operator+ on a one-character literal.
        std::string quoted = "'";
        quoted.append(value).append("'");
        if (option == "--format") {
            Take(kFormats, value, settings.outputKind, "--format must be c or bin, not " + quoted);
        } else if (option == "--kind") {
            if (Take(kKinds, value, settings.imageKind,
                     "--kind must be sprite or background, not " + quoted)) {
                options.kind = KindSource::Given;
            }
        } else if (option == "--c-style") {
            Take(kCStyles, value, settings.output.cStyle,
                 "--c-style must be classic or modern, not " + quoted);
        } else if (option == "--color") {
            Take(kColorFormats, value, settings.color.format,
                 "--color must be rgb565, bgr555 or bgr555a, not " + quoted);
        } else if (option == "--tile-bits") {
            Take(kTileDepths, value, settings.tiles.depth,
                 "--tile-bits must be 4 or 8, not " + quoted);
        } else if (option == "--dedup") {
            Take(kDedups, value, settings.tiles.dedup,
                 "--dedup must be exact or flips, not " + quoted);
        } else if (option == "--compress") {
            Take(kCompressions, value, settings.output.compression,
                 "--compress must be none, lz77, rle, huffman8 or huffman4, not " + quoted);
        } else if (option == "--map-layout") {
            Take(kMapLayouts, value, settings.map.layout,
                 "--map-layout must be rows or screenblocks, not " + quoted);
        } else if (option == "--map-format") {
            Take(kMapFormats, value, settings.map.format,
                 "--map-format must be text or affine, not " + quoted);
        } else if (option == "--palette-bank") {
            settings.map.paletteBank = ParseNumber(value, 0, kPaletteBanks - 1);
            if (!settings.map.paletteBank) {
                Refuse("--palette-bank must be a number from 0 to 15, not " + quoted);
            }
        } else if (option == "--tile-offset") {
            settings.map.tileOffset = ParseNumber(value, 0, static_cast<int>(kTextMapTiles) - 1);
            if (!settings.map.tileOffset) {
                Refuse("--tile-offset must be a number from 0 to 1023, not " + quoted);
            }
        } else if (option == "--frame") {
            settings.tiles.frame = ParseFrame(value);
            if (!settings.tiles.frame) {
                Refuse(
                    "--frame must be one of the sprite shapes 8x8, 16x16, 32x32, 64x64, 16x8, "
                    "32x8, 32x16, 64x32, 8x16, 8x32, 16x32 and 32x64, not " +
                    quoted);
            }
        } else if (option == "--transparent") {
            const std::optional<TransparentColor> color = ParseColor(value);
            if (color) {
                options.transparent = *color;
            } else {
                Refuse("--transparent must be six hexadecimal digits RRGGBB, not " + quoted);
            }
        } else if (option == "--name" || option == "--shared") {
            // The name becomes file names in the output folder and C identifiers:
            // an empty one would make hidden files ".c" and ".h", a slash
            // would put them somewhere else, and the temporaries' prefix is
            // kept for them.
            const std::string what(option);
            if (value.empty() || value.find('/') != std::string_view::npos) {
                Refuse(what + " must be a file name without a folder, not " + quoted);
            } else if (value.starts_with(kTemporaryPrefix)) {
                Refuse(what + " must not begin with .kestrin-, which marks temporary files, not " +
                       quoted);
            } else {
                (option == "--name" ? options.name : options.shared) = std::string(value);
            }
        } else {
            if (value.empty()) {
                Refuse("--output-dir must name a folder");
            } else {
                options.outputDirectory = std::string(value);
            }
        }
    }

    template <typename Value, std::size_t N>
    bool Take(const Choice<Value> (&choices)[N], std::string_view word, Value& target,
              std::string problem) {
        const std::optional<Value> chosen = Choose(choices, word);
        if (!chosen) {
            Refuse(std::move(problem));
            return false;
        }
        target = *chosen;
        return true;
    }

    void CheckTogether() {
        const Conversion& options = result_.conversion;
        const ExportSettings& settings = options.settings;
        if (help_ || version_) return;
        if (settings.trueColor && settings.color.format != ColorFormat::Rgb565) {
            Refuse(
                "--true-color writes 24-bit values; it cannot go with --color bgr555 or bgr555a");
            return;
        }
        if (settings.tiles.dedup != TileDedup::None && options.kind == KindSource::Given &&
            settings.imageKind == ImageKind::Sprite) {
            Refuse("--dedup is for backgrounds only, not with --kind sprite");
            return;
        }
        if (options.files.empty()) {
            Refuse("no FILE given");
            return;
        }
        if (options.name && options.shared) {
            Refuse("--shared names the set's files; it cannot go with --name");
            return;
        }
        if (options.name) {
            if (options.files.size() > 1) Refuse("--name takes only one FILE");
            return;
        }
        // Two pictures of the same name would write the same files, the second
        // replacing the first without a word.
        std::set<std::string> names;
        for (const std::string& file : options.files) {
            const std::string name = NameFromPath(file);
            if (!names.insert(name).second) {
                Refuse("two FILEs would both write the files of '" + name + "'");
                return;
            }
        }
    }

    CommandLine result_;
    std::string problem_;
    std::set<std::string> seen_;
    bool help_ = false;
    bool version_ = false;
};

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
    return Parser().Parse(arguments);
}

}  // namespace kestrin::cli
