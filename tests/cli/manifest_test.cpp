// SPDX-License-Identifier: MIT
#include "cli/manifest.h"

#include <gtest/gtest.h>

#include "core/support/error.h"
#include "scratch_files.h"

namespace kestrin::cli {
namespace {

// One manifest and what it must turn into. The text is handed to ParseManifest directly; path
// supplies the name that begins each location and the folder that relative pictures are joined to.
struct ReadCase {
    const char* reason;
    const char* path;
    const char* text;
    // Each asset's location and command line.
    std::vector<std::pair<std::string, std::vector<std::string>>> assets;
};

void PrintTo(const ReadCase& row, std::ostream* out) {
    *out << row.reason;
}

class ManifestReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ManifestReadTest, GivesEachAssetItsCommandLine) {
    const ReadCase& row = GetParam();
    // The assets come back in the order of their [[asset]] tables, which the comparison below
    // relies on.
    const std::vector<ManifestAsset> assets = ParseManifest(row.text, row.path);
    // Flattens each asset into a pair of plain standard types, so that a single EXPECT_EQ compares
    // all locations and arguments and can print both sides when they differ.
    std::vector<std::pair<std::string, std::vector<std::string>>> read;
    for (const ManifestAsset& asset : assets) read.emplace_back(asset.location, asset.arguments);
    EXPECT_EQ(read, row.assets);
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestReadTest,
    ::testing::Values(
        ReadCase{"defaults go to every asset; a table's keys come in name order",
                 "assets.toml",
                 "[defaults]\n"
                 "color = \"bgr555\"\n"
                 "c-style = \"modern\"\n"
                 "\n"
                 "[[asset]]\n"
                 "file = \"art/ball.png\"\n"
                 "\n"
                 "[[asset]]\n"
                 "file = \"art/title.png\"\n"
                 "tile-bits = 4\n"
                 "dedup = \"flips\"\n",
                 {{"assets.toml:5", {"--c-style=modern", "--color=bgr555", "art/ball.png"}},
                  {"assets.toml:8",
                   {"--c-style=modern", "--color=bgr555", "--dedup=flips", "--tile-bits=4",
                    "art/title.png"}}}},
        ReadCase{"an asset's key replaces the default's, so that no option comes twice",
                 "assets.toml",
                 "[defaults]\nformat = \"bin\"\nkind = \"sprite\"\n"
                 "[[asset]]\nfile = \"a.png\"\nkind = \"background\"\n",
                 {{"assets.toml:4", {"--format=bin", "--kind=background", "a.png"}}}},
        ReadCase{"true gives the flag; false takes back a default's",
                 "assets.toml",
                 "[defaults]\ntrue-color = true\n"
                 "[[asset]]\nfile = \"a.bmp\"\n"
                 "[[asset]]\nfile = \"b.bmp\"\ntrue-color = false\n",
                 {{"assets.toml:3", {"--true-color", "a.bmp"}}, {"assets.toml:5", {"b.bmp"}}}},
        ReadCase{"pictures and the output folder are relative to the manifest's folder",
                 "games/pong/assets.toml",
                 "[defaults]\noutput-dir = \"../build/gfx\"\n"
                 "[[asset]]\nfile = \"art/ball.png\"\n"
                 "[[asset]]\nfile = \"/srv/art/net.png\"\noutput-dir = \"/tmp/gfx\"\n",
                 {{"games/pong/assets.toml:3",
                   {"--output-dir=games/pong/../build/gfx", "games/pong/art/ball.png"}},
                  {"games/pong/assets.toml:5", {"--output-dir=/tmp/gfx", "/srv/art/net.png"}}}},
        ReadCase{"a picture whose name begins with a dash stays a picture",
                 "assets.toml",
                 "[[asset]]\nfile = \"-ball.png\"\n",
                 {{"assets.toml:1", {"./-ball.png"}}}},
        ReadCase{"several pictures in one asset, in their order",
                 "m.toml",
                 "[[asset]]\nfiles = [\"b.png\", \"a.png\"]\n",
                 {{"m.toml:1", {"b.png", "a.png"}}}},
        ReadCase{"one name in two output folders is two sets of files",
                 "m.toml",
                 "[[asset]]\nfile = \"ball.png\"\n"
                 "[[asset]]\nfile = \"ball.png\"\noutput-dir = \"big\"\nformat = \"bin\"\n",
                 {{"m.toml:1", {"ball.png"}},
                  {"m.toml:3", {"--format=bin", "--output-dir=big", "ball.png"}}}},
        ReadCase{"--quantize's choices before it in name order, and a shared set",
                 "m.toml",
                 "[[asset]]\nfiles = [\"sky.png\", \"hills.png\"]\nshared = \"level\"\n"
                 "tile-bits = 4\npalettes = 8\nmax-tiles = 300\nquantize = true\n",
                 {{"m.toml:1",
                   {"--max-tiles=300", "--palettes=8", "--quantize", "--shared=level",
                    "--tile-bits=4", "sky.png", "hills.png"}}}},
        ReadCase{"a name keeps two pictures of one stem apart",
                 "m.toml",
                 "[[asset]]\nfile = \"a/ball.png\"\n"
                 "[[asset]]\nfile = \"b/ball.png\"\nname = \"ball2\"\n",
                 {{"m.toml:1", {"a/ball.png"}}, {"m.toml:3", {"--name=ball2", "b/ball.png"}}}}));

// One manifest that must be refused. The problem is the complete message, so any change of wording
// in the parser or in the option checks it passes on has to be made here too.
struct RefusedCase {
    const char* reason;
    const char* text;
    const char* problem;
};

void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.reason;
}

