// SPDX-License-Identifier: MIT
// Runs the built kestrin-cli and compares what it writes with what the core
// writes for the same picture and choices.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <system_error>

#include "bmp_fixtures.h"
#include "cli/command_line.h"
#include "cli_run.h"
#include "core/files/export_target.h"
#include "core/files/file_error.h"
#include "core/picture/picture_rgb.h"
#include "core/plan/export_command.h"
#include "input/picture_loader.h"
#include "input/png_decoder.h"
#include "png_fixtures.h"
#include "refusal_files.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using fixtures::BuildPictureBmp;
using fixtures::ScratchFolder;

using cli_run::FilesIn;
using cli_run::RunCli;
using cli_run::RunResult;

// What the program prints about `file` for a reason of one or more lines:
// each line names the file.
std::string Reported(const std::string& file, const std::string& reason) {
    std::string lines;
    std::size_t start = 0;
    // Each pass takes the text up to the next line feed and start moves one past it. For "a\nb"
    // the loop handles "a" and the return below handles "b"; a reason without a line feed skips
    // the loop and gives one line.
    for (std::size_t end; (end = reason.find('\n', start)) != std::string::npos; start = end + 1) {
        lines += "kestrin-cli: " + file + ": " + reason.substr(start, end - start) + "\n";
    }
    return lines + "kestrin-cli: " + file + ": " + reason.substr(start) + "\n";
}

// Pictures in which every output variant differs: several palette entries in
// use, a green entry for the transparent colour, widths that guess both kinds,
// and an odd width for the direct-colour rows.
void WritePictures(const fs::path& folder) {
    // A palette entry takes four bytes in the order blue, green, red, unused, as in a BMP file.
    // Entry 5 therefore starts at byte 20, and its green byte is number 21.
    std::vector<std::uint8_t> palette = fixtures::RampPalette(256);
    palette[4 * 5 + 0] = 0x00;  // entry 5 is pure green
    palette[4 * 5 + 1] = 0xFF;
    palette[4 * 5 + 2] = 0x00;
    // The values run from 0 to 10, so they also fit 4-bit tiles. Entry 5 really is used: x = 15, y
    // = 0 gives 15 / 3 = 5. Without such a pixel the transparent-colour tests would compare equal
    // files. MapAsPng repeats this formula and the palette change, so the three must be altered
    // together.
    const auto indices = [](int x, int y) {
        return static_cast<std::uint32_t>((x / 3 + y * 7) % 11);
    };
    // 16 pixels wide is guessed as a sprite, and the 24 of the next picture as a background. Many
    // expected file lists below follow from these widths.
    fixtures::WriteBytes(folder / "ball.bmp", BuildPictureBmp({16, 24, 8, palette, indices}));
    fixtures::WriteBytes(folder / "map.bmp", BuildPictureBmp({24, 16, 8, palette, indices}));
    fixtures::WriteBytes(
        folder / "hero.bmp",
        BuildPictureBmp({5, 3, 24, {}, [](int x, int y) {
                             // Multiplication binds tighter than the exclusive or, so the two
                             // products are combined last. Pixel (0, 0) is 0x0F1E2D, the colour
                             // that the bgr555a row names as transparent. The largest factor gives
                             // 0x0F1E2D * 5 = 0x4B96E1, so values stay within 24 bits.
                             return static_cast<std::uint32_t>(0x0F1E2D * (x + 1) ^ 0x330077 * y);
                         }}));
}

// A row describes one export twice: as command-line options and as the settings handed straight to
// the core. The test does both and expects the same files and the same report.
struct ConvertCase {
    const char* reason;
    // The test appends the picture's path after these, so a row lists options alone.
    std::vector<std::string> options;
    const char* picture;
    // What the dialog would hold and choose for the same export.
    const char* nameBoxText;
    // Holds the outcome of the tool's guesses as well. A row without --kind must name the kind
    // that the picture's width leads to.
    ExportSettings settings;
    TransparentColor transparent;
    // Listed in the order in which the core creates them, which for a background is tiles,
    // palette, map. The report sorts the names, so the two orders differ.
    std::vector<std::string> files;
    // Without the final line feed, which the command-line tool adds when it prints the core's
    // message.
    const char* report;
};

void PrintTo(const ConvertCase& row, std::ostream* out) {
    *out << row.reason;
}

class ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTest, WritesTheCoresFilesAndReport) {
    const ConvertCase& row = GetParam();
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    const std::string picturePath = (pictures / row.picture).string();

    std::vector<std::string> arguments = row.options;
    arguments.push_back(picturePath);
    const RunResult run = RunCli(arguments, output.Path());

    // The reference export loads the same file from disk and runs the core in this process,
    // writing to memory. A difference therefore comes from how the tool turns options into
    // settings or writes the files.
    SourceImage image = LoadPicture(picturePath, LoadFormats::BmpOrPng);
    // The transparent colour belongs to the image and not to the export settings, so it has to be
    // set before the export runs.
    image.transparent = row.transparent;
    MemoryTarget expected;
    const ExportResult exported = RunExport(image, row.nameBoxText, row.settings, expected);
    ASSERT_TRUE(exported.written) << exported.message;
    // Checks the row against the core before the tool is judged, so a wrong row shows up as such.
    ASSERT_EQ(expected.FileNames(), row.files);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string(row.report) + "\n");
    EXPECT_EQ(exported.message, row.report);
    std::map<std::string, std::string> expectedFiles;
    for (const std::string& name : expected.FileNames()) {
        expectedFiles[name] = expected.Contents(name);
    }
    // Compares the whole folder, names and contents, so a leftover temporary file would fail the
    // test as surely as a wrong byte.
    EXPECT_EQ(FilesIn(output.Path()), expectedFiles);
}

// The last argument is true in the rows for the 24-bit picture and false in the rows for the
// indexed ones, so it has to follow the picture a row uses.
ExportSettings Settings(OutputKind output, ImageKind kind, bool trueColor, bool depth15) {
    return {output, kind, trueColor, depth15};
}

// Takes the settings by value and returns the changed copy, so it can wrap Settings inside a table
// row.
ExportSettings Console(ExportSettings settings, CStyle style, ColorFormat color, TileDepth depth,
                       TileDedup dedup) {
    settings.output.cStyle = style;
    settings.color.format = color;
    // Assigns the tile settings as a whole, which puts the members not listed here back to their
    // defaults. blankTile and frame must therefore be set after this call, as the two rows with a
    // lambda do.
    settings.tiles = {depth, dedup};
    return settings;
}

using enum OutputKind;
using enum ImageKind;

