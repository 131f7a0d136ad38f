// SPDX-License-Identifier: MIT
// The C source pair is compiled by target projects, so compile it here with
// the host's C compiler and read the arrays back against the picture.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/plan/export_command.h"
#include "scratch_files.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::Color;

// Selects the picture, the export settings and the check loop together, so a new value needs a
// branch in both switches below.
enum class Variant { IndexedSprite, IndexedBackground, Rgb565, TrueColor };

struct CompileCase {
    // Serves as file name, stem of the C identifiers and test name suffix, so it must be a valid C
    // identifier without spaces or punctuation.
    const char* name;
    Variant variant;
};

// Colours chosen so that every channel of every pixel differs somewhere.
Color ColorAt(int x, int y) {
    // The casts wrap modulo 256: at (8, 0) red is 296 and is stored as 40. The picture and the
    // checker both call this function, so they wrap alike.
    return {static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * 5 + y * 71),
            static_cast<std::uint8_t>(255 - x * 13 - y * 3)};
}

std::uint8_t IndexAt(int x, int y, int colors) {
    // Since 7 and 16 share no factor, 16 neighbouring pixels use all 16 colours. With 256 colours
    // the 16 x 8 sprite reaches at most 7 * 15 + 3 * 7 = 126.
    return static_cast<std::uint8_t>((x * 7 + y * 3) % colors);
}

// Shared by the picture and the checker, which must agree on it. The sprite does use this index,
// for instance at (0, 1).
constexpr int kTransparentIndex = 3;

SourceImage PictureFor(const CompileCase& c) {
    switch (c.variant) {
        case Variant::IndexedSprite: {
            std::vector<Color> palette(256);
            // Distinct colours: only entry kTransparentIndex is transparent.
            for (int i = 0; i < 256; ++i) {
                // Red equals i, which alone makes the entries distinct. That matters because
                // transparency is given as a colour below, and a second entry of that colour would
                // be transparent too.
                palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i),
                                                        static_cast<std::uint8_t>(255 - i),
                                                        static_cast<std::uint8_t>(i * 7)};
            }
            // Two tiles wide, so data written line by line instead of tile by tile would fail the
            // check.
            SourceImage image = test::PictureIndexed(
                16, 8, 8, [](int x, int y) { return IndexAt(x, y, 256); }, palette, c.name);
            const Color t = palette[kTransparentIndex];
            image.transparent = {t.red, t.green, t.blue};
            return image;
        }
        case Variant::IndexedBackground: {
            std::vector<Color> palette(16);
            for (int i = 0; i < 16; ++i) palette[static_cast<std::size_t>(i)] = ColorAt(i, 2 * i);
            // 3 x 2 tiles: with unequal counts, swapping rows and columns of tiles would show up
            // in the data.
            return test::PictureIndexed(
                24, 16, 4, [](int x, int y) { return IndexAt(x, y, 16); }, palette, c.name);
        }
        case Variant::Rgb565:
            // Neither 11 nor 3 is a multiple of 8, so this also covers direct colour at sizes that
            // don't divide into tiles.
            return test::Picture24(11, 3, ColorAt, c.name);
        case Variant::TrueColor:
            return test::Picture24(16, 8, ColorAt, c.name);
    }
    return {};
}