class ManifestRefusalTest : public ::testing::TestWithParam<RefusedCase> {};

// Every row is parsed under the same name, assets.toml, which is why each expected problem begins
// with it.
TEST_P(ManifestRefusalTest, NamesTheFileTheLineAndTheKey) {
    const RefusedCase& row = GetParam();
    try {
        ParseManifest(row.text, "assets.toml");
        // Reached only if ParseManifest returns normally; without it a manifest wrongly accepted
        // would pass the test, since the checks sit in the catch block.
        ADD_FAILURE() << "read without a word";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.Kind(), ErrorKind::Malformed);
        EXPECT_EQ(std::string(failure.what()), row.problem);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestRefusalTest,
    ::testing::Values(
        RefusedCase{"a value the option does not take",
                    "[[asset]]\nfile = \"a.png\"\n\ntile-bits = 3\n",
                    "assets.toml:4: key 'tile-bits': --tile-bits must be 8 or 4, not '3'"},
        RefusedCase{"a bad default is refused even where an asset replaces it",
                    "[defaults]\ncolor = \"rgb555\"\n[[asset]]\nfile = \"a.png\"\ncolor = "
                    "\"bgr555\"\n",
                    "assets.toml:2: key 'color': --color must be rgb565, bgr555 or bgr555a, not "
                    "'rgb555'"},
        RefusedCase{"a key whose value the settings' validation refuses",
                    "[[asset]]\nfile = \"a.png\"\nname = \"gfx/ball\"\n",
                    "assets.toml:3: key 'name': --name must be a file name without a folder, not "
                    "'gfx/ball'"},
        RefusedCase{"a key that is no option", "[[asset]]\nfile = \"a.png\"\ncolour = \"bgr555\"\n",
                    "assets.toml:3: key 'colour': unknown option --colour=bgr555"},
        RefusedCase{"true for an option that needs a value",
                    "[[asset]]\nfile = \"a.png\"\ncompress = true\n",
                    "assets.toml:3: key 'compress': --compress needs a value"},
        RefusedCase{"a value for a flag", "[[asset]]\nfile = \"a.png\"\ntrue-color = \"yes\"\n",
                    "assets.toml:3: key 'true-color': --true-color takes no value"},
        RefusedCase{"a number that is not whole", "[[asset]]\nfile = \"a.png\"\ntile-bits = 4.0\n",
                    "assets.toml:3: key 'tile-bits': must be a string, a whole number, true or "
                    "false"},
        RefusedCase{"a list for an option",
                    "[defaults]\nkind = [\"sprite\"]\n[[asset]]\nfile = \"a.png\"\n",
                    "assets.toml:2: key 'kind': must be a string, a whole number, true or false"},
        RefusedCase{"the run's own options",
                    "[defaults]\ndepfile = \"a.d\"\n[[asset]]\nfile = \"a.png\"\n",
                    "assets.toml:2: key 'depfile': belongs on the command line, for the whole run"},
        RefusedCase{"no manifest inside a manifest",
                    "[[asset]]\nfile = \"a.png\"\nmanifest = \"other.toml\"\n",
                    "assets.toml:3: key 'manifest': belongs on the command line, for the whole "
                    "run"},
        RefusedCase{"options that cannot go together name the asset's line",
                    "[defaults]\ncolor = \"bgr555\"\n\n[[asset]]\nfile = \"a.png\"\n"
                    "true-color = true\n",
                    "assets.toml:4: --true-color writes 24-bit values; it cannot go with --color "
                    "bgr555 or bgr555a"},
        RefusedCase{"a --quantize choice without --quantize names the asset's line",
                    "[[asset]]\nfile = \"a.png\"\npalettes = 4\n",
                    "assets.toml:1: --palettes needs --quantize"},
        RefusedCase{"a --quantize choice out of range names the asset's line",
                    "[[asset]]\nfile = \"a.png\"\nquantize = true\ndither-strength = 101\n",
                    "assets.toml:1: --dither-strength must be 0 to 100, not 101"},
        RefusedCase{"a --quantize choice's syntax names its key",
                    "[[asset]]\nfile = \"a.png\"\nquantize = true\ndither = \"floyd\"\n",
                    "assets.toml:4: key 'dither': --dither must be none, diffusion or ordered, not "
                    "'floyd'"},
        RefusedCase{"a misspelt table", "[[assets]]\nfile = \"a.png\"\n",
                    "assets.toml:1: key 'assets': unknown; a manifest holds [defaults] and "
                    "[[asset]] tables"},
        RefusedCase{"an option outside every table",
                    "color = \"bgr555\"\n[[asset]]\nfile = \"a.png\"\n",
                    "assets.toml:1: key 'color': unknown; a manifest holds [defaults] and "
                    "[[asset]] tables"},
        RefusedCase{"one asset written as a plain table", "[asset]\nfile = \"a.png\"\n",
                    "assets.toml:1: key 'asset': must be an array of tables, each written "
                    "[[asset]]"},
        RefusedCase{"defaults as a value", "defaults = 1\n[[asset]]\nfile = \"a.png\"\n",
                    "assets.toml:1: key 'defaults': must be a table, written [defaults]"},
        RefusedCase{"nothing to convert", "[defaults]\nkind = \"sprite\"\n",
                    "assets.toml:1: lists no [[asset]]"},
        RefusedCase{"an asset without its picture",
                    "[[asset]]\nfile = \"a.png\"\n\n[[asset]]\nkind = \"sprite\"\n",
                    "assets.toml:4: an asset needs its picture: 'file' (or 'files', a list)"},
        RefusedCase{"both kinds of picture key",
                    "[[asset]]\nfile = \"a.png\"\nfiles = [\"b.png\"]\n",
                    "assets.toml:1: an asset has 'file' or 'files', not both"},
        RefusedCase{"an empty picture name", "[[asset]]\nfile = \"\"\n",
                    "assets.toml:2: key 'file': must name a picture file"},
        RefusedCase{"a picture that is no string", "[[asset]]\nfiles = [\"a.png\", 2]\n",
                    "assets.toml:2: key 'files': must name a picture file"},
        RefusedCase{"an empty list of pictures", "[[asset]]\nfiles = []\n",
                    "assets.toml:2: key 'files': must be a list of picture files"},
        RefusedCase{"defaults cannot hold the pictures' own key",
                    "[defaults]\nfile = \"a.png\"\n[[asset]]\nfile = \"b.png\"\n",
                    "assets.toml:2: key 'file': is an asset's own, not a default"},
        RefusedCase{"two assets that write the same files",
                    "[[asset]]\nfile = \"art/ball.png\"\n\n[[asset]]\nfile = \"old/ball.bmp\"\n",
                    "assets.toml:4: writes the files of 'ball', as the asset at line 1 does"},
        RefusedCase{"a default name gives every asset the same files",
                    "[defaults]\nname = \"hero\"\n[[asset]]\nfile = \"a.png\"\n[[asset]]\nfile = "
                    "\"b.png\"\n",
                    "assets.toml:5: writes the files of 'hero', as the asset at line 3 does"}));