// Rows mix the "--option value" and "--option=value" spellings, and one gives the colour in lower
// case, so that parsing is covered along with the choices. Where the kind is not named, the
// expected settings state the guess: Sprite for ball.bmp, Background for map.bmp and hero.bmp.
INSTANTIATE_TEST_SUITE_P(
    Choices, ConvertTest,
    ::testing::Values(
        ConvertCase{"24-bit, defaults: C source, RGB565, kind guessed as background",
                    {},
                    "hero.bmp",
                    "hero",
                    Settings(CSource, Background, false, true),
                    {},
                    {"hero.c", "hero.h"},
                    "hero.c와 hero.h으로 변환이 완료 되었습니다"},
        ConvertCase{"24-bit C source with 0x00RRGGBB values",
                    {"--true-color"},
                    "hero.bmp",
                    "hero",
                    Settings(CSource, Background, true, true),
                    {},
                    {"hero.c", "hero.h"},
                    "hero.c와 hero.h으로 변환이 완료 되었습니다"},
        ConvertCase{"24-bit binary: the one-line report",
                    {"--format", "bin"},
                    "hero.bmp",
                    "hero",
                    Settings(Binary, Background, false, true),
                    {},
                    {"hero.bin"},
                    "hero.bin으로 변환이 완료 되었습니다"},
        ConvertCase{"24-bit binary with byte triples",
                    {"--format=bin", "--true-color"},
                    "hero.bmp",
                    "hero",
                    Settings(Binary, Background, true, true),
                    {},
                    {"hero.bin"},
                    "hero.bin으로 변환이 완료 되었습니다"},
        ConvertCase{"width 16 is guessed as a sprite",
                    {"--format", "bin"},
                    "ball.bmp",
                    "ball",
                    Settings(Binary, Sprite, false, false),
                    {},
                    {"ball.bin", "ball.pal"},
                    "ball.bin\nball.pal\n변환이 완료 되었습니다"},
        ConvertCase{"width 24 is guessed as a background, with a tile map",
                    {"--format", "bin"},
                    "map.bmp",
                    "map",
                    Settings(Binary, Background, false, false),
                    {},
                    {"map.bin", "map.pal", "map.map"},
                    "map.bin\nmap.map\nmap.pal\n변환이 완료 되었습니다"},
        ConvertCase{"--kind overrides the guess",
                    {"--kind", "background"},
                    "ball.bmp",
                    "ball",
                    Settings(CSource, Background, false, false),
                    {},
                    {"ball.c", "ball.h"},
                    "ball.c와 ball.h으로 변환이 완료 되었습니다"},
        ConvertCase{"a sprite with a transparent colour",
                    {"--kind=sprite", "--transparent", "00ff00"},
                    "map.bmp",
                    "map",
                    Settings(CSource, Sprite, false, false),
                    {0x00, 0xFF, 0x00},
                    {"map.c", "map.h"},
                    "map.c와 map.h으로 변환이 완료 되었습니다"},
        ConvertCase{"--name replaces the picture's name in files, identifiers and report",
                    {"--name", "title", "--transparent", "00FF00"},
                    "ball.bmp",
                    "title",
                    Settings(CSource, Sprite, false, false),
                    {0x00, 0xFF, 0x00},
                    {"title.c", "title.h"},
                    "title.c와 title.h으로 변환이 완료 되었습니다"},
        ConvertCase{"the modern C pair of a direct-colour picture",
                    {"--c-style", "modern"},
                    "hero.bmp",
                    "hero",
                    Console(Settings(CSource, Background, false, true), CStyle::Modern,
                            ColorFormat::Rgb565, TileDepth::Bits8, TileDedup::None),
                    {},
                    {"hero.c", "hero.h"},
                    "hero.c와 hero.h으로 변환이 완료 되었습니다"},
        ConvertCase{"drawn BGR555 pixels, the picked colour left undrawn",
                    {"--format=bin", "--color=bgr555a", "--transparent=0F1E2D"},
                    "hero.bmp",
                    "hero",
                    Console(Settings(Binary, Background, false, true), CStyle::Classic,
                            ColorFormat::Bgr555a, TileDepth::Bits8, TileDedup::None),
                    {0x0F, 0x1E, 0x2D},
                    {"hero.bin"},
                    "hero.bin으로 변환이 완료 되었습니다"},
        ConvertCase{
            "every console option of a background at once",
            {"--c-style=modern", "--color", "bgr555", "--tile-bits", "4", "--dedup", "flips"},
            "map.bmp",
            "map",
            Console(Settings(CSource, Background, false, false), CStyle::Modern,
                    ColorFormat::Bgr555, TileDepth::Bits4, TileDedup::Flips),
            {},
            {"map.c", "map.h"},
            "map.c와 map.h으로 변환이 완료 되었습니다"},
        ConvertCase{"a sprite of packed tiles in binary",
                    {"--format", "bin", "--tile-bits", "4"},
                    "ball.bmp",
                    "ball",
                    Console(Settings(Binary, Sprite, false, false), CStyle::Classic,
                            ColorFormat::Rgb565, TileDepth::Bits4, TileDedup::None),
                    {},
                    {"ball.bin", "ball.pal"},
                    "ball.bin\nball.pal\n변환이 완료 되었습니다"},
        ConvertCase{"the map options of a background",
                    {"--format", "bin", "--tile-bits", "4", "--dedup", "exact", "--blank-tile",
                     "--palette-bank", "3", "--tile-offset=7"},
                    "map.bmp",
                    "map",
                    [] {
                        // Console has no parameters for the blank tile, palette bank and tile
                        // offset, so the row builds its settings in a lambda that is called on the
                        // spot.
                        ExportSettings settings =
                            Console(Settings(Binary, Background, false, false), CStyle::Classic,
                                    ColorFormat::Rgb565, TileDepth::Bits4, TileDedup::Exact);
                        settings.tiles.blankTile = true;
                        settings.map.paletteBank = 3;
                        settings.map.tileOffset = 7;
                        return settings;
                    }(),
                    {},
                    {"map.bin", "map.pal", "map.map"},
                    "map.bin\nmap.map\nmap.pal\n변환이 완료 되었습니다"},
        ConvertCase{"frames make a picture guessed as a background a sprite sheet",
                    {"--c-style", "modern", "--frame", "8x16"},
                    "map.bmp",
                    "map",
                    [] {
                        // The kind is Sprite although map.bmp is 24 pixels wide and would be
                        // guessed as a background: giving a frame decides it. At 8x16 the 24x16
                        // picture holds three frames.
                        ExportSettings settings =
                            Console(Settings(CSource, Sprite, false, false), CStyle::Modern,
                                    ColorFormat::Rgb565, TileDepth::Bits8, TileDedup::None);
                        settings.tiles.frame = FrameSize{8, 16};
                        return settings;
                    }(),
                    {},
                    {"map.c", "map.h"},
                    "map.c와 map.h으로 변환이 완료 되었습니다"},
        ConvertCase{"assembly source of a background, with the modern pair's header",
                    {"--format", "asm", "--tile-bits", "4"},
                    "map.bmp",
                    "map",
                    Console(Settings(Assembly, Background, false, false), CStyle::Classic,
                            ColorFormat::Rgb565, TileDepth::Bits4, TileDedup::None),
                    {},
                    {"map.s", "map.h"},
                    "map.s와 map.h으로 변환이 완료 되었습니다"}));

