// SPDX-License-Identifier: MIT
// kestrin-cli in a build: manifests, dependency files and the list of outputs.
#include <gtest/gtest.h>

#include "bmp_fixtures.h"
#include "cli_run.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using cli_run::FilesIn;
using cli_run::RunCli;
using cli_run::RunResult;
using fixtures::ScratchFolder;

// A 16x16 sprite and a 24x16 background of 8-bit indices below 16, so that
// both take --tile-bits 4.
void WritePictures(const fs::path& folder) {
    // create_directories makes missing parents as well, which the manifest test with a game/art
    // folder relies on. A plain create_directory would fail there because game does not exist yet.
    fs::create_directories(folder);
    // The remainder by 13 keeps each index between 0 and 12, within the 0 to 15 that a 4-bit tile
    // can hold. At x = 23, y = 15 the sum is 68, which gives index 3.
    const auto indices = [](int x, int y) { return static_cast<std::uint32_t>((x + 3 * y) % 13); };
    const fixtures::Bytes palette = fixtures::RampPalette(256);
    // The width of 16 matters: without a kind option this picture is taken for a sprite, so a
    // binary run gives ball.bin and ball.pal but no map.
    fixtures::WriteBytes(folder / "ball.bmp",
                         fixtures::BuildPictureBmp({16, 16, 8, palette, indices}));
    // The width of 24 makes this one a background by default, so a binary run adds title.map.
    // Tests that count files depend on these two widths.
    fixtures::WriteBytes(folder / "title.bmp",
                         fixtures::BuildPictureBmp({24, 16, 8, palette, indices}));
}