TEST(ManifestTest, ASyntaxErrorNamesTheFileAndItsLine) {
    try {
        ParseManifest("[[asset]]\nfile = \"a.png\"\nkind = \n", "art/assets.toml");
        FAIL() << "read without a word";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.Kind(), ErrorKind::Malformed);
        // Only the file and line are fixed here. The rest of the message is left open, and is
        // printed if the check fails.
        EXPECT_TRUE(std::string(failure.what()).starts_with("art/assets.toml:3: "))
            << failure.what();
    }
}

TEST(ManifestTest, AFileThatCannotBeReadIsAFileSystemError) {
    try {
        // Goes through LoadManifest because ParseManifest is given its text and has no file to
        // open.
        LoadManifest("/nonexistent/assets.toml");
        FAIL() << "read without a word";
    } catch (const Error& failure) {
        EXPECT_EQ(failure.Kind(), ErrorKind::FileSystem);
        // The last part is the system's own wording for a file that does not exist, so this
        // expectation depends on the platform's error text.
        EXPECT_EQ(std::string(failure.what()),
                  "/nonexistent/assets.toml: cannot be read: No such file or directory");
    }
}

TEST(ManifestTest, PicksAnAssetByItsNumberFromOne) {
    const std::vector<ManifestAsset> assets =
        ParseManifest("[[asset]]\nfile = \"a.png\"\n[[asset]]\nfile = \"b.png\"\n", "m.toml");
    // Numbers start at 1 while the vector starts at 0, so 2 picks assets[1], the one with b.png.
    EXPECT_EQ(PickAsset(assets, 2, "m.toml").arguments, std::vector<std::string>{"b.png"});
    try {
        // With two assets, 3 is the first number past the end. The message states both the count
        // and the number asked for.
        PickAsset(assets, 3, "m.toml");
        FAIL() << "picked an asset that is not there";
    } catch (const Error& failure) {
        EXPECT_EQ(std::string(failure.what()), "m.toml: lists 2 assets, so --asset 3 names none");
    }
}