TEST(CliTest, TransparentColourChangesASpritesFiles) {
    const ScratchFolder pictures;
    const ScratchFolder plain;
    const ScratchFolder keyed;
    WritePictures(pictures.Path());
    const std::string ball = (pictures / "ball.bmp").string();
    ASSERT_EQ(RunCli({"--format", "bin", ball}, plain.Path()).status, 0);
    ASSERT_EQ(RunCli({"--format", "bin", "--transparent", "00FF00", ball}, keyed.Path()).status, 0);
    // Unequal folders are the point here. The comparison tests would also pass if both the tool
    // and the core ignored the colour, so one test has to show that it has an effect.
    EXPECT_NE(FilesIn(plain.Path()), FilesIn(keyed.Path()))
        << "the fixture must use the green entry, or the option goes untested";
}

// The preview comes beside the very files a run without it writes, and shows
// them: the map background at RGB565's precision, read back by the PNG
// decoder (which keeps the colours and drops the alpha of 255).
TEST(CliTest, PreviewComesBesideTheFilesItShows) {
    const ScratchFolder pictures;
    const ScratchFolder plain;
    const ScratchFolder previewed;
    WritePictures(pictures.Path());
    const std::string map = (pictures / "map.bmp").string();
    ASSERT_EQ(RunCli({"--format", "bin", "--compress", "lz77", map}, plain.Path()).status, 0);
    // The same command with only --preview added, so any difference between the two folders comes
    // from that option. Compression is on to show that the preview is still a plain picture when
    // the tiles are packed.
    const RunResult run =
        RunCli({"--format", "bin", "--compress", "lz77", "--preview", map}, previewed.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    // The report does not mention the preview, although the file is written, as the next checks
    // show.
    EXPECT_EQ(run.out, "map.bin\nmap.map\nmap.pal\n변환이 완료 되었습니다\n");
    std::map<std::string, std::string> files = FilesIn(previewed.Path());
    ASSERT_EQ(files.count("map.preview.png"), 1u);
    const std::string png = files["map.preview.png"];
    // With the preview taken out, the rest must equal the run without it, byte for byte.
    files.erase("map.preview.png");
    EXPECT_EQ(files, FilesIn(plain.Path()));

    const SourceImage source = LoadPicture(map, LoadFormats::BmpOrPng);
    // The decoder reads bytes where the file was read into a string, so the view points into png.
    // That string has to stay alive while the decoder runs.
    const DecodeResult decoded =
        DecodePng({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
    ASSERT_TRUE(decoded.picture) << decoded.error->what();
    const SourceImage& shown = *decoded.picture;
    ASSERT_EQ(shown.width, source.width);
    ASSERT_EQ(shown.height, source.height);
    ASSERT_EQ(shown.bitsPerPixel, 24);
    const std::vector<std::uint8_t> expected = PictureRgb(source);
    const std::vector<std::uint8_t> read = PictureRgb(shown);
    ASSERT_EQ(read.size(), expected.size());
    // Bytes come as red, green, blue, so position 1 of each triple is green, which RGB565 stores
    // in 6 bits. The other two have 5.
    for (std::size_t at = 0; at < read.size(); ++at) {
        const int bits = at % 3 == 1 ? 6 : 5;
        const unsigned cut = unsigned{expected[at]} >> (8 - bits);
        // The kept high bits are repeated into the low ones, so full brightness stays 255. A red
        // of 181 is cut to 22 and comes back as 22 * 8 | 22 / 4 = 176 | 5 = 181; a green of 181 is
        // cut to 45 and comes back as 180 | 2 = 182.
        EXPECT_EQ(read[at], cut << (8 - bits) | cut >> (2 * bits - 8)) << "byte " << at;
    }
}

// Under its own name, or under another link to the same file, the preview
// would take the picture's place: the FILE does not fit, and nothing of it
// is written.
TEST(CliTest, PreviewNeverReplacesThePictureItShows) {
    const ScratchFolder working;
    WritePictures(working.Path());
    // The file keeps its BMP contents under a .png name, which loads because the format is told
    // from the first bytes.
    fs::rename(working / "map.bmp", working / "map.preview.png");
    // After the two links, ball.bmp, sprite.bmp and sprite.preview.png are one file under three
    // names. Comparing path texts would miss this, so these cases need a check of the file's
    // identity.
    fs::create_hard_link(working / "ball.bmp", working / "sprite.preview.png");
    fs::create_hard_link(working / "ball.bmp", working / "sprite.bmp");
    // The first case needs --name map: the picture's own name would be map.preview, and its
    // preview would then be map.preview.preview.png. In the shared case ball.bmp has no clash of
    // its own, yet the clash of sprite.bmp stops the whole set.
    const struct {
        std::vector<std::string> arguments;
        std::string file;
        std::string preview;
        std::string remedy;
    } cases[] = {{{"--preview", "--name", "map", "map.preview.png"},
                  "map.preview.png",
                  "./map.preview.png",
                  "--name or --output-dir"},
                 {{"--preview", "--name=sprite", "--output-dir", ".", "ball.bmp"},
                  "ball.bmp",
                  "./sprite.preview.png",
                  "--name or --output-dir"},
                 // A shared set's pictures keep their own names: --name is no way out.
                 {{"--preview", "--shared", "set", "--quantize", "--kind", "background", "ball.bmp",
                   "sprite.bmp"},
                  "sprite.bmp",
                  "./sprite.preview.png",
                  "--output-dir"}};
    // Taken once before the loop, so each case is compared with the untouched folder and damage
    // done by one case cannot become the baseline of the next.
    const std::map<std::string, std::string> before = FilesIn(working.Path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const RunResult run = RunCli(c.arguments, working.Path());
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The preview's path is shown with its folder, "./" for the working folder, while the
        // picture is named as it was typed.
        EXPECT_EQ(run.err, "kestrin-cli: " + c.file + ": --preview would write " + c.preview +
                               ", which is this FILE itself: choose another " + c.remedy + "\n");
        EXPECT_EQ(FilesIn(working.Path()), before);
    }
}

TEST(CliTest, WritesIntoTheOutputFolderWhenGiven) {
    const ScratchFolder pictures;
    const ScratchFolder working;
    WritePictures(pictures.Path());
    fs::create_directory(working / "out");
    const RunResult run =
        RunCli({"--output-dir", "out", (pictures / "hero.bmp").string()}, working.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(working / "out").size(), 2u);
    // The working folder must hold nothing but out, which shows that the files went into the
    // folder and not beside it.
    EXPECT_EQ(FilesIn(working.Path()), (std::map<std::string, std::string>{{"out", "(folder)"}}));
}

// Each way a picture is refused: status 1, nothing written or printed, and
// one line naming the file, what it is, and why.
class CliRefusals : public ::testing::TestWithParam<fixtures::RefusalFile> {};

TEST_P(CliRefusals, FailTheFileWithTheLoadersText) {
    const fixtures::RefusalFile& row = GetParam();
    SCOPED_TRACE(row.reason);
    const ScratchFolder pictures;
    const ScratchFolder output;
    const std::string path = (pictures / "picture.png").string();
    fixtures::WriteBytes(path, row.bytes);
    const RunResult run = RunCli({path}, output.Path());
    EXPECT_EQ(run.status, 1);
    // The loader's text begins with the path, and the tool puts its own prefix with the file in
    // front, so the path appears twice in the first line.
    EXPECT_EQ(run.err, Reported(path, path + row.textAfterPath));
    EXPECT_NE(row.textAfterPath.find('\n'), std::string::npos)
        << "every refusal has a line of detail, so every row shows the prefixed lines";
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(FilesIn(output.Path()).empty());
}

// The fixture's name becomes part of the test's name, so a new refusal file needs a unique name of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cli, CliRefusals, ::testing::ValuesIn(fixtures::RefusalFiles()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CliTest, ConvertsTheOthersWhenOneFileFails) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    // Five bytes that begin with neither signature, so the file is readable but is no picture. The
    // path below it names a file that is never made, which gives a second kind of failure.
    fixtures::WriteBytes(pictures / "notes.bmp", {'h', 'e', 'l', 'l', 'o'});
    const std::string missing = (pictures / "gone.bmp").string();
    const std::string notBmp = (pictures / "notes.bmp").string();
    const std::string expectedErrors =
        "kestrin-cli: " + missing + ": " + FileErrorText(ENOENT, missing) + "\n" +
        "kestrin-cli: " + notBmp + ": " + notBmp + "은(는) BMP나 PNG 파일이 아닙니다.\n" +
        "kestrin-cli: " + notBmp + ": 파일이 BMP 서명(BM)이나 PNG 서명으로 시작하지 않습니다.\n";

    // The two bad files stand between two good ones, so map.bmp is converted only if the run goes
    // on after both failures.
    const RunResult run = RunCli({"--format", "bin", (pictures / "hero.bmp").string(), missing,
                                  notBmp, (pictures / "map.bmp").string()},
                                 output.Path());
    // One failed file is enough to make the status of the whole run 1, even though the other two
    // succeeded.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, expectedErrors);
    EXPECT_EQ(run.out,
              "hero.bin으로 변환이 완료 되었습니다\n"
              "map.bin\nmap.map\nmap.pal\n변환이 완료 되었습니다\n");
    std::vector<std::string> written;
    for (const auto& [name, contents] : FilesIn(output.Path())) written.push_back(name);
    EXPECT_EQ(written, (std::vector<std::string>{"hero.bin", "map.bin", "map.map", "map.pal"}));
}

TEST(CliTest, APictureNamedLikeATemporaryFailsAndTheOthersConvert) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    // The export name comes from the file name without .bmp and so begins with the prefix kept for
    // temporary files. The file is a copy of a valid picture, which leaves its name as the one
    // thing to refuse.
    const fs::path planted = pictures / ".kestrin-123456789-notes.bmp";
    fs::copy_file(pictures / "hero.bmp", planted);

    const RunResult run = RunCli(
        {"--format", "bin", planted.string(), (pictures / "hero.bmp").string()}, output.Path());
    // The status is 1 here because the name comes from a picture. The same prefix given through
    // --name is bad usage with status 2, as a row of UsageTest shows.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kestrin-cli: " + planted.string() +
                           ": 이름 '.kestrin-123456789-notes'은(는) 쓸 수 없습니다. "
                           "'.kestrin-'(으)로 시작하는 이름은 내보내는 동안 만드는 임시 파일의 "
                           "이름입니다.\n");
    EXPECT_EQ(run.out, "hero.bin으로 변환이 완료 되었습니다\n");
    std::vector<std::string> written;
    for (const auto& [name, contents] : FilesIn(output.Path())) written.push_back(name);
    EXPECT_EQ(written, std::vector<std::string>{"hero.bin"});
}