void WriteText(const fs::path& path, const std::string& text) {
    fixtures::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// One row pairs a manifest with the command lines that must give the same files. The test runs
// both sides and compares folders, so a row holds no expected bytes.
struct ManifestCase {
    const char* reason;
    const char* manifest;
    // The command line that converts each asset on its own, run in the
    // manifest's folder.
    std::vector<std::vector<std::string>> commandLines;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the row type. A failing row is then shown by its reason.
void PrintTo(const ManifestCase& row, std::ostream* out) {
    *out << row.reason;
}

class ManifestRunTest : public ::testing::TestWithParam<ManifestCase> {};

// The manifest is read from another folder than the one it lies in, so that
// its relative paths are tested too.
TEST_P(ManifestRunTest, WritesWhatEachAssetsCommandLineWrites) {
    const ManifestCase& row = GetParam();
    const ScratchFolder project;
    WritePictures(project / "art");
    // The tool does not create an output folder, so gfx has to exist before either side of the
    // comparison runs.
    fs::create_directory(project / "gfx");
    WriteText(project / "assets.toml", row.manifest);
    const ScratchFolder elsewhere;
    const RunResult run =
        RunCli({"--quiet", "--manifest", (project / "assets.toml").string()}, elsewhere.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");

    // The second folder repeats the layout of the first, with the same pictures under art and an
    // empty gfx, so the relative paths in the row's command lines mean the same thing in both.
    const ScratchFolder expected;
    WritePictures(expected / "art");
    fs::create_directory(expected / "gfx");
    for (const std::vector<std::string>& arguments : row.commandLines) {
        const RunResult one = RunCli(arguments, expected.Path());
        // A reference command that fails ends the test here. Otherwise its lacking files would
        // show up later as a fault of the manifest run.
        ASSERT_EQ(one.status, 0) << one.err;
    }
    const std::map<std::string, std::string> files = FilesIn(expected / "gfx");
    // Two empty folders would compare equal, so the reference side must have produced something
    // before the comparison means anything.
    EXPECT_FALSE(files.empty());
    EXPECT_EQ(FilesIn(project / "gfx"), files);
    // Had the relative paths been resolved against the working folder instead of the manifest's,
    // files would turn up here.
    EXPECT_EQ(FilesIn(elsewhere.Path()), (std::map<std::string, std::string>{}));
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestRunTest,
    ::testing::Values(ManifestCase{"defaults, an asset's own keys, and one that replaces a default",
                                   "[defaults]\n"
                                   "output-dir = \"gfx\"\n"
                                   "c-style = \"modern\"\n"
                                   "color = \"bgr555\"\n"
                                   "\n"
                                   "[[asset]]\n"
                                   "file = \"art/ball.bmp\"\n"
                                   "transparent = \"0A0A0A\"\n"
                                   "\n"
                                   "[[asset]]\n"
                                   "file = \"art/title.bmp\"\n"
                                   "color = \"rgb565\"\n"
                                   "tile-bits = 4\n"
                                   "dedup = \"flips\"\n"
                                   "compress = \"lz77\"\n",
                                   {{"--output-dir=gfx", "--c-style=modern", "--color=bgr555",
                                     "--transparent=0A0A0A", "art/ball.bmp"},
                                    {"--output-dir=gfx", "--c-style=modern", "--tile-bits=4",
                                     "--dedup=flips", "--compress=lz77", "art/title.bmp"}}},
                      ManifestCase{"binary files under another name, a flag taken back",
                                   "[defaults]\n"
                                   "output-dir = \"gfx\"\n"
                                   "format = \"bin\"\n"
                                   "kind = \"background\"\n"
                                   "\n"
                                   "[[asset]]\n"
                                   "file = \"art/ball.bmp\"\n"
                                   "name = \"ball_bg\"\n"
                                   "\n"
                                   "[[asset]]\n"
                                   "file = \"art/title.bmp\"\n"
                                   "kind = \"sprite\"\n",
                                   {{"--output-dir=gfx", "--format=bin", "--kind=background",
                                     "--name=ball_bg", "art/ball.bmp"},
                                    {"--output-dir=gfx", "--format=bin", "--kind=sprite",
                                     "art/title.bmp"}}}));

// This plain test can share the suite name with the parameterised ones because GoogleTest
// registers those under Manifests/ManifestRunTest, so the two fixture classes never meet in one
// suite.
TEST(ManifestRunTest, TheCommandLinesOptionsGoToEveryAsset) {
    const ScratchFolder project;
    WritePictures(project / "art");
    fs::create_directory(project / "out");
    WriteText(project / "assets.toml",
              "[[asset]]\nfile = \"art/ball.bmp\"\n[[asset]]\nfile = \"art/title.bmp\"\n");
    const RunResult run = RunCli(
        {"--manifest", "assets.toml", "--format", "bin", "--output-dir", "out"}, project.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Each asset gets its own report, in manifest order. Within a report the names are sorted, so
    // title.map comes before title.pal.
    EXPECT_EQ(run.out,
              "ball.bin\nball.pal\n변환이 완료 되었습니다\n"
              "title.bin\ntitle.map\ntitle.pal\n변환이 완료 되었습니다\n");
    // Two files come from the sprite (tiles and palette) and three from the background (tiles,
    // palette and map).
    EXPECT_EQ(FilesIn(project / "out").size(), 5u);
}

TEST(ManifestRunTest, TheCommandLinesOptionsWinAndAMisfitInAnyAssetConvertsNothing) {
    const ScratchFolder project;
    WritePictures(project / "art");
    fs::create_directory(project / "out");
    // The first asset asks for gfx, which does not exist at this point. The first run can
    // therefore succeed only if --output-dir from the command line replaces the asset's own key.
    WriteText(project / "assets.toml",
              "[[asset]]\nfile = \"art/ball.bmp\"\noutput-dir = \"gfx\"\n"
              "[[asset]]\nfile = \"art/title.bmp\"\ncolor = \"bgr555\"\n");
    const RunResult overridden =
        RunCli({"--manifest", "assets.toml", "--quiet", "--output-dir", "out"}, project.Path());
    EXPECT_EQ(overridden.status, 0) << overridden.err;
    // With no format given, each of the two assets becomes a .c and .h pair, which makes four
    // files.
    EXPECT_EQ(FilesIn(project / "out").size(), 4u);

    // Only the second asset misfits, and the first is not converted either.
    fs::create_directory(project / "gfx");
    const ScratchFolder elsewhere;
    const RunResult refused = RunCli(
        {"--manifest", (project / "assets.toml").string(), "--true-color"}, elsewhere.Path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "kestrin-cli: " + (project / "assets.toml").string() +
                               ":4: --true-color writes 24-bit values; it cannot go with "
                               "--color bgr555 or bgr555a\n");
    // The gfx folder was made before this run, so its being empty shows that the first asset was
    // held back, not that its folder was lacking.
    EXPECT_TRUE(FilesIn(project / "gfx").empty());
    EXPECT_TRUE(FilesIn(elsewhere.Path()).empty());
}

TEST(ManifestRunTest, AnAssetNumberConvertsThatAssetAlone) {
    const ScratchFolder project;
    WritePictures(project / "art");
    WriteText(project / "assets.toml",
              "[[asset]]\nfile = \"art/ball.bmp\"\n[[asset]]\nfile = \"art/title.bmp\"\n");
    // Assets are numbered from 1, so 2 picks title.bmp. The depfile is asked for in the same run
    // to show that the selection narrows the dependencies too.
    const RunResult run =
        RunCli({"--manifest=assets.toml", "--asset=2", "--depfile", "title.d"}, project.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The manifest is listed as a prerequisite before the picture, so editing either one triggers
    // a rebuild. ball.bmp is absent because the chosen asset does not use it.
    EXPECT_EQ(fixtures::ReadWholeFile(project / "title.d"),
              "title.c title.h: \\\n  assets.toml \\\n  art/title.bmp\n");
    EXPECT_TRUE(fs::exists(project / "title.c"));
    EXPECT_FALSE(fs::exists(project / "ball.c"));

    // One past the end of a two-asset list is bad usage, status 2, and the message gives the
    // number of assets so the user can see the range.
    const RunResult beyond = RunCli({"--manifest=assets.toml", "--asset=3"}, project.Path());
    EXPECT_EQ(beyond.status, 2);
    EXPECT_EQ(beyond.err, "kestrin-cli: assets.toml: lists 2 assets, so --asset 3 names none\n");
}

struct ManifestFailureCase {
    const char* reason;
    // Written as assets.toml, unless empty.
    const char* manifest;
    // The rows use 1 for a file that cannot be read and 2 for a manifest or option that does not
    // fit.
    int status;
    // The whole of standard error, or with errIsPrefix its beginning.
    const char* err;
    // Set for the missing picture, where the test pins the program and file names but leaves the
    // wording of the reason open.
    bool errIsPrefix;
    // What the run writes in spite of the failure.
    std::vector<std::string> written;
};

void PrintTo(const ManifestFailureCase& row, std::ostream* out) {
    *out << row.reason;
}

class ManifestFailureTest : public ::testing::TestWithParam<ManifestFailureCase> {};

TEST_P(ManifestFailureTest, SaysWhereAndWritesNoDependencyFile) {
    const ManifestFailureCase& row = GetParam();
    const ScratchFolder project;
    WritePictures(project / "art");
    // An empty string in the row means that no manifest is created at all, which is how the
    // unreadable-manifest row gets its condition.
    if (*row.manifest != '\0') WriteText(project / "assets.toml", row.manifest);
    // A dependency file from an earlier build is planted first. A failed run has to leave it as it
    // was, which the last check reads back.
    WriteText(project / "assets.d", "older rule\n");
    const RunResult run =
        RunCli({"--quiet", "--manifest", "assets.toml", "--depfile", "assets.d"}, project.Path());
    EXPECT_EQ(run.status, row.status);
    if (row.errIsPrefix) {
        EXPECT_TRUE(run.err.starts_with(row.err)) << run.err;
    } else {
        EXPECT_EQ(run.err, row.err);
    }
    // FilesIn returns a sorted map, so the names in a row's written list must be in sorted order
    // too. The files and the folder that the test itself put there are filtered out.
    std::vector<std::string> written;
    for (const auto& [name, contents] : FilesIn(project.Path())) {
        if (name != "art" && name != "assets.toml" && name != "assets.d") written.push_back(name);
    }
    EXPECT_EQ(written, row.written);
    EXPECT_EQ(fixtures::ReadWholeFile(project / "assets.d"), "older rule\n");
}

// A bad key is found while reading the manifest, so nothing converts; the 5 in its message is the
// manifest line of the dedup key. A misfit that needs the picture's width is found per asset, so
// title.bmp still converts beside it. Tests are named by index because the reasons contain spaces,
// which GoogleTest does not allow in names.
INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestFailureTest,
    ::testing::Values(
        ManifestFailureCase{"no manifest",
                            "",
                            1,
                            "kestrin-cli: assets.toml: cannot be read: No such file or directory\n",
                            false,
                            {}},
        ManifestFailureCase{"a bad key stops the run before any picture",
                            "[[asset]]\nfile = \"art/ball.bmp\"\n[[asset]]\nfile = "
                            "\"art/title.bmp\"\ndedup = \"mirror\"\n",
                            2,
                            "kestrin-cli: assets.toml:5: key 'dedup': --dedup must be none, exact "
                            "or flips, not 'mirror'\n",
                            false,
                            {}},
        ManifestFailureCase{"a missing picture fails its asset; the others convert",
                            "[[asset]]\nfile = \"art/gone.bmp\"\n[[asset]]\nfile = "
                            "\"art/title.bmp\"\n",
                            1,
                            "kestrin-cli: art/gone.bmp: ",
                            true,
                            {"title.c", "title.h"}},
        ManifestFailureCase{"an option that does not fit its picture",
                            "[[asset]]\nfile = \"art/ball.bmp\"\ndedup = \"exact\"\n"
                            "[[asset]]\nfile = \"art/title.bmp\"\n",
                            2,
                            "kestrin-cli: art/ball.bmp: --dedup is for backgrounds, and a picture "
                            "16 pixels wide is taken for a sprite: add --kind background\n",
                            false,
                            {"title.c", "title.h"}}),
    [](const auto& testCase) { return std::to_string(testCase.index); });

TEST(DepfileTest, NamesEveryFileWrittenAgainstEveryFileRead) {
    const ScratchFolder project;
    WritePictures(project / "art");
    fs::create_directory(project / "gfx");
    const RunResult run = RunCli({"--depfile=gfx/art.d", "--format=bin", "--output-dir=gfx",
                                  "art/title.bmp", "art/ball.bmp"},
                                 project.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Targets follow the order of the command line, and within a picture the order is tiles,
    // palette, map. This differs from the printed report, which sorts the names.
    EXPECT_EQ(fixtures::ReadWholeFile(project / "gfx/art.d"),
              "gfx/title.bin gfx/title.pal gfx/title.map gfx/ball.bin gfx/ball.pal: \\\n"
              "  art/title.bmp \\\n"
              "  art/ball.bmp\n");
}

TEST(DepfileTest, OfAManifestNamesItAndEveryAssetsFiles) {
    const ScratchFolder project;
    WritePictures(project / "game/art");
    fs::create_directory(project / "game/gfx");
    WriteText(project / "game/assets.toml",
              "[defaults]\noutput-dir = \"gfx\"\n"
              "[[asset]]\nfile = \"art/ball.bmp\"\nformat = \"bin\"\n"
              "[[asset]]\nfile = \"art/title.bmp\"\n");
    const RunResult run =
        RunCli({"--quiet", "--manifest", "game/assets.toml", "--depfile", "game/assets.d"},
               project.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // Paths in the rule are as seen from the working folder, not from the manifest: gfx in the
    // manifest becomes game/gfx here. make compares names as text, so the prefix has to match what
    // the build uses.
    EXPECT_EQ(fixtures::ReadWholeFile(project / "game/assets.d"),
              "game/gfx/ball.bin game/gfx/ball.pal game/gfx/title.c game/gfx/title.h: \\\n"
              "  game/assets.toml \\\n"
              "  game/art/ball.bmp \\\n"
              "  game/art/title.bmp\n");
}

TEST(DepfileTest, IsNotWrittenWhenAFileFails) {
    const ScratchFolder project;
    WritePictures(project / "art");
    const RunResult run =
        RunCli({"--depfile=art.d", "art/ball.bmp", "art/gone.bmp"}, project.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fs::exists(project / "art.d"));
    // The picture before the failing one keeps its files. What is withheld is the dependency file,
    // so a build does not take the incomplete step for a finished one.
    EXPECT_TRUE(fs::exists(project / "ball.c"));
}

TEST(DepfileTest, AFolderThatIsNotThereFailsTheRun) {
    const ScratchFolder project;
    WritePictures(project / "art");
    // The deps folder is never created, so the picture itself is fine and the status of 1 comes
    // from the dependency file alone.
    const RunResult run = RunCli({"--depfile=deps/art.d", "art/ball.bmp"}, project.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("kestrin-cli: deps/art.d: ")) << run.err;
}

TEST(PrintOutputsTest, ListsTheFilesAndWritesNothing) {
    const ScratchFolder project;
    WritePictures(project / "art");
    fs::create_directory(project / "gfx");
    const RunResult run = RunCli({"--print-outputs", "--depfile=art.d", "--format=bin",
                                  "--output-dir=gfx", "art/title.bmp", "art/ball.bmp"},
                                 project.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // A blank line closes the list of each picture, the last one included, so a reader can tell
    // where one picture's outputs end.
    EXPECT_EQ(run.out,
              "gfx/title.bin\ngfx/title.pal\ngfx/title.map\n\ngfx/ball.bin\ngfx/ball.pal\n\n");
    EXPECT_TRUE(FilesIn(project / "gfx").empty());
    // --print-outputs also holds back the dependency file, even though --depfile was given in the
    // same command.
    EXPECT_FALSE(fs::exists(project / "art.d"));
}

// A build system must know the preview too, to clean it and to rebuild it
// when the picture changes; a manifest asks for it by the option's name.
TEST(PrintOutputsTest, ListsThePreviewAfterTheFilesItShows) {
    const ScratchFolder project;
    WritePictures(project / "art");
    WriteText(project / "assets.toml",
              "[[asset]]\nfile = \"art/title.bmp\"\nformat = \"bin\"\npreview = true\n");
    const RunResult run =
        RunCli({"--print-outputs", "--manifest", "assets.toml", "--asset", "1"}, project.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The preview is named last, after the tiles, palette and map, and still before the blank line
    // that ends the asset.
    EXPECT_EQ(run.out, "title.bin\ntitle.pal\ntitle.map\ntitle.preview.png\n\n");
    EXPECT_FALSE(fs::exists(project / "title.preview.png"));
}

TEST(PrintOutputsTest, ListsEachAssetOfAManifest) {
    const ScratchFolder project;
    WritePictures(project / "art");
    WriteText(project / "assets.toml",
              "[[asset]]\nfile = \"art/ball.bmp\"\n[[asset]]\nfile = \"art/title.bmp\"\n"
              "format = \"bin\"\n");
    fs::create_directory(project / "gfx");
    const std::string gfx = (project / "gfx").string();
    // The folder given on the command line is joined in front of each name as it was written, so
    // the expected text is built from the same string. One asset is left at the default C pair and
    // the other is binary, to show that formats are kept per asset.
    const RunResult run = RunCli(
        {"--print-outputs", "--manifest", "assets.toml", "--output-dir", gfx}, project.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, gfx + "/ball.c\n" + gfx + "/ball.h\n\n" + gfx + "/title.bin\n" + gfx +
                           "/title.pal\n" + gfx + "/title.map\n\n");
    EXPECT_TRUE(FilesIn(project / "gfx").empty());
}

}  // namespace
}  // namespace kestrin