// The manual's text between the first ".nf" and ".fi" after `heading`, with
// roff's escapes for a dash and a backslash read back.
std::string ManualExample(std::string_view heading) {
    // KESTRIN_SOURCE_DIR has to be defined by the build as a string literal, because it is joined
    // to the path by placing the two side by side.
    const std::string page = fixtures::ReadWholeFile(KESTRIN_SOURCE_DIR "/docs/kestrin-cli.1");
    // Searches for the heading first and for .nf from there, so examples in earlier sections are
    // passed over. The 4 skips the three characters of .nf and its line break, leaving start on
    // the first line of the example.
    const std::size_t start = page.find(".nf\n", page.find(heading)) + 4;
    // The length is the distance to the next .fi, so the text keeps the line break of its last
    // line.
    std::string text = page.substr(start, page.find(".fi\n", start) - start);
    // The dash is read back before the backslash, and the order matters: \e- stands for a
    // backslash and a dash. The other way round, \e would first become a backslash, and the dash
    // pass would then take the new pair for an escape and drop the backslash.
    for (const auto& [escape, plain] : {std::pair{"\\-", "-"}, std::pair{"\\e", "\\"}}) {
        for (std::size_t at = text.find(escape); at != std::string::npos;
             at = text.find(escape, at + 1)) {
            // Both escapes are two characters long and shrink to one. The next search starts one
            // past this spot, so a backslash just written is not read again as the start of
            // another escape.
            text.replace(at, 2, plain);
        }
    }
    return text;
}

