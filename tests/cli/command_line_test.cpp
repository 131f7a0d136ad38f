// SPDX-License-Identifier: MIT
#include "cli/command_line.h"

#include <gtest/gtest.h>

namespace kestrin::cli {
namespace {

struct RefusedCase {
    const char* reason;
    std::vector<std::string_view> arguments;
    const char* problem;
};

void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.reason;
}

class RefusedCommandLineTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLineTest, NamesTheProblem) {
    const CommandLine parsed = ParseCommandLine(GetParam().arguments);
    EXPECT_EQ(parsed.action, CommandAction::BadUsage);
    EXPECT_EQ(parsed.problem, GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    BadUsage, RefusedCommandLineTest,
    ::testing::Values(
        RefusedCase{"nothing to convert", {}, "no FILE given"},
        RefusedCase{"options but no file", {"--format", "bin"}, "no FILE given"},
        RefusedCase{
            "unknown format", {"--format", "png", "a.bmp"}, "--format must be c or bin, not 'png'"},
        RefusedCase{"format names are exact",
                    {"--format=C", "a.bmp"},
                    "--format must be c or bin, not 'C'"},
        RefusedCase{"the packed output of the dialog is not offered",
                    {"--format", "packed", "a.bmp"},
                    "--format must be c or bin, not 'packed'"},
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
        RefusedCase{"empty name",
                    {"--name=", "a.bmp"},
                    "--name must be a file name without a folder, not ''"},
        RefusedCase{"name with a folder",
                    {"--name", "out/x", "a.bmp"},
                    "--name must be a file name without a folder, not 'out/x'"},
        RefusedCase{"name with the temporaries' prefix",
                    {"--name", ".kestrin-4000000-logo", "a.bmp"},
                    "--name must not begin with .kestrin-, which marks temporary files, not "
                    "'.kestrin-4000000-logo'"},
        RefusedCase{"empty output folder",
                    {"--output-dir", "", "a.bmp"},
                    "--output-dir must name a folder"},
        RefusedCase{"value missing at the end", {"a.bmp", "--kind"}, "--kind needs a value"},
        RefusedCase{
            "flag with a value", {"--true-color=yes", "a.bmp"}, "--true-color takes no value"},
        RefusedCase{"option given twice",
                    {"--kind", "sprite", "--kind", "sprite", "a.bmp"},
                    "--kind given more than once"},
        RefusedCase{"unknown long option", {"--output", "x", "a.bmp"}, "unknown option --output"},
        RefusedCase{"short options are not offered", {"-h"}, "unknown option -h"},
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
                    "--tile-bits must be 4 or 8, not '2'"},
        RefusedCase{"unknown de-duplication",
                    {"--dedup", "mirror", "a.bmp"},
                    "--dedup must be exact or flips, not 'mirror'"},
        RefusedCase{"--quiet is a flag", {"--quiet=yes", "a.bmp"}, "--quiet takes no value"},
        RefusedCase{"a new option given twice",
                    {"--color", "bgr555", "--color=bgr555", "a.bmp"},
                    "--color given more than once"},
        RefusedCase{"24-bit values have no BGR555 form",
                    {"--true-color", "--color", "bgr555a", "a.bmp"},
                    "--true-color writes 24-bit values; it cannot go with --color bgr555 or "
                    "bgr555a"},
        RefusedCase{"a named sprite cannot be de-duplicated",
                    {"--kind", "sprite", "--dedup", "exact", "a.bmp"},
                    "--dedup is for backgrounds only, not with --kind sprite"},
        RefusedCase{"a bad option is refused even beside --help",
                    {"--help", "--format", "x"},
                    "--format must be c or bin, not 'x'"}));

TEST(CommandLineTest, DefaultsAreTheDialogsStartChoices) {
    const CommandLine parsed = ParseCommandLine({"hero.bmp"});
    ASSERT_EQ(parsed.action, CommandAction::Convert);
    EXPECT_EQ(parsed.conversion.settings, ExportSettings{});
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
    EXPECT_EQ(parsed.conversion.transparent, (TransparentColor{0xFF, 0x80, 0x01}));
    EXPECT_EQ(parsed.conversion.name, "ball");
    EXPECT_EQ(parsed.conversion.outputDirectory, "out");
    EXPECT_EQ(parsed.conversion.files, std::vector<std::string>{"--odd.bmp"});

    const CommandLine console =
        ParseCommandLine({"--c-style=modern", "--color", "bgr555a", "--tile-bits=4", "--dedup",
                          "flips", "--quiet", "--kind", "background", "a.png"});
    ASSERT_EQ(console.action, CommandAction::Convert) << console.problem;
    EXPECT_EQ(console.conversion.settings.output.cStyle, CStyle::Modern);
    EXPECT_EQ(console.conversion.settings.color.format, ColorFormat::Bgr555a);
    EXPECT_EQ(console.conversion.settings.tiles.depth, TileDepth::Bits4);
    EXPECT_EQ(console.conversion.settings.tiles.dedup, TileDedup::Flips);
    EXPECT_TRUE(console.conversion.quiet);
}

TEST(CommandLineTest, FilesAndOptionsMayMix) {
    const CommandLine parsed =
        ParseCommandLine({"a.bmp", "--kind", "background", "pics/b.bmp", "-", "--format=c"});
    ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
    EXPECT_EQ(parsed.conversion.settings.imageKind, ImageKind::Background);
    EXPECT_EQ(parsed.conversion.kind, KindSource::Given);
    EXPECT_EQ(parsed.conversion.files, (std::vector<std::string>{"a.bmp", "pics/b.bmp", "-"}));
}

TEST(CommandLineTest, HelpAndVersionNeedNoFile) {
    EXPECT_EQ(ParseCommandLine({"--help"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(ParseCommandLine({"--version"}).action, CommandAction::ShowVersion);
    EXPECT_EQ(ParseCommandLine({"--version", "--help"}).action, CommandAction::ShowHelp);
    EXPECT_EQ(ParseCommandLine({"a.bmp", "--help"}).action, CommandAction::ShowHelp);
}

}  // namespace
}  // namespace kestrin::cli