// map.bmp's indices and palette as an 8-bit palette PNG.
std::vector<std::uint8_t> MapAsPng() {
    std::vector<std::uint8_t> plte;
    // Repeats the palette of WritePictures, the green entry 5 included. If the two drift apart,
    // the tests that compare PNG and BMP output fail.
    const std::vector<std::uint8_t> palette = [] {
        std::vector<std::uint8_t> entries = fixtures::RampPalette(256);
        entries[4 * 5 + 0] = 0x00;
        entries[4 * 5 + 1] = 0xFF;
        entries[4 * 5 + 2] = 0x00;
        return entries;
    }();
    for (std::size_t i = 0; i < 256; ++i) {
        // The BMP palette stores blue first and has a fourth byte, while a PNG palette chunk holds
        // red, green, blue. For entry 5 this takes bytes 22, 21 and 20, in that order.
        plte.insert(plte.end(), {palette[i * 4 + 2], palette[i * 4 + 1], palette[i * 4]});
    }
    std::vector<std::vector<std::uint8_t>> rows(16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            rows[static_cast<std::size_t>(y)].push_back(
                static_cast<std::uint8_t>((x / 3 + y * 7) % 11));
        }
    }
    // Colour type 3 is PNG's palette type, so with a depth of 8 each row byte is an index, just as
    // in the BMP.
    return fixtures::BuildPng({.width = 24,
                               .height = 16,
                               .bitDepth = 8,
                               .colorType = 3,
                               .palette = plte,
                               .rows = fixtures::UnfilteredRows(rows)});
}

TEST(CliTest, APngGivesTheFilesOfTheBmpOfTheSamePixels) {
    const ScratchFolder pictures;
    WritePictures(pictures.Path());
    fixtures::WriteBytes(pictures / "map.png", MapAsPng());
    // Both formats are tried because the C source contains the picture's name as well as its data.
    // The two pictures are both called map, so even that text must agree.
    for (const char* format : {"c", "bin"}) {
        SCOPED_TRACE(format);
        const ScratchFolder fromBmp;
        const ScratchFolder fromPng;
        const RunResult bmpRun =
            RunCli({"--format", format, (pictures / "map.bmp").string()}, fromBmp.Path());
        const RunResult pngRun =
            RunCli({"--format", format, (pictures / "map.png").string()}, fromPng.Path());
        EXPECT_EQ(pngRun.status, 0) << pngRun.err;
        EXPECT_EQ(pngRun.out, bmpRun.out);
        EXPECT_EQ(FilesIn(fromPng.Path()), FilesIn(fromBmp.Path()));
        // Two runs that wrote nothing would also compare equal, so the folder must not be empty.
        EXPECT_FALSE(FilesIn(fromPng.Path()).empty());
    }
}

TEST(CliTest, TellsPngFromBmpByTheFirstBytesNotTheName) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    // PNG contents under a name that ends in .bmp: a loader that went by the extension would try
    // to read this as a BMP and fail.
    fixtures::WriteBytes(pictures / "map.png.bmp", MapAsPng());
    const RunResult run =
        RunCli({"--format", "bin", (pictures / "map.png.bmp").string()}, output.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    const ScratchFolder fromBmp;
    RunCli({"--format", "bin", (pictures / "map.bmp").string()}, fromBmp.Path());
    // The name drops only the last extension.
    EXPECT_EQ(fixtures::ReadWholeFile(output / "map.png.bin"),
              fixtures::ReadWholeFile(fromBmp / "map.bin"));
}