// A C main that recomputes every array from the picture on its own terms.
std::string CheckProgram(const CompileCase& c, const SourceImage& image) {
    const std::string n = c.name;
    std::ostringstream out;
    // u8 has to be defined before the include, as the header uses the type without defining it.
    out << "typedef unsigned char u8;\n#include \"" << n << ".h\"\n#include <stdio.h>\n";
    // The helpers of the generated program. check prints every mismatch and counts it instead of
    // stopping, so one run reports them all. rgb565 is a second, separate version of the
    // conversion, so an error in the exporter isn't repeated here.
    out << "static int errors;\n"
           "static void check(const char* what, long index, unsigned long got, unsigned long "
           "want) {\n"
           "    if (got != want) { printf(\"%s[%ld] = 0x%lX, want 0x%lX\\n\", what, index, got, "
           "want); ++errors; }\n"
           "}\n"
           "static unsigned long rgb565(int r, int g, int b) {\n"
           "    return (unsigned long)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));\n"
           "}\n";
    const int w = image.width;
    const int h = image.height;
    const bool indexed = image.IsIndexed();
    if (indexed) {
        out << "static const int picture[" << h << "][" << w << "] = {";
        for (int y = 0; y < h; ++y) {
            out << "{";
            // The int conversion is needed because a std::uint8_t would be streamed as a
            // character. The palette count must equal the colour count PictureFor passed to
            // IndexAt, or the expected indices would differ from the picture.
            for (int x = 0; x < w; ++x) out << int{IndexAt(x, y, image.paletteCount)} << ",";
            out << "},";
        }
        out << "};\nstatic const int palette[][3] = {";
        for (int i = 0; i < image.paletteCount; ++i) {
            // Palette entries take four bytes each, in the order blue, green, red, so they're read
            // backwards to give red first.
            const auto* e = image.palette->data() + 4 * i;
            out << "{" << int{e[2]} << "," << int{e[1]} << "," << int{e[0]} << "},";
        }
        out << "};\n";
    } else {
        out << "static const int picture[" << h << "][" << w << "][3] = {";
        for (int y = 0; y < h; ++y) {
            out << "{";
            for (int x = 0; x < w; ++x) {
                // Taken from ColorAt again rather than from the image's bytes, so an error in how
                // the picture is stored is caught as well.
                const Color color = ColorAt(x, y);
                out << "{" << int{color.red} << "," << int{color.green} << "," << int{color.blue}
                    << "},";
            }
            out << "},";
        }
        out << "};\n";
    }
    out << "int main(void) {\n";
    out << "    check(\"WIDTH\", 0, " << n << "_WIDTH, " << w << ");\n";
    out << "    check(\"HEIGHT\", 0, " << n << "_HEIGHT, " << h << ");\n";
    // Dividing by the element size gives a count of values, so the same line works for 8-, 16- and
    // 32-bit arrays.
    out << "    check(\"data size\", 0, sizeof " << n << "_data / sizeof " << n << "_data[0], "
        << w * h << ");\n";
    switch (c.variant) {
        case Variant::IndexedSprite:
            // The loops go tile by tile while k follows the array, so k = 64 is picture[0][8], the
            // start of the second tile. Index 3 must become 0 and index 4 become 5. Index 255
            // can't move up to 256 in a byte and is expected as 254. The palette moves by the same
            // step: entry i holds colour i - 1.
            out << "    { long k = 0; int ty, tx, r, col;\n"
                   "      for (ty = 0; ty < "
                << h << "; ty += 8) for (tx = 0; tx < " << w
                << "; tx += 8) for (r = 0; r < 8; ++r) for (col = 0; col < 8; ++col, ++k) {\n"
                   "        int p = picture[ty + r][tx + col];\n"
                   "        int want = p == "
                << kTransparentIndex
                << " ? 0 : p == 255 ? 254 : p + 1;\n"
                   "        check(\"data\", k, "
                << n
                << "_data[k], (unsigned long)want); } }\n"
                   "    { int i; check(\"pal\", 0, "
                << n << "_pal[0], 0);\n      for (i = 1; i < 256; ++i) check(\"pal\", i, " << n
                << "_pal[i], rgb565(palette[i - 1][0], palette[i - 1][1], palette[i - 1][2])); }\n";
            break;
        case Variant::IndexedBackground:
            // Same tile order, but indices and palette are unshifted. The map must number the
            // tiles in sequence: a 24 x 16 picture has 3 * 2 = 6 entries, 0 to 5.
            out << "    { long k = 0; int ty, tx, r, col;\n"
                   "      for (ty = 0; ty < "
                << h << "; ty += 8) for (tx = 0; tx < " << w
                << "; tx += 8) for (r = 0; r < 8; ++r) for (col = 0; col < 8; ++col, ++k)\n"
                   "        check(\"data\", k, "
                << n
                << "_data[k], (unsigned long)picture[ty + r][tx + col]); }\n"
                   "    { int i; for (i = 0; i < "
                << image.paletteCount << "; ++i) check(\"pal\", i, " << n
                << "_pal[i], rgb565(palette[i][0], palette[i][1], palette[i][2]));\n"
                   "      check(\"map size\", 0, sizeof "
                << n << "_map / sizeof " << n << "_map[0], " << (w / 8) * (h / 8)
                << ");\n      for (i = 0; i < " << (w / 8) * (h / 8) << "; ++i) check(\"map\", i, "
                << n << "_map[i], (unsigned long)i); }\n";
            break;
        case Variant::Rgb565:
        case Variant::TrueColor: {
            const bool wide = c.variant == Variant::TrueColor;
            // Direct colour is stored line by line, so pixel (x, y) is at y * width + x. The
            // 32-bit value is built from unrounded channels, the 16-bit one through rgb565.
            out << "    { int x, y; for (y = 0; y < " << h << "; ++y) for (x = 0; x < " << w
                << "; ++x) {\n"
                   "        const int* px = picture[y][x];\n"
                   "        check(\"data\", y * "
                << w << " + x, " << n << "_data[y * " << w << " + x], "
                << (wide ? "(unsigned long)px[0] << 16 | (unsigned long)px[1] << 8 | px[2]"
                         : "rgb565(px[0], px[1], px[2])")
                << "); } }\n";
            break;
        }
    }
    // Returns 0 or 1 rather than the count: an exit status keeps only eight bits, so 256 errors
    // would look like success.
    out << "    return errors != 0;\n}\n";
    return out.str();
}