// Ties the manual to the parser: editing the example in the page or changing how manifests are
// read makes this fail until the two agree again.
TEST(ManifestTest, TheManualsExampleReadsAsItSays) {
    const std::string manifest = ManualExample(".SH MANIFEST");
    const std::vector<ManifestAsset> assets = ParseManifest(manifest, "assets.toml");
    // Stops the test here if the count is wrong, since the lines below index both assets.
    ASSERT_EQ(assets.size(), 2u);
    // The names are sorted within each table and not over the whole list: --output-dir, which both
    // assets share, comes before this asset's own --kind.
    EXPECT_EQ(assets[0].arguments,
              (std::vector<std::string>{"--c-style=modern", "--color=bgr555", "--output-dir=gfx",
                                        "--kind=sprite", "--transparent=FF00FF", "art/ball.png"}));
    EXPECT_EQ(assets[1].arguments,
              (std::vector<std::string>{"--c-style=modern", "--color=bgr555", "--output-dir=gfx",
                                        "--compress=lz77", "--dedup=flips", "--kind=background",
                                        "--tile-bits=4", "art/title.png"}));

    // The manual's error line is the example's, with the 4 made a 3.
    std::string broken = manifest;
    // The 13 is the length of "tile-bits = 4". If the manual no longer holds that text, find
    // returns npos and replace throws, so the test fails rather than parsing an unchanged
    // manifest.
    broken.replace(broken.find("tile-bits = 4"), 13, "tile-bits = 3");
    // This example is found by a phrase in the manual's prose instead of by a section heading;
    // rewording that sentence means changing it here as well.
    const std::string page = ManualExample("names the file, the line and the key");
    try {
        ParseManifest(broken, "assets.toml");
        FAIL() << "read without a word";
    } catch (const Error& failure) {
        // The manual shows the line as the terminal does, so the program's name and the line break
        // are added to the bare message before comparing.
        EXPECT_EQ("kestrin-cli: " + std::string(failure.what()) + "\n", page);
    }
}

// A command line and what is left of it for the run. The views point at string literals, which
// outlive the test.
struct RunArgumentsCase {
    const char* reason;
    std::vector<std::string_view> commandLine;
    std::vector<std::string> run;
};

void PrintTo(const RunArgumentsCase& row, std::ostream* out) {
    *out << row.reason;
}

class RunArgumentsTest : public ::testing::TestWithParam<RunArgumentsCase> {};

TEST_P(RunArgumentsTest, LeaveOutTheManifestAndTheAsset) {
    EXPECT_EQ(RunArguments(GetParam().commandLine), GetParam().run);
}

// Both spellings lose the option together with its value: --asset 2 drops two arguments, --asset=1
// drops one. Everything else keeps its order, and -- itself is kept, so the --asset after it still
// reads as a file's name.
INSTANTIATE_TEST_SUITE_P(
    Manifests, RunArgumentsTest,
    ::testing::Values(RunArgumentsCase{"values in the next argument",
                                       {"--manifest", "m.toml", "--quiet", "--asset", "2",
                                        "--output-dir", "o"},
                                       {"--quiet", "--output-dir", "o"}},
                      RunArgumentsCase{"values after an equals sign",
                                       {"--asset=1", "--depfile=d", "--manifest=m.toml"},
                                       {"--depfile=d"}},
                      RunArgumentsCase{"after --, every argument is a file's",
                                       {"--manifest", "m.toml", "--", "--asset"},
                                       {"--", "--asset"}}));