TEST(CliTest, RefusesADamagedPngWithItsReason) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    std::vector<std::uint8_t> png = MapAsPng();
    // Turning over the bits of one checksum byte leaves the header's own fields valid, so the
    // picture can be refused for the checksum alone.
    png[fixtures::kPngIhdrCrcField] ^= 0xFF;
    const std::string path = (pictures / "map.png").string();
    fixtures::WriteBytes(path, png);
    const RunResult run = RunCli({path}, output.Path());
    EXPECT_EQ(run.status, 1);
    // The first line says what the file is, a damaged PNG, and the second gives the cause, a chunk
    // whose CRC does not match. Both carry the tool's prefix and the path.
    EXPECT_EQ(run.err, "kestrin-cli: " + path + ": " + path + "은(는) 손상된 PNG 파일입니다.\n" +
                           "kestrin-cli: " + path + ": 청크의 CRC가 내용과 맞지 않습니다.\n");
    EXPECT_TRUE(FilesIn(output.Path()).empty());
}

TEST(CliTest, AMissingOutputFolderIsNamedAndNotMade) {
    const ScratchFolder pictures;
    const ScratchFolder working;
    WritePictures(pictures.Path());
    const fs::path absent = working / "absent";
    // An ordinary file under the name used as the output folder below, to tell a path that is not
    // a folder from one that does not exist.
    fixtures::WriteBytes(working / "plain", {'x'});

    const RunResult run =
        RunCli({"--output-dir", absent.string(), (pictures / "hero.bmp").string()}, working.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kestrin-cli: " + absent.string() + ": the output folder does not exist\n");
    EXPECT_FALSE(fs::exists(absent));

    const RunResult onFile =
        RunCli({"--output-dir", "plain", (pictures / "hero.bmp").string()}, working.Path());
    EXPECT_EQ(onFile.status, 1);
    EXPECT_EQ(onFile.err, "kestrin-cli: plain: the output folder is not a folder\n");
    // Only the planted file is left, so neither run made a folder or wrote a picture's files.
    EXPECT_EQ(FilesIn(working.Path()).size(), 1u);
}

TEST(CliTest, AnOutputFolderThatCannotBeLookedAtSaysWhy) {
    const ScratchFolder pictures;
    const ScratchFolder working;
    WritePictures(pictures.Path());
    // A link that points to itself can never be resolved, so the system reports too many levels of
    // links instead of saying that the folder is absent.
    fs::create_symlink("loop", working / "loop");
    // One path component of 300 characters, past the usual limit of 255 for a single name. The
    // next case breaks the limit on the whole path instead.
    const std::string overlong(300, 'd');
    const std::vector<std::pair<std::string, std::string>> cases{
        {overlong, "the output folder's path is longer than the system allows"},
        {[] {
             // Each component is a single letter, so only the total length is at fault. The loop
             // stops at 4098 characters and "out" makes 4101, past the 4096 that Linux allows.
             std::string deep;
             while (deep.size() <= 4096) deep += "d/";
             return deep + "out";
         }(),
         "the output folder's path is longer than the system allows"},
        {"loop", "the output folder cannot be looked at: " +
                     std::make_error_code(std::errc::too_many_symbolic_link_levels).message()},
    };
    for (const auto& [folder, problem] : cases) {
        const RunResult run =
            RunCli({"--output-dir", folder, (pictures / "hero.bmp").string()}, working.Path());
        EXPECT_EQ(run.status, 1) << folder;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kestrin-cli: " + folder + ": " + problem + "\n");
    }
    // Nothing beside the looping link.
    EXPECT_EQ(std::distance(fs::directory_iterator(working.Path()), fs::directory_iterator()), 1);
}

TEST(CliTest, AnOptionThatDoesNotFitAPictureIsBadUsageForThatFile) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    const std::string hero = (pictures / "hero.bmp").string();
    const std::string ball = (pictures / "ball.bmp").string();
    const std::string map = (pictures / "map.bmp").string();

    const RunResult packed =
        RunCli({"--tile-bits", "4", "--format", "bin", hero, map}, output.Path());
    EXPECT_EQ(packed.status, 2);
    EXPECT_EQ(packed.err, "kestrin-cli: " + hero +
                              ": --tile-bits 4 is for indexed pictures; this one has 24 bits per "
                              "pixel\n");
    EXPECT_EQ(packed.out, "map.bin\nmap.map\nmap.pal\n변환이 완료 되었습니다\n");

    // The options do not contradict each other, so this is found only when the picture's width of
    // 16 has led to the guess of a sprite. The message therefore explains the guess and names the
    // option that overrides it.
    const RunResult guessed = RunCli({"--dedup", "exact", ball}, output.Path());
    EXPECT_EQ(guessed.status, 2);
    EXPECT_EQ(guessed.err, "kestrin-cli: " + ball +
                               ": --dedup is for backgrounds, and a picture 16 pixels wide is "
                               "taken for a sprite: add --kind background\n");
    // The three files are those of map.bmp from the first run. The second run used the same folder
    // and must have added none.
    EXPECT_EQ(FilesIn(output.Path()).size(), 3u);
}

// A misfit that only the tile set finds, as it writes: status 2 too, from
// the error's kind.
TEST(CliTest, TileValuesPastFourBitsAreBadUsageForThatFile) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    const std::string wide = (pictures / "wide.bmp").string();
    fixtures::WriteBytes(
        wide, BuildPictureBmp({24, 8, 8, fixtures::RampPalette(256), [](int x, int y) {
                                   // One pixel holds 16, the smallest value that does not fit in 4
                                   // bits, and the rest hold 3. The message must then name exactly
                                   // this place, column first: (17, 2).
                                   return static_cast<std::uint32_t>(x == 17 && y == 2 ? 16 : 3);
                               }}));
    const std::string map = (pictures / "map.bmp").string();
    const RunResult run = RunCli({"--format", "bin", "--tile-bits", "4", wide, map}, output.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "kestrin-cli: " + wide +
                           ": (17, 2) 픽셀의 값이 16입니다. 4비트 타일에는 0부터 15까지의 값만 "
                           "들어갑니다.\n");
    EXPECT_EQ(run.out, "map.bin\nmap.map\nmap.pal\n변환이 완료 되었습니다\n");
    // These are the tiles, palette and map of map.bmp. Nothing of wide.bmp stays behind, although
    // its misfit is found once its export has begun.
    EXPECT_EQ(FilesIn(output.Path()).size(), 3u);
}