// std::system returns a wait status, not the exit code. A command ended by a signal gives -1, so a
// crash can't pass for the expected 0.
int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GoogleTest finds this by its name and argument type and prints the case name in its messages
// instead of the raw bytes.
void PrintTo(const CompileCase& c, std::ostream* os) {
    *os << c.name;
}

class GeneratedPairCompiles : public testing::TestWithParam<CompileCase> {};

// Exports the picture, writes a checker and a data unit beside it, then compiles, links and runs
// them. The compile and link steps use ASSERT because the next step needs their output.
TEST_P(GeneratedPairCompiles, AndHoldsThePicture) {
    const CompileCase& c = GetParam();
    const fixtures::ScratchFolder scratch;
    const fs::path& folder = scratch.Path();

    SourceImage image = PictureFor(c);
    ExportSettings settings;
    settings.outputKind = OutputKind::CSource;
    // Only the indexed sprite is exported as a sprite; both direct colour variants go through the
    // background path.
    settings.imageKind =
        c.variant == Variant::IndexedSprite ? ImageKind::Sprite : ImageKind::Background;
    settings.trueColor = c.variant == Variant::TrueColor;
    {
        // The inner scope ends the target's life before the compiler reads the files.
        FolderTarget target(folder);
        const ExportResult result = RunExport(image, c.name, settings, target);
        ASSERT_TRUE(result.written) << result.message;
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before any command uses it.
    std::ofstream(folder / "check.c") << CheckProgram(c, image);
    // The data unit: what a target project does, u8 first, then the source file.
    std::ofstream(folder / "data.c")
        << "typedef unsigned char u8;\n#include \"" << c.name << ".c\"\n";

    const std::string dir = folder.string();
    const std::string compiler = KESTRIN_HOST_C_COMPILER;
    const std::string log = dir + "/cc.log";
    // The 32-bit variant defines its array in the header, so the checker holds
    // it and the source file is only compiled, not linked beside it.
    const bool dataInHeader = c.variant == Variant::TrueColor;
    const std::string compileSource = compiler + " -std=c11 -c " + dir + "/" +
                                      (dataInHeader ? std::string(c.name) + ".c" : "data.c") +
                                      " -o " + dir + "/data.o >>" + log + " 2>&1";
    // The checker includes the header, so linking data.o as well would define the 32-bit array
    // twice.
    const std::string link = compiler + " -std=c11 -o " + dir + "/check " + dir + "/check.c " +
                             (dataInHeader ? "" : dir + "/data.o") + " >>" + log + " 2>&1";
    // Called when a failure message is built, so it returns the log as it stands then, including
    // the output of the failed step.
    const auto readLog = [&] { return fixtures::ReadWholeFile(log); };
    // Warnings are expected (the pair defines arrays declared extern); errors are not.
    ASSERT_EQ(RunCommand(compileSource), 0) << readLog();
    ASSERT_EQ(RunCommand(link), 0) << readLog();
    // The checker's own output goes to the same log, so a failure lists each wrong value with its
    // array and index.
    EXPECT_EQ(RunCommand(dir + "/check >>" + log + " 2>&1"), 0) << readLog();
}

INSTANTIATE_TEST_SUITE_P(Variants, GeneratedPairCompiles,
                         testing::Values(CompileCase{"ball", Variant::IndexedSprite},
                                         CompileCase{"field", Variant::IndexedBackground},
                                         CompileCase{"face", Variant::Rgb565},
                                         CompileCase{"sky", Variant::TrueColor}),
                         [](const testing::TestParamInfo<CompileCase>& param) {
                             // Names the runs after the case, such as "ball", instead of by
                             // number.
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace kestrin