TEST(ManifestTest, TheRunsOptionsComeAfterTheAssetsAndARefusalNamesTheAsset) {
    const std::vector<ManifestAsset> assets =
        ParseManifest("[[asset]]\nfile = \"a.png\"\nformat = \"bin\"\n", "m.toml");
    // The asset's own arguments and the run's end up in one conversion: Binary comes from the
    // manifest's format key, quiet and the output folder from the run.
    const CommandLine parsed = ParseAsset(assets[0], {"--quiet", "--output-dir", "gfx"});
    ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
    EXPECT_EQ(parsed.conversion.settings.outputKind, OutputKind::Binary);
    EXPECT_TRUE(parsed.conversion.quiet);
    EXPECT_EQ(parsed.conversion.outputDirectory, "gfx");
    EXPECT_EQ(parsed.conversion.files, std::vector<std::string>{"a.png"});

    // Both clashing options come from the run, yet the problem still begins with the asset's
    // location. The refusal is returned as BadUsage with a text, not thrown as the manifest's own
    // errors are.
    const CommandLine refused = ParseAsset(assets[0], {"--true-color", "--color=bgr555"});
    EXPECT_EQ(refused.action, CommandAction::BadUsage);
    EXPECT_EQ(refused.problem,
              "m.toml:1: --true-color writes 24-bit values; it cannot go with --color bgr555 or "
              "bgr555a");
}

// Arguments that parse on their own, with the problem RunMisfit must report for them; an empty
// problem means that they can go together.
struct RunMisfitCase {
    const char* reason;
    std::vector<std::string_view> arguments;
    const char* problem;
};

void PrintTo(const RunMisfitCase& row, std::ostream* out) {
    *out << row.reason;
}

// Options that parse but cannot go together.
class RunMisfitTest : public ::testing::TestWithParam<RunMisfitCase> {};

TEST_P(RunMisfitTest, NamesTheProblem) {
    const CommandLine parsed = ParseCommandLine(GetParam().arguments);
    // A row that fails to parse stops here with the parser's problem, so that it is not mistaken
    // for a misfit.
    ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
    EXPECT_EQ(RunMisfit(parsed.conversion), GetParam().problem);
}

// The last two rows are the allowed cases: a manifest with an asset number, and several FILEs with
// no manifest.
INSTANTIATE_TEST_SUITE_P(
    BadUsage, RunMisfitTest,
    ::testing::Values(RunMisfitCase{"pictures beside a manifest",
                                    {"--manifest", "m.toml", "a.png"},
                                    "--manifest lists the pictures: give no FILE beside it"},
                      RunMisfitCase{"one name for every asset",
                                    {"--manifest", "m.toml", "--name", "x"},
                                    "--name is for one FILE, not for a --manifest"},
                      RunMisfitCase{"an asset number without a manifest",
                                    {"--asset", "1", "a.png"},
                                    "--asset picks an asset of a --manifest"},
                      RunMisfitCase{
                          "a manifest alone", {"--manifest", "m.toml", "--asset", "2"}, ""},
                      RunMisfitCase{"FILEs alone", {"a.png", "b.png"}, ""}));

// Parsing succeeds although no FILE is given, because a manifest is named.
TEST(BuildOptionsTest, AManifestNeedsNoFile) {
    const CommandLine parsed = ParseCommandLine(
        {"--manifest", "m.toml", "--asset", "3", "--depfile", "m.d", "--print-outputs"});
    ASSERT_EQ(parsed.action, CommandAction::Convert) << parsed.problem;
    EXPECT_EQ(parsed.conversion.manifest, "m.toml");
    // The number is only stored at this point; PickAsset is what compares it with the count of
    // assets.
    EXPECT_EQ(parsed.conversion.asset, 3);
    EXPECT_EQ(parsed.conversion.depfile, "m.d");
    EXPECT_TRUE(parsed.conversion.printOutputs);
}

}  // namespace
}  // namespace kestrin::cli