TEST(CliTest, AnOptionThatChangesNothingForAFileIsWarnedAbout) {
    const ScratchFolder pictures;
    WritePictures(pictures.Path());
    const std::string map = (pictures / "map.bmp").string();
    const std::string ball = (pictures / "ball.bmp").string();
    const std::string hero = (pictures / "hero.bmp").string();
    const ScratchFolder plain;
    // The reference run without the two options. ball.bmp is left out because its files are not
    // compared below.
    ASSERT_EQ(RunCli({"--format", "bin", map, hero}, plain.Path()).status, 0);

    const ScratchFolder idle;
    const RunResult run =
        RunCli({"--format", "bin", "--true-color", "--transparent", "00FF00", map, hero, ball},
               idle.Path());
    EXPECT_EQ(run.status, 0);
    // Warnings follow the order of the files on the command line. The background gets one for each
    // option; the direct-colour picture gets none for --true-color, which works there; the sprite
    // gets none for --transparent for the same reason.
    EXPECT_EQ(run.err,
              "kestrin-cli: " + map +
                  ": warning: --true-color does nothing for an indexed picture, whose tiles hold "
                  "palette indices\n"
                  "kestrin-cli: " +
                  map +
                  ": warning: --transparent does nothing for a background: only a sprite gives "
                  "its transparent colour index 0\n"
                  "kestrin-cli: " +
                  hero +
                  ": warning: --transparent does nothing for a direct-colour picture without "
                  "--color bgr555a, which alone leaves pixels undrawn\n"
                  "kestrin-cli: " +
                  ball +
                  ": warning: --true-color does nothing for an indexed picture, whose tiles hold "
                  "palette indices\n");
    EXPECT_EQ(run.out,
              "map.bin\nmap.map\nmap.pal\n변환이 완료 되었습니다\n"
              "hero.bin으로 변환이 완료 되었습니다\nball.bin\nball.pal\n변환이 완료 되었습니다\n");
    std::map<std::string, std::string> written = FilesIn(idle.Path());
    // An option that was warned about must leave the files as they were, so the background's tiles
    // and palette are compared with the run without options.
    EXPECT_EQ(written.at("map.bin"), FilesIn(plain.Path()).at("map.bin"));
    EXPECT_EQ(written.at("map.pal"), FilesIn(plain.Path()).at("map.pal"));
    EXPECT_NE(written.at("hero.bin"), FilesIn(plain.Path()).at("hero.bin"))
        << "--true-color changes a direct-colour picture's files, so it is not idle there";
}

TEST(CliTest, ShortFormsAndRepeatedOptions) {
    const ScratchFolder pictures;
    const ScratchFolder working;
    WritePictures(pictures.Path());
    fs::create_directory(working / "out");
    const std::string map = (pictures / "map.bmp").string();

    // The last --format and the last folder win; --kind background, given
    // last, lets --dedup fit.
    const RunResult run = RunCli({"--format", "c", "-o", "elsewhere", "--kind", "sprite", "--dedup",
                                  "exact", "--kind=background", "--format=bin", "-oout", map},
                                 working.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "map.bin\nmap.map\nmap.pal\n변환이 완료 되었습니다\n");
    const ScratchFolder once;
    // The reference needs no --kind, since a width of 24 is guessed as a background. It goes into
    // its own folder and is compared with the one that the short form named.
    ASSERT_EQ(RunCli({"--format=bin", "--dedup", "exact", map}, once.Path()).status, 0);
    EXPECT_EQ(FilesIn(working / "out"), FilesIn(once.Path()));

    const RunResult help = RunCli({"-h"}, working.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, cli::UsageText());
    const RunResult version = RunCli({"-V"}, working.Path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kestrin-cli " KESTRIN_VERSION "\n");
}

// Rows cover refusals and successes alike: status and files tell them apart, and problem may hold
// a warning in a run that succeeds.
struct ModernNameCase {
    const char* reason;
    std::vector<std::string> options;
    // The picture's own file name, when the name is not given with --name.
    std::string picture;
    // 2 where the name is refused, 0 where the files are written, with or without a warning.
    int status;
    // After "kestrin-cli: FILE: ".
    std::string problem;
    // In sorted order, since the names are collected from the map that FilesIn returns.
    std::vector<std::string> files;
};

TEST(CliTest, RefusesAModernPairWhoseIncludeLineWouldNotCompile) {
    const ScratchFolder pictures;
    WritePictures(pictures.Path());
    // The part of the message that the refusals share. Each row adds the name, with control
    // characters shown as \x escapes, and what is wrong with it.
    const std::string misfit =
        "--c-style modern needs a name that fits in #include \"NAME.h\", and ";
    // The trigraph rows spell the sequence with a backslash between the question marks, so that a
    // compiler with trigraphs enabled does not replace it in this source. The last rows show the
    // limits of the rule: a space and Korean letters pass, and a quote passes where no #include
    // line is written.
    const ModernNameCase cases[] = {
        {"a double quote ends the file name",
         {"--c-style", "modern", "--name", "a\"b"},
         "hero.bmp",
         2,
         misfit + "'a\"b' holds a double quote (\\x22): choose another with --name",
         {}},
        {"a line feed ends the line, and is shown escaped",
         {"--c-style", "modern", "--name", "a\nb"},
         "hero.bmp",
         2,
         misfit + "'a\\x0Ab' holds a line feed (\\x0A): choose another with --name",
         {}},
        {"a carriage return ends the line too",
         {"--c-style=modern", "--name=x\ry"},
         "hero.bmp",
         2,
         misfit + "'x\\x0Dy' holds a carriage return (\\x0D): choose another with --name",
         {}},
        {"a trigraph",
         {"--c-style", "modern", "--name", "why?\?!"},
         "hero.bmp",
         2,
         misfit + "'why?\?!' holds the trigraph ?\?!: choose another with --name",
         {}},
        {"the picture's own name",
         {"--c-style", "modern"},
         "say \"hi\".bmp",
         2,
         misfit + "'say \"hi\"' holds a double quote (\\x22): choose another with --name",
         {}},
        {"a tab, shown escaped",
         {"--c-style", "modern", "--name", "a\tb"},
         "hero.bmp",
         2,
         misfit + "'a\\x09b' holds a control character (\\x09): choose another with --name",
         {}},
        {"a backslash",
         {"--c-style", "modern", "--name", "a\\b"},
         "hero.bmp",
         2,
         misfit + "'a\\b' holds a backslash (\\x5C): choose another with --name",
         {}},
        {"a space and Korean, which every compiler reads",
         {"--c-style", "modern", "--name", "공 튀기기"},
         "hero.bmp",
         0,
         "",
         {"공 튀기기.c", "공 튀기기.h"}},
        {"the assembly source includes nothing",
         {"--format", "asm", "--name", "a\"b"},
         "hero.bmp",
         0,
         "",
         {"a\"b.h", "a\"b.s"}},
        {"binary files have no #include, nor any other C text",
         {"--c-style", "modern", "--format", "bin", "--name", "a\"b"},
         "hero.bmp",
         0,
         "warning: --c-style does nothing for binary files, which hold no C text",
         {"a\"b.bin"}},
    };
    for (const ModernNameCase& c : cases) {
        SCOPED_TRACE(c.reason);
        const ScratchFolder output;
        const std::string picture = (pictures / c.picture).string();
        // Most rows use hero.bmp, which is there already, and copying a file onto itself would
        // fail. Other names get a copy of it made first.
        if (c.picture != "hero.bmp") fs::copy_file(pictures / "hero.bmp", picture);
        std::vector<std::string> arguments = c.options;
        arguments.push_back(picture);
        const RunResult run = RunCli(arguments, output.Path());
        EXPECT_EQ(run.status, c.status);
        // An empty problem means that standard error must be empty too, not merely free of
        // refusals.
        EXPECT_EQ(run.err,
                  c.problem.empty() ? "" : "kestrin-cli: " + picture + ": " + c.problem + "\n");
        std::vector<std::string> written;
        for (const auto& [name, contents] : FilesIn(output.Path())) written.push_back(name);
        EXPECT_EQ(written, c.files);
    }
}

// The classic pair is the dialog's, whatever its name: a warning, and the files.
TEST(CliTest, AClassicPairKeepsAnyNameWithAWarning) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    const std::string picture = (pictures / "hero.bmp").string();
    // The same name that the modern pair refuses. The classic style is the default, and here the
    // name costs only a warning and the status stays 0.
    const RunResult run = RunCli({"--name", "a\"b", picture}, output.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "kestrin-cli: " + picture +
                           ": warning: the name 'a\"b' is not a valid C identifier, so the C "
                           "files will not compile as they stand\n");
    EXPECT_EQ(FilesIn(output.Path()).size(), 2u);
}

