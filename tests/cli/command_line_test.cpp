// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/plan/validate.h"

namespace kestrin::cli {
namespace {

// Checks the command-line parser from outside: argument lists go into ParseCommandLine, and the
// action, problem text and conversion it returns are compared with expected values. A table of
// refused command lines drives one parameterized test, and plain tests cover accepted lines,
// repeated options and short forms. The OptionTable tests work from Options() instead, so a new
// option is tried in its spellings and looked for in the usage text, the manual and the README
// without being listed here, though SampleFor may need a value for it. The tests share no state,
// but the manual and README must be readable under KESTRIN_SOURCE_DIR at run time.
struct RefusedCase {
    // Only PrintTo reads this, to label the row in test output; no check depends on it.
    const char* reason;
    // The views point at the table's string literals, which live as long as the program; a row
    // built from a temporary std::string would dangle. The program's own name is not part of the
    // list.
    std::vector<std::string_view> arguments;
    // The complete message, compared for equality and not as a substring, so rewording a message
    // in the parser means changing its rows here.
    const char* problem;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase. Without it a parameter would be printed as raw bytes.
void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.reason;
}

class RefusedCommandLineTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLineTest, NamesTheProblem) {
    const CommandLine parsed = ParseCommandLine(GetParam().arguments);
    EXPECT_EQ(parsed.action, CommandAction::BadUsage);
    EXPECT_EQ(parsed.problem, GetParam().problem);
}

// With no name generator given, GoogleTest names the rows by their position, so a row inserted in
// the middle renumbers those after it. Control characters in an argument are expected back as
// escapes: the newline in the "sprite" row becomes the four characters \x0A, which keeps the
// problem on one line.
INSTANTIATE_TEST_SUITE_P(
    BadUsage, RefusedCommandLineTest,
    ::testing::Values(
        RefusedCase{"nothing to convert", {}, "no FILE given"},
        RefusedCase{"options but no file", {"--format", "bin"}, "no FILE given"},
        RefusedCase{"unknown format",
                    {"--format", "png", "a.bmp"},
                    "--format must be c, bin or asm, not 'png'"},
        RefusedCase{"format names are exact",
                    {"--format=C", "a.bmp"},
                    "--format must be c, bin or asm, not 'C'"},
        RefusedCase{"the packed output of the dialog is not offered",
                    {"--format", "packed", "a.bmp"},
                    "--format must be c, bin or asm, not 'packed'"},
        RefusedCase{"unknown kind",
                    {"--kind", "tile", "a.bmp"},
                    "--kind must be sprite or background, not 'tile'"},
        RefusedCase{"colour too short",
                    {"--transparent", "FF00F", "a.bmp"},
                    "--transparent must be six hexadecimal digits RRGGBB, not 'FF00F'"},
        RefusedCase{"colour with a hash",
                    {"--transparent", "#FF00FF", "a.bmp"},
                    "--transparent must be six hexadecimal digits RRGGBB, not '#FF00FF'"},
        RefusedCase{"colour with a non-hex digit",
                    {"--transparent=FF00FG", "a.bmp"},
                    "--transparent must be six hexadecimal digits RRGGBB, not 'FF00FG'"},
        RefusedCase{
            "name with two files", {"--name", "x", "a.bmp", "b.bmp"}, "--name takes only one FILE"},
        RefusedCase{"empty output folder",
                    {"--output-dir", "", "a.bmp"},
                    "--output-dir must name a folder, not ''"},
        RefusedCase{
            "empty output folder, short", {"-o", "", "a.bmp"}, "-o must name a folder, not ''"},
        RefusedCase{"short value missing at the end", {"a.bmp", "-o"}, "-o needs a value"},
        RefusedCase{"value missing at the end", {"a.bmp", "--kind"}, "--kind needs a value"},
        RefusedCase{
            "flag with a value", {"--true-color=yes", "a.bmp"}, "--true-color takes no value"},
        RefusedCase{"unknown long option", {"--output", "x", "a.bmp"}, "unknown option --output"},
        RefusedCase{"an unknown short option", {"-x", "a.bmp"}, "unknown option -x"},
        RefusedCase{"a problem stays one line",
                    {"--kind", "sprite\nbackground", "a.bmp"},
                    "--kind must be sprite or background, not 'sprite\\x0Abackground'"},
        RefusedCase{"an unknown option too", {"--x\ty", "a.bmp"}, "unknown option --x\\x09y"},
        RefusedCase{"short flags take no value", {"-hV"}, "unknown option -hV"},
        RefusedCase{"a long option's short form is not a prefix",
                    {"--o", "x", "a.bmp"},
                    "unknown option --o"},
        RefusedCase{"two files of one name would overwrite each other",
                    {"a/hero.bmp", "b/hero.bmp"},
                    "two FILEs would both write the files of 'hero'"},
        RefusedCase{"unknown C style",
                    {"--c-style", "c89", "a.bmp"},
                    "--c-style must be classic or modern, not 'c89'"},
        RefusedCase{"unknown colour format",
                    {"--color=rgb555", "a.bmp"},
                    "--color must be rgb565, bgr555 or bgr555a, not 'rgb555'"},
        RefusedCase{"tile depths are 4 or 8",
                    {"--tile-bits", "2", "a.bmp"},
                    "--tile-bits must be 8 or 4, not '2'"},
        RefusedCase{"unknown de-duplication",
                    {"--dedup", "mirror", "a.bmp"},
                    "--dedup must be none, exact or flips, not 'mirror'"},
        RefusedCase{"--quiet is a flag", {"--quiet=yes", "a.bmp"}, "--quiet takes no value"},
        RefusedCase{"--quantize too", {"--quantize=4", "a.bmp"}, "--quantize takes no value"},
        RefusedCase{"a count is a whole number",
                    {"--palettes", "4.0", "a.bmp"},
                    "--palettes must be a whole number, not '4.0'"},
        RefusedCase{"without a sign",
                    {"--colors=-3", "a.bmp"},
                    "--colors must be a whole number, not '-3'"},
        RefusedCase{"of at most nine digits",
                    {"--max-tiles", "1234567890", "a.bmp"},
                    "--max-tiles must be a whole number, not '1234567890'"},
        RefusedCase{"nor empty",
                    {"--dither-strength=", "a.bmp"},
                    "--dither-strength must be a whole number, not ''"},
        RefusedCase{"unknown dither",
                    {"--dither", "floyd", "a.bmp"},
                    "--dither must be none, diffusion or ordered, not 'floyd'"},
        RefusedCase{"a backdrop is a colour",
                    {"--backdrop", "blue", "a.bmp"},
                    "--backdrop must be six hexadecimal digits RRGGBB, or auto, not 'blue'"},
        RefusedCase{"a palette file is named",
                    {"--palette-from=", "a.bmp"},
                    "--palette-from must name a file, not ''"},
        RefusedCase{"--preview is a flag", {"--preview=png", "a.bmp"}, "--preview takes no value"},
        RefusedCase{"a bad option is refused even beside --help",
                    {"--help", "--format", "x"},
                    "--format must be c, bin or asm, not 'x'"},
        RefusedCase{"assets count from 1",
                    {"--manifest=m.toml", "--asset=0"},
                    "--asset must be an asset's number, counted from 1, not '0'"},
        RefusedCase{"an asset number is a number",
                    {"--manifest=m.toml", "--asset=2x"},
                    "--asset must be an asset's number, counted from 1, not '2x'"},
        RefusedCase{
            "an empty manifest name", {"--manifest="}, "--manifest must name a file, not ''"},
        RefusedCase{
            "an empty depfile name", {"--depfile=", "a.png"}, "--depfile must name a file, not ''"},
        RefusedCase{"print-outputs takes no value",
                    {"--print-outputs=yes", "a.png"},
                    "--print-outputs takes no value"}));

TEST(CommandLineTest, DefaultsAreTheDialogsStartChoices) {
    const CommandLine parsed = ParseCommandLine({"hero.bmp"});
    ASSERT_EQ(parsed.action, CommandAction::Convert);
    // Compared with a default-constructed ExportSettings and not with literals, so a changed
    // default there is followed without an edit here. The checks below pin the defaults that lie
    // outside the settings.
    EXPECT_EQ(parsed.conversion.settings, ExportSettings{});
    // KindSource tells whether --kind was given, while settings.imageKind holds the kind itself;
    // that is why tests passing --kind check both.
    EXPECT_EQ(parsed.conversion.kind, KindSource::Guessed);
    EXPECT_TRUE(parsed.conversion.transparent.IsNone());
    EXPECT_FALSE(parsed.conversion.name.has_value());
    EXPECT_EQ(parsed.conversion.outputDirectory, ".");
    EXPECT_FALSE(parsed.conversion.quiet);
    EXPECT_EQ(parsed.conversion.files, std::vector<std::string>{"hero.bmp"});
}

TEST(CommandLineTest, TakesEveryOptionInBothSpellings) {
    const CommandLine parsed =
        ParseCommandLine({"--format", "bin", "--kind=sprite", "--true-color", "--transparent",
                          "fF8001", "--name=ball", "--output-dir", "out", "--", "--odd.bmp"});
    ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
    EXPECT_EQ(parsed.conversion.settings.outputKind, OutputKind::Binary);
    EXPECT_EQ(parsed.conversion.kind, KindSource::Given);
    EXPECT_EQ(parsed.conversion.settings.imageKind, ImageKind::Sprite);
    EXPECT_TRUE(parsed.conversion.settings.trueColor);
    // The digits are accepted in either case, and fF8001 splits into FF, 80 and 01. Three
    // different bytes make a swapped channel show up.
    EXPECT_EQ(parsed.conversion.transparent, (TransparentColor{0xFF, 0x80, 0x01}));
    EXPECT_EQ(parsed.conversion.name, "ball");
    EXPECT_EQ(parsed.conversion.outputDirectory, "out");
    // Everything after a bare "--" is a FILE, so this name is kept although it begins like an
    // option.
    EXPECT_EQ(parsed.conversion.files, std::vector<std::string>{"--odd.bmp"});

    // A second line samples further options, again with the spellings mixed. Going through each
    // option in each spelling is left to EveryOptionTakesItsValueInEverySpelling.
    const CommandLine console =
        ParseCommandLine({"--c-style=modern", "--color", "bgr555a", "--tile-bits=4", "--dedup",
                          "flips", "--quiet", "--kind", "background", "--preview", "a.png"});
    ASSERT_EQ(console.action, CommandAction::Convert) << console.problem;
    EXPECT_EQ(console.conversion.settings.output.cStyle, CStyle::Modern);
    EXPECT_EQ(console.conversion.settings.color.format, ColorFormat::Bgr555a);
    EXPECT_EQ(console.conversion.settings.tiles.depth, TileDepth::Bits4);
    EXPECT_EQ(console.conversion.settings.tiles.dedup, TileDedup::Flips);
    EXPECT_TRUE(console.conversion.quiet);
    EXPECT_TRUE(console.conversion.settings.output.preview);
}

TEST(CommandLineTest, TakesTheQuantizeOptions) {
    const CommandLine parsed =
        ParseCommandLine({"--quantize", "--palettes", "12", "--colors=9", "--backdrop", "10a0Ff",
                          "--dither", "ordered", "--dither-strength=040", "--max-tiles", "300",
                          "--palette-from", "p.pal", "a.bmp"});
    ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
    // Starts from the defaults and sets only what the command line names, so comparing the whole
    // struct also catches an option that changes a field it should leave alone.
    QuantizeChoices expected;
    expected.enabled = true;
    expected.palettes = 12;
    expected.colors = 9;
    expected.backdrop = Backdrop{RgbColor{0x10, 0xA0, 0xFF}};
    expected.dither = DitherMethod::Ordered;
    // "040" is read as decimal 40; a leading zero does not make it octal, which would give 32.
    expected.ditherStrength = 40;
    expected.maxTiles = 300;
    // The file is read by the program, not the parser.
    EXPECT_EQ(parsed.conversion.settings.color.quantize, expected);
    EXPECT_EQ(parsed.conversion.paletteFrom, "p.pal");
    // The word auto has to give the same value as a default-constructed Backdrop, in contrast to
    // the explicit colour above.
    EXPECT_EQ(ParseCommandLine({"--quantize", "--backdrop=auto", "a.bmp"})
                  .conversion.settings.color.quantize.backdrop,
              Backdrop{});
    EXPECT_EQ(ParseCommandLine({"--dither=diffusion", "--dither", "none", "a.bmp"})
                  .conversion.settings.color.quantize.dither,
              DitherMethod::None);
}

TEST(CommandLineTest, FilesAndOptionsMayMix) {
    const CommandLine parsed =
        ParseCommandLine({"a.bmp", "--kind", "background", "pics/b.bmp", "-", "--format=c"});
    ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
    EXPECT_EQ(parsed.conversion.settings.imageKind, ImageKind::Background);
    EXPECT_EQ(parsed.conversion.kind, KindSource::Given);
    // The files keep their command-line order, a lone "-" counts as a FILE and not as an option,
    // and "background" is missing from the list because --kind consumed it as its value.
    EXPECT_EQ(parsed.conversion.files, (std::vector<std::string>{"a.bmp", "pics/b.bmp", "-"}));
}

TEST(CommandLineTest, HelpAndVersionNeedNoFile) {
    EXPECT_EQ(ParseCommandLine({"--help"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(ParseCommandLine({"--version"}).action, CommandAction::ShowVersion);
    // Help wins over version although it comes second, and in the next check it wins over a FILE
    // to convert. A bad option still beats it, as the --help row of the refused table shows.
    EXPECT_EQ(ParseCommandLine({"--version", "--help"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(ParseCommandLine({"a.bmp", "--help"}).action, CommandAction::ShowHelp);
}

TEST(CommandLineTest, ShortForms) {
    EXPECT_EQ(ParseCommandLine({"-h"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(ParseCommandLine({"-V"}).action, CommandAction::ShowVersion);
    EXPECT_EQ(ParseCommandLine({"-V", "-h"}).action, CommandAction::ShowHelp);
    // The short option takes its value as the next argument or attached to it, before or after the
    // FILE. The first list spells out its type because the loop deduces the element type from it;
    // the second list alone would not be enough.
    for (const std::vector<std::string_view>& arguments :
         {std::vector<std::string_view>{"-o", "out", "a.bmp"}, {"a.bmp", "-oout"}}) {
        const CommandLine parsed = ParseCommandLine(arguments);
        ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
        EXPECT_EQ(parsed.conversion.outputDirectory, "out");
        EXPECT_EQ(parsed.conversion.files, std::vector<std::string>{"a.bmp"});
    }
}

// So that a Makefile's own options can override the defaults it passes first.
TEST(CommandLineTest, ARepeatedOptionTakesItsLastValue) {
    struct Case {
        const char* reason;
        std::vector<std::string_view> arguments;
        // A plain function pointer, which lambdas convert to only when they capture nothing, so a
        // row's check can use no more than the conversion it is given.
        void (*check)(const Conversion&);
    };
    // In the rows for options with values, the last value differs from the earlier ones, so a
    // parser that kept the first would fail. Several rows must also undo a setting: after FF00FF,
    // the value 000000 has to bring back "no transparent colour".
    const Case cases[] = {
        {"kind",
         {"--kind", "sprite", "--kind=background"},
         [](const Conversion& c) { EXPECT_EQ(c.settings.imageKind, ImageKind::Background); }},
        {"format",
         {"--format=bin", "--format", "c"},
         [](const Conversion& c) { EXPECT_EQ(c.settings.outputKind, OutputKind::CSource); }},
        {"colour",
         {"--color", "bgr555", "--color=rgb565"},
         [](const Conversion& c) { EXPECT_EQ(c.settings.color.format, ColorFormat::Rgb565); }},
        {"tile depth",
         {"--tile-bits", "4", "--tile-bits", "8"},
         [](const Conversion& c) { EXPECT_EQ(c.settings.tiles.depth, TileDepth::Bits8); }},
        {"de-duplication, back to none",
         {"--dedup", "flips", "--dedup", "none"},
         [](const Conversion& c) { EXPECT_EQ(c.settings.tiles.dedup, TileDedup::None); }},
        {"C style",
         {"--c-style", "modern", "--c-style", "classic"},
         [](const Conversion& c) { EXPECT_EQ(c.settings.output.cStyle, CStyle::Classic); }},
        {"compression",
         {"--compress", "lz77", "--compress", "rle"},
         [](const Conversion& c) {
             EXPECT_EQ(c.settings.output.compression, CompressionMethod::Rle);
         }},
        {"transparent colour, back to none",
         {"--transparent", "FF00FF", "--transparent", "000000"},
         [](const Conversion& c) { EXPECT_TRUE(c.transparent.IsNone()); }},
        {"name", {"--name", "a", "--name=b"}, [](const Conversion& c) { EXPECT_EQ(c.name, "b"); }},
        {"output folder in both forms",
         {"-o", "x", "--output-dir", "y", "-oz"},
         [](const Conversion& c) { EXPECT_EQ(c.outputDirectory, "z"); }},
        {"flags",
         {"--quiet", "--true-color", "--quiet", "--true-color"},
         [](const Conversion& c) {
             // A repeated flag stays on. If each occurrence toggled it, two would cancel out and
             // this would be false.
             EXPECT_TRUE(c.quiet);
             EXPECT_TRUE(c.settings.trueColor);
         }},
    };
    for (const Case& c : cases) {
        // The checks run inside the row's lambda, where a failure would show only the lambda's
        // line; the trace adds which row it was.
        SCOPED_TRACE(c.reason);
        std::vector<std::string_view> arguments = c.arguments;
        // The rows hold options only, and without a FILE the parser would answer "no FILE given".
        // The row itself is const, hence the copy.
        arguments.push_back("a.bmp");
        const CommandLine parsed = ParseCommandLine(arguments);
        ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
        c.check(parsed.conversion);
    }
}

// Whether options fit each other is the validation's to say, not the parser's.
TEST(CommandLineTest, ContradictingOptionsParseAndTheValidationRefusesThem) {
    const CommandLine parsed = ParseCommandLine({"--true-color", "--color", "bgr555", "a.bmp"});
    ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
    const std::optional<Error> misfit =
        SettingsMisfit(parsed.conversion.settings, parsed.conversion.kind, parsed.conversion.name);
    // ASSERT and not EXPECT, because the next line dereferences the optional, which is undefined
    // when it is empty.
    ASSERT_TRUE(misfit.has_value());
    EXPECT_EQ(misfit->Kind(), ErrorKind::OptionMisfit);
}

// A value each option takes, by its placeholder; a new text option adds its own.
std::string_view SampleFor(const Option& option) {
    // The caller fails an option that leaves the parse at its defaults, so the last word must not
    // be the option's default unless giving the option changes another field too, as --kind does
    // with its KindSource.
    if (!option.words.empty()) return option.words.back();
    // A sample serves each option with that placeholder, so it has to be valid for all of them and
    // must differ from their defaults.
    const std::pair<std::string_view, std::string_view> samples[] = {
        {"RRGGBB", "a0B1c2"}, {"RRGGBB|auto", "auto"}, {"NAME", "ball"},
        {"DIR", "out"},       {"FILE", "m.toml"},      {"N", "2"},
        {"M", "7"},           {"WxH", "16x32"}};
    for (const auto& [placeholder, sample] : samples) {
        if (placeholder == option.placeholder) return sample;
    }
    // ADD_FAILURE records the problem and carries on; FAIL would not compile here, as it returns
    // from the function without a value.
    ADD_FAILURE() << option.name << " has no sample value for " << option.placeholder;
    return {};
}

TEST(OptionTable, EveryOptionTakesItsValueInEverySpelling) {
    for (const Option& option : Options()) {
        SCOPED_TRACE(option.name);
        std::vector<std::vector<std::string>> spellings;
        std::vector<std::string> forms{std::string(option.name)};
        // A shortName of 0 means there is none. The braces matter: they make a string of the two
        // characters, whereas parentheses would take '-' as a count and repeat the letter 45 times
        // in ASCII.
        if (option.shortName != 0) forms.push_back(std::string{'-', option.shortName});
        for (const std::string& form : forms) {
            if (option.IsFlag()) {
                spellings.push_back({form});
                continue;
            }
            const std::string value(SampleFor(option));
            spellings.push_back({form, value});
            // A form of two characters is the short one and takes its value attached, giving
            // "-oout"; a long one needs the equals sign, giving "--output-dir=out".
            spellings.push_back({form + (form.size() == 2 ? "" : "=") + value});
        }
        for (std::vector<std::string> spelling : spellings) {
            spelling.push_back("a.bmp");
            // These views point into this iteration's copy of the spelling, so the FILE has to be
            // appended before they are made.
            const std::vector<std::string_view> arguments(spelling.begin(), spelling.end());
            const CommandLine parsed = ParseCommandLine(arguments);
            // Not compared with Convert, because --help and --version give actions of their own.
            // The condition below names the conversion's fields one by one: an option stored in a
            // new field fails there until that field is added.
            EXPECT_NE(parsed.action, CommandAction::BadUsage) << spelling[0] << parsed.problem;
            // Each option changes what was parsed, or the row's take does nothing.
            EXPECT_FALSE(parsed.action == CommandAction::Convert &&
                         parsed.conversion.settings == ExportSettings{} &&
                         parsed.conversion.kind == KindSource::Guessed &&
                         parsed.conversion.transparent.IsNone() && !parsed.conversion.quiet &&
                         !parsed.conversion.name && !parsed.conversion.shared &&
                         parsed.conversion.outputDirectory == "." && !parsed.conversion.manifest &&
                         !parsed.conversion.asset && !parsed.conversion.depfile &&
                         !parsed.conversion.printOutputs && !parsed.conversion.paletteFrom)
                << spelling[0];
        }
    }
}

// Each option's synopsis starts a line, and its description starts at one
// column, on that line or the next, within a terminal's width.
TEST(OptionTable, TheUsageTextListsEveryOptionInColumns) {
    const std::string usage = UsageText();
    std::vector<std::string> lines;
    std::istringstream in(usage);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    for (const std::string& line : lines) {
        // Counted in characters: the box's caption is Korean.
        const auto characters = std::ranges::count_if(
            line, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        // A byte counts unless its top two bits are 10, which marks a UTF-8 continuation byte. A
        // Hangul syllable such as ED 95 9C therefore counts once, for its ED.
        EXPECT_LE(characters, 90) << line;
    }
    // A zero-based index: the description begins at a line's 28th character.
    constexpr std::size_t kColumn = 27;
    for (const Option& option : Options()) {
        SCOPED_TRACE(option.name);
        // For a help text without a newline, find gives npos and substr then takes the whole text.
        const std::string_view firstHelpLine = option.help.substr(0, option.help.find('\n'));
        // The name must begin at index 6 or earlier on a line that opens with "  -". That fits "
        // --name" at index 2 and "  -o, --name" at index 6, and leaves out mentions of the option
        // inside a description.
        const auto at = std::ranges::find_if(lines, [&](const std::string& line) {
            const std::size_t name = line.find(option.name);
            return name != std::string::npos && name <= 6 && line.starts_with("  -");
        });
        ASSERT_NE(at, lines.end()) << "not listed";
        // The size is tested first because compare throws when its start lies beyond the end of
        // the line.
        const bool sameLine =
            at->size() > kColumn && at->compare(kColumn, firstHelpLine.size(), firstHelpLine) == 0;
        // When the description is not on the synopsis line, the next line has to exist before it
        // is dereferenced below.
        ASSERT_TRUE(sameLine || std::next(at) != lines.end());
        const std::string& helpLine = sameLine ? *at : *std::next(at);
        EXPECT_TRUE(helpLine.substr(kColumn).starts_with(firstHelpLine)) << helpLine;
        // A space just before the column shows that a long synopsis does not run into its
        // description.
        EXPECT_EQ(helpLine[kColumn - 1], ' ') << helpLine;
        if (!sameLine) {
            EXPECT_EQ(helpLine.find_first_not_of(' '), kColumn) << helpLine;
        }
    }
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened is reported here without stopping, and the caller gets an empty
    // string.
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "--tile-bits" as troff writes it.
std::string Troff(std::string_view option) {
    std::string escaped;
    for (const char c : option) {
        // Thus "--tile-bits" becomes "\-\-tile\-bits"; in troff \- is a minus sign, while a bare -
        // may be set as a hyphen.
        if (c == '-') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The manual's OPTIONS section: each option's tag line follows a .TP line.
std::vector<std::string> ManualTags() {
    const std::string manual = ReadText(KESTRIN_SOURCE_DIR "/docs/kestrin-cli.1");
    const std::size_t start = manual.find("\n.SH OPTIONS\n");
    // The search starts one past the newline found above, or it would match the OPTIONS heading
    // itself. If no section follows, end is npos and the substr below runs to the end of the
    // manual.
    const std::size_t end = manual.find("\n.SH ", start + 1);
    EXPECT_NE(start, std::string::npos);
    std::istringstream section(manual.substr(start, end - start));
    std::vector<std::string> tags;
    bool tagNext = false;
    for (std::string line; std::getline(section, line);) {
        // The flag still describes the previous line here and is updated only afterwards, so the
        // line after .TP is collected and not the .TP itself. A .TP with an argument would not be
        // recognised.
        if (tagNext) tags.push_back(line);
        tagNext = line == ".TP";
    }
    return tags;
}

TEST(OptionTable, TheManualAndTheReadmeNameEveryOptionAndNoOther) {
    const std::vector<std::string> tags = ManualTags();
    const std::string readme = ReadText(KESTRIN_SOURCE_DIR "/README.md");
    for (const Option& option : Options()) {
        SCOPED_TRACE(option.name);
        const auto tagged = [&](const std::string& form) {
            return std::ranges::any_of(tags, [&](const std::string& tag) {
                // Troff's backslashes are doubled so that the regex takes them literally: "\-o"
                // becomes "\\-o". The characters allowed on either side keep "--color" from being
                // found inside "--colors".
                return std::regex_search(
                    tag, std::regex("(^|[ \"])" +
                                    std::regex_replace(Troff(form), std::regex(R"(\\)"), R"(\\)") +
                                    "($|[ \",])"));
            });
        };
        EXPECT_TRUE(tagged(std::string(option.name))) << "the manual has no entry for it";
        if (option.shortName != 0) {
            EXPECT_TRUE(tagged(std::string{'-', option.shortName})) << "nor for its short form";
        }
        // Appended rather than joined with +, which GCC 12 misreads as an overlapping copy.
        std::string quoted = "`";
        quoted += option.name;
        // Only the opening backtick is part of the search, so the README may go on with a value
        // inside the same code span.
        EXPECT_NE(readme.find(quoted), std::string::npos) << "the README does not name it";
    }
    // The other way round: an entry for an option the program does not take.
    const std::regex named(R"((^|[ "])\\-(\\-[a-z]+(\\-[a-z]+)*|[a-zA-Z])\b)");
    for (const std::string& tag : tags) {
        // One tag can name several forms, such as a short and a long one, so each match in it is
        // looked up.
        for (auto match = std::sregex_iterator(tag.begin(), tag.end(), named);
             match != std::sregex_iterator(); ++match) {
            std::string spelled = (*match)[0].str();
            // The match may include the space or quote before the option. Cutting up to the first
            // backslash and then dropping the backslashes turns " \-\-tile\-bits" into
            // "--tile-bits".
            spelled.erase(0, spelled.find('\\'));
            std::erase(spelled, '\\');
            EXPECT_TRUE(std::ranges::any_of(Options(),
                                            [&](const Option& option) {
                                                // A short form is compared by its letter, and the
                                                // size is tested first so that only two-character
                                                // spellings get that far.
                                                return option.name == spelled ||
                                                       (spelled.size() == 2 &&
                                                        spelled[1] == option.shortName);
                                            }))
                << "the manual describes " << spelled;
        }
    }
}

}  // namespace
}  // namespace kestrin::cli