TEST(CliTest, WarnsAboutFilesThatWillNotServeButWritesThem) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    // The awkward name now comes from the picture itself, without --name, and has to lead to the
    // same warning.
    fs::copy_file(pictures / "map.bmp", pictures / "my map.bmp");
    const std::string picture = (pictures / "my map.bmp").string();
    const RunResult run = RunCli({picture}, output.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "kestrin-cli: " + picture +
                           ": warning: the name 'my map' is not a valid C identifier, so the C "
                           "files will not compile as they stand\n");
    // The report is the usual one: a warning on standard error takes nothing away from standard
    // output.
    EXPECT_EQ(run.out, "my map.c와 my map.h으로 변환이 완료 되었습니다\n");
    EXPECT_EQ(FilesIn(output.Path()).size(), 2u);
}

TEST(CliTest, QuietPrintsNothingOnSuccess) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    const RunResult run = RunCli({"--quiet", (pictures / "hero.bmp").string()}, output.Path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(FilesIn(output.Path()).size(), 2u);
}

TEST(CliTest, HelpAndVersionGoToStandardOutput) {
    const ScratchFolder working;
    const RunResult help = RunCli({"--help"}, working.Path());
    EXPECT_EQ(help.status, 0);
    // The test links the same function that supplies the text, so this checks that the tool prints
    // it whole, on standard output, and adds nothing to it.
    EXPECT_EQ(help.out, cli::UsageText());
    EXPECT_EQ(help.err, "");
    const RunResult version = RunCli({"--version"}, working.Path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kestrin-cli " KESTRIN_VERSION "\n");
}

struct UsageCase {
    const char* reason;
    std::vector<std::string> arguments;
    // The text between the program's name and the closing hint to try --help, both of which the
    // test adds itself.
    const char* problem;
};

void PrintTo(const UsageCase& row, std::ostream* out) {
    *out << row.reason;
}

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, RefusesWithStatus2AndConvertsNothing) {
    const ScratchFolder pictures;
    const ScratchFolder working;
    WritePictures(pictures.Path());
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        // Arguments that end in .bmp are moved into the folder of pictures, and the others are
        // passed on unchanged. The row with ./map.bmp thus becomes a second spelling of the same
        // path, which still leads to the name 'map' twice.
        arguments.push_back(argument.ends_with(".bmp") ? (pictures / argument).string() : argument);
    }
    const RunResult run = RunCli(arguments, working.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // Bad usage adds the hint line, which the status 2 of an option that does not fit one picture
    // lacks. The comparison is exact, so a second problem reported in the same run would fail it.
    EXPECT_EQ(run.err,
              "kestrin-cli: " + std::string(GetParam().problem) + "\nTry 'kestrin-cli --help'\n");
    // Several rows name a valid picture, so the empty folder shows that the arguments are checked
    // as a whole before anything is converted.
    EXPECT_TRUE(FilesIn(working.Path()).empty());
}

// Number rows sit just past the ends of their ranges: 16 for a bank of 0 to 15 and 1024 for an
// offset of 0 to 1023. The row with a line feed in --name expects it as \x0A, which keeps the
// message on one line. The row with two --kind options shows that a clash is judged by the last
// value.
INSTANTIATE_TEST_SUITE_P(
    BadUsage, UsageTest,
    ::testing::Values(
        UsageCase{"no file", {}, "no FILE given"},
        UsageCase{"a bad value after a good file",
                  {"hero.bmp", "--format", "png"},
                  "--format must be c, bin or asm, not 'png'"},
        UsageCase{"--name with two files",
                  {"--name", "x", "hero.bmp", "ball.bmp"},
                  "--name takes only one FILE"},
        UsageCase{"--name with the temporaries' prefix",
                  {"--name", ".kestrin-1-abcdefghij", "hero.bmp"},
                  "--name must not begin with .kestrin-, which "
                  "marks temporary files, not "
                  "'.kestrin-1-abcdefghij'"},
        UsageCase{"an unknown option", {"--verbose", "hero.bmp"}, "unknown option --verbose"},
        UsageCase{"an unknown short option", {"-v", "hero.bmp"}, "unknown option -v"},
        UsageCase{"24-bit values have no BGR555 form",
                  {"--color", "bgr555", "hero.bmp", "--true-color"},
                  "--true-color writes 24-bit values; it "
                  "cannot go with --color bgr555 or bgr555a"},
        UsageCase{"a named sprite cannot be de-duplicated",
                  {"--kind", "sprite", "--dedup", "exact", "ball.bmp"},
                  "--dedup is for backgrounds only, not with "
                  "--kind sprite"},
        UsageCase{"the last value is the one "
                  "checked",
                  {"--dedup", "exact", "--kind", "background", "--kind", "sprite", "map.bmp"},
                  "--dedup is for backgrounds only, not with "
                  "--kind sprite"},
        UsageCase{"--name with a folder, shown in one line",
                  {"--name", "out/x\ny", "hero.bmp"},
                  "--name must be a file name without a "
                  "folder, not 'out/x\\x0Ay'"},
        UsageCase{"a palette bank past 15",
                  {"--palette-bank", "16", "map.bmp"},
                  "--palette-bank must be a number from 0 to "
                  "15, not '16'"},
        UsageCase{"a tile offset with a sign",
                  {"--tile-offset", "+5", "map.bmp"},
                  "--tile-offset must be a number from 0 to "
                  "1023, not '+5'"},
        UsageCase{"a tile offset past 1023",
                  {"--tile-offset=1024", "map.bmp"},
                  "--tile-offset must be a number from 0 to "
                  "1023, not '1024'"},
        UsageCase{"a frame that is no sprite shape",
                  {"--frame", "64x8", "map.bmp"},
                  "--frame must be one of the sprite shapes "
                  "8x8, 16x16, 32x32, 64x64, 16x8, 32x8, "
                  "32x16, 64x32, 8x16, 8x32, 16x32 and 32x64, "
                  "not '64x8'"},
        UsageCase{"an unknown map layout",
                  {"--map-layout", "columns", "map.bmp"},
                  "--map-layout must be rows or screenblocks, "
                  "not 'columns'"},
        UsageCase{"an unknown map format",
                  {"--map-format", "rotscale", "map.bmp"},
                  "--map-format must be text or affine, not "
                  "'rotscale'"},
        UsageCase{"--blank-tile with a value",
                  {"--blank-tile=yes", "map.bmp"},
                  "--blank-tile takes no value"},
        UsageCase{"--shared with --name",
                  {"--shared", "set", "--name", "x", "map.bmp"},
                  "--shared names the set's files; it cannot "
                  "go with --name"},
        UsageCase{"--shared with a folder",
                  {"--shared", "gfx/set", "map.bmp"},
                  "--shared must be a file name without a "
                  "folder, not 'gfx/set'"},
        UsageCase{"--shared of two pictures of one name",
                  {"--shared", "set", "map.bmp", "./map.bmp"},
                  "two FILEs would both write the files of "
                  "'map'"}));

// 2,048 distinct tiles: the text map's tile numbers would pass 1023.
TEST(CliTest, AMapPastTheTileNumbersIsBadUsageWithAnyConsoleOption) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    const auto tileNumbered = [](int x, int y) {
        // The picture is 512 / 8 = 64 tiles wide and 256 / 8 = 32 high, so tile numbers run from 0
        // to 2047 and need 11 bits.
        const int tile = x / 8 + 64 * (y / 8);
        const int bit = (y % 8) * 8 + x % 8;
        // The first 11 pixels of a tile spell its number in binary, so no two tiles are alike:
        // tile 70 = 64 + 4 + 2 sets pixels 1, 2 and 6. The 2 in the last corner appears nowhere
        // else in a tile, so no tile is a mirror image of another either.
        return static_cast<std::uint32_t>(bit == 63 ? 2 : bit < 11 ? (tile >> bit) & 1 : 0);
    };
    fixtures::WriteBytes(pictures / "wide.bmp",
                         BuildPictureBmp({512, 256, 8, fixtures::RampPalette(256), tileNumbered}));
    const std::string wide = (pictures / "wide.bmp").string();
    // De-duplication finds nothing to merge here and leaves 2048 tiles, twice as many as the 10
    // bits of a tile number can tell apart.
    const RunResult exact = RunCli({"--format", "bin", "--dedup", "exact", wide}, output.Path());
    EXPECT_EQ(exact.status, 2);
    EXPECT_EQ(exact.err, "kestrin-cli: " + wide +
                             ": the map needs 2048 tile numbers, but a text map entry holds tile "
                             "numbers 0 to 1023: try --dedup flips\n");
    EXPECT_EQ(exact.out, "");
    EXPECT_TRUE(FilesIn(output.Path()).empty());
    // The plain options keep their files and the numbers past 1023.
    const RunResult plain = RunCli({"--format", "bin", wide}, output.Path());
    EXPECT_EQ(plain.status, 0) << plain.err;
    // One entry of two bytes for each of the 2048 tiles, which is 4096 bytes: the map is written
    // at full length without any console option.
    EXPECT_EQ(FilesIn(output.Path()).at("wide.map").size(), 2u * 2048);
}

TEST(CliTest, ASharedSetCommitsAsOneOrLeavesTheOlderFiles) {
    const ScratchFolder pictures;
    const ScratchFolder output;
    WritePictures(pictures.Path());
    // A copy under another name gives the set two pictures with identical tiles, so their maps
    // must come out equal once the tiles are shared.
    fs::copy_file(pictures / "map.bmp", pictures / "other.bmp");
    const std::string map = (pictures / "map.bmp").string();
    const std::string other = (pictures / "other.bmp").string();
    const RunResult run = RunCli(
        {"--format", "bin", "--dedup", "exact", "--shared", "set", map, other}, output.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "map.map\nother.map\nset.bin\nset.pal\n변환이 완료 되었습니다\n");
    const std::map<std::string, std::string> files = FilesIn(output.Path());
    // Tiles and palette exist once, under the set's name, and each picture adds only its map. Two
    // separate exports would have given six files.
    ASSERT_EQ(files.size(), 4u);
    // One picture twice: the second map names the first's tiles.
    EXPECT_EQ(files.at("map.map"), files.at("other.map"));
    // Only the names, for a build tool; and its dependency file, both pictures in it.
    const ScratchFolder named;
    const RunResult printed =
        RunCli({"--format", "bin", "--print-outputs", "--shared", "set", map, other}, named.Path());
    // The set's own files come first and the maps follow in the order of the pictures, while the
    // report above sorts the names.
    EXPECT_EQ(printed.out, "set.bin\nset.pal\nmap.map\nother.map\n\n");
    EXPECT_TRUE(FilesIn(named.Path()).empty());
    const RunResult depfile = RunCli(
        {"--format", "bin", "--depfile", "set.d", "--shared", "set", map, other}, named.Path());
    EXPECT_EQ(depfile.status, 0) << depfile.err;
    // One rule covers the whole set: changing either picture has to rebuild all four files, since
    // both contribute to the shared tiles.
    EXPECT_EQ(FilesIn(named.Path()).at("set.d"),
              "set.bin set.pal map.map other.map: \\\n  " + map + " \\\n  " + other + "\n");

    // A set with a misfit among its pictures writes none of its files.
    const RunResult refused = RunCli({"--format", "bin", "--tile-bits", "4", "--shared", "set", map,
                                      (pictures / "hero.bmp").string()},
                                     output.Path());
    EXPECT_EQ(refused.status, 2);
    // The folder still holds the files of the first run, so this shows both that nothing new was
    // written and that the older set was not removed or partly replaced.
    EXPECT_EQ(FilesIn(output.Path()), files);
    // Here the pictures fit each other but not the layout: 24x16 is no multiple of 256 in either
    // direction. The first picture of the set is the one named.
    const RunResult misfit =
        RunCli({"--format", "bin", "--map-layout", "screenblocks", "--shared", "set", map, other},
               output.Path());
    EXPECT_EQ(misfit.status, 2);
    EXPECT_EQ(misfit.err, "kestrin-cli: " + map +
                              ": --map-layout screenblocks needs sides that are multiples of 256 "
                              "pixels; this picture is 24x16\n");
    EXPECT_EQ(FilesIn(output.Path()), files);
}

}  // namespace
}  // namespace kestrin
