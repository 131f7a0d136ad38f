// SPDX-License-Identifier: MIT
// The modern C pair must drop into any project: every variant is compiled
// together, under strict warnings, by each compiler a target project may use,
// beside a project header of its own that typedefs u8/u16/u32. Two units
// include every header; the host builds run and compare every array with the
// binary export of the same picture and options. The assembly sources, with
// the same headers, are linked and checked the same way.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/formats/c_identifier.h"
#include "core/plan/export_command.h"
#include "scratch_files.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::Color;

Color ColorAt(int x, int y) {
    return {static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * 5 + y * 71),
            static_cast<std::uint8_t>(255 - x * 13 - y * 3)};
}

std::vector<Color> DistinctPalette() {
    std::vector<Color> palette(256);
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i),
                                                static_cast<std::uint8_t>(255 - i),
                                                static_cast<std::uint8_t>(i * 7)};
    }
    return palette;
}

struct Variant {
    std::string name;
    SourceImage image;
    ExportSettings settings;
};

// Names that need the identifier rules, and every form of array the modern
// frame writes.
std::vector<Variant> Variants() {
    std::vector<Variant> variants;
    const auto add = [&](std::string name, SourceImage image, ExportSettings settings) {
        settings.output.cStyle = CStyle::Modern;
        image.name = name;
        variants.push_back({std::move(name), std::move(image), settings});
    };
    ExportSettings sprite;
    sprite.imageKind = ImageKind::Sprite;
    SourceImage spriteImage = test::PictureIndexed(
        16, 8, 8, [](int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 3) % 256); },
        DistinctPalette());
    spriteImage.transparent = {3, 252, 21};
    add("my-ball", spriteImage, sprite);

    add("2field",
        test::PictureIndexed(
            24, 16, 4, [](int x, int y) { return static_cast<std::uint8_t>((x + 3 * y) % 16); }),
        {});
    add("face", test::Picture24(11, 3, ColorAt), {});
    ExportSettings trueColor;
    trueColor.trueColor = true;
    add("sky", test::Picture24(16, 8, ColorAt), trueColor);

    ExportSettings drawn;
    drawn.color.format = ColorFormat::Bgr555a;
    SourceImage keyed = test::Picture24(8, 4, ColorAt);
    const Color key = ColorAt(1, 1);
    keyed.transparent = {key.red, key.green, key.blue};
    add("int", keyed, drawn);

    ExportSettings packed;
    packed.tiles.depth = TileDepth::Bits4;
    packed.tiles.dedup = TileDedup::Flips;
    packed.color.format = ColorFormat::Bgr555;
    add("tiles",
        test::PictureIndexed(32, 16, 8,
                             [](int x, int y) {
                                 return static_cast<std::uint8_t>(((x % 8) * (y % 8) + x / 16) %
                                                                  16);
                             }),
        packed);

    ExportSettings compressed;
    compressed.output.compression = CompressionMethod::Lz77;
    add("lz",
        test::PictureIndexed(
            16, 16, 8, [](int x, int y) { return static_cast<std::uint8_t>((x / 4 + y) % 5); }),
        compressed);

    // Names whose file names GCC and Clang read in #include "…" as they
    // stand, and whose identifiers would otherwise be reserved or clash
    // with the standard headers' _WIDTH macros. Their stems differ.
    const SourceImage small = test::Picture24(8, 2, ColorAt);
    for (const char* name :
         {"공 튀기기", "x.y", "_x", "__y", "true", "double__under", "trail_", "UINT16", "CHAR"}) {
        add(name, small, {});
    }
    return variants;
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HasCommand(const std::string& command) {
    return RunCommand("command -v " + command + " >/dev/null 2>&1") == 0;
}

std::string ByteList(const std::string& bytes) {
    std::ostringstream out;
    for (const char b : bytes) out << static_cast<int>(static_cast<std::uint8_t>(b)) << ",";
    return out.str();
}

struct Project {
    std::vector<std::string> sources;
    int arrayCount = 0;
};

// Writes the pairs (or the assembly sources with their headers), the project
// header and the two checking units.
Project WriteProject(const fs::path& folder, OutputKind form) {
    Project project;
    std::vector<std::string>& sources = project.sources;
    std::ostringstream includes;
    includes << "#include \"project.h\"\n";
    std::ostringstream checks;
    std::ostringstream tables;
    std::ostringstream sizes;
    for (Variant& variant : Variants()) {
        {
            FolderTarget target(folder);
            SourceImage image = variant.image;
            ExportSettings settings = variant.settings;
            settings.outputKind = form;
            const ExportResult result = RunExport(image, variant.name, settings, target);
            if (!result.written) throw std::runtime_error(result.message);
        }
        ExportSettings binary = variant.settings;
        binary.outputKind = OutputKind::Binary;
        MemoryTarget expected;
        SourceImage image = variant.image;
        const ExportResult result = RunExport(image, variant.name, binary, expected);
        if (!result.written) throw std::runtime_error(result.message);

        sources.push_back(variant.name + (form == OutputKind::Assembly ? ".s" : ".c"));
        includes << "#include \"" << variant.name << ".h\"\n";
        const std::string id = CIdentifierFor(variant.name);
        const bool indexed = variant.image.IsIndexed();
        const bool streams = variant.settings.output.compression != CompressionMethod::None;
        const std::string width = streams                      ? "32"
                                  : indexed                    ? "8"
                                  : variant.settings.trueColor ? "24"
                                                               : "16";
        std::vector<std::pair<std::string, std::string>> arrays = {{"data", ".bin"}};
        if (indexed) arrays.push_back({"pal", ".pal"});
        const std::vector<std::string>& names = expected.FileNames();
        if (std::find(names.begin(), names.end(), variant.name + ".map") != names.end()) {
            arrays.push_back({"map", ".map"});
        }
        for (const auto& [suffix, extension] : arrays) {
            const std::string array = id + "_" + suffix;
            std::string upper = suffix;
            for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
            const std::string bytes = expected.Contents(variant.name + extension);
            const std::string elementWidth = suffix == "data"             ? width
                                             : suffix == "map" && streams ? "32"
                                                                          : "16";
            tables << "static const unsigned char want_" << array << "[] = {" << ByteList(bytes)
                   << "};\n";
            checks << "    check_array(\"" << array << "\", " << array << ", sizeof " << array
                   << ", " << id << "_" << upper << "_SIZE, want_" << array << ", sizeof want_"
                   << array << ", " << elementWidth << ");\n";
            sizes << " + (long)sizeof " << array;
            ++project.arrayCount;
        }
        checks << "    if (" << id << "_WIDTH != " << variant.image.width << " || " << id
               << "_HEIGHT != " << variant.image.height << ") fail(\"" << id << " size\");\n";
    }
    std::ofstream(folder / "project.h")
        << "#ifndef PROJECT_H\n#define PROJECT_H\n#include <stdint.h>\n"
           "typedef uint8_t u8;\ntypedef uint16_t u16;\ntypedef uint32_t u32;\n#endif\n";
    std::ofstream(folder / "other.c") << includes.str()
                                      << "long total_bytes(void);\nlong total_bytes(void) {\n"
                                         "    return 0"
                                      << sizes.str() << ";\n}\n";
    std::ofstream(folder / "check.c")
        << includes.str()
        << "#include <stdio.h>\n#include <string.h>\n"
           "long total_bytes(void);\n"
           "static int errors;\n"
           "static void fail(const char* what) { printf(\"%s\\n\", what); ++errors; }\n"
           // Element values from the binary files: bytes, little-endian words,
           // or the red, green, blue triples of a 0x00RRGGBB value.
           "static unsigned long want_at(const unsigned char* want, size_t i, int width) {\n"
           "    if (width == 8) return want[i];\n"
           "    if (width == 16) return want[2 * i] | (unsigned long)want[2 * i + 1] << 8;\n"
           "    if (width == 32) return want[4 * i] | (unsigned long)want[4 * i + 1] << 8 |\n"
           "        (unsigned long)want[4 * i + 2] << 16 | (unsigned long)want[4 * i + 3] << 24;\n"
           "    return (unsigned long)want[3 * i] << 16 | (unsigned long)want[3 * i + 1] << 8 |"
           " want[3 * i + 2];\n"
           "}\n"
           "static void check_array(const char* name, const void* array, size_t size,\n"
           "                        size_t size_macro, const unsigned char* want, size_t want_size,"
           " int width) {\n"
           "    size_t count = width == 8 ? size : width == 16 ? size / 2 : size / 4;\n"
           "    size_t i;\n"
           "    if (size != size_macro) fail(name);\n"
           "    if (count != (width == 32 ? want_size / 4 : width == 24 ? want_size / 3 :\n"
           "                  width == 16 ? want_size / 2 : want_size)) fail(name);\n"
           "    if ((size_t)array % 4 != 0) fail(name);\n"
           "    for (i = 0; i < count; ++i) {\n"
           "        unsigned long got = width == 8 ? ((const uint8_t*)array)[i]\n"
           "                          : width == 16 ? ((const uint16_t*)array)[i]\n"
           "                                        : (unsigned long)((const uint32_t*)array)[i];\n"
           "        if (got != want_at(want, i, width)) { printf(\"%s[%lu]\\n\", name, "
           "(unsigned long)i); ++errors; return; }\n"
           "    }\n"
           "}\n"
        << tables.str() << "int main(void) {\n"
        << checks.str()
        << "    if (total_bytes() <= 0) fail(\"other unit\");\n"
           "    return errors != 0;\n}\n";
    return project;
}

struct Compiler {
    std::string command;
    // Cross compilers link but cannot run: their arrays are checked for
    // alignment in the symbol table instead.
    bool runs;
    // After the sources: newlib's system-call stubs for a bare-metal link.
    std::string libraries;
};

const std::string kStrict = " -Wall -Wextra -Wpedantic -Werror";
const std::string kArmStubs = " -Wl,--start-group -lc -lnosys -Wl,--end-group";

// The bare-metal ARM builds: the handheld's ARM9 and a Cortex-M board.
std::vector<Compiler> ArmCompilers() {
    const std::string arm = "arm-none-eabi-gcc" + kStrict;
    return {{arm + " -mcpu=arm946e-s", false, kArmStubs},
            {arm + " -mcpu=cortex-m4 -mthumb", false, kArmStubs}};
}

// Builds the project with each compiler, runs what the host can run, and
// looks at the cross builds' symbol tables.
void BuildWithEach(const fs::path& folder, const Project& project,
                   const std::vector<Compiler>& compilers) {
    std::string files = " check.c other.c";
    for (const std::string& source : project.sources) files += " '" + source + "'";
    const std::string log = (folder / "cc.log").string();
    int compiled = 0;
    for (const Compiler& compiler : compilers) {
        SCOPED_TRACE(compiler.command);
        const std::string program = compiler.command.substr(0, compiler.command.find(' '));
        if (!HasCommand(program)) {
            ADD_FAILURE() << program << " is not installed (scripts/setup.sh installs it)";
            continue;
        }
        const std::string build = "cd '" + folder.string() + "' && " + compiler.command +
                                  " -o prog" + files + compiler.libraries + " >'" + log + "' 2>&1";
        // Every compiler gets its say, so that one run shows each that refuses.
        if (RunCommand(build) != 0) {
            ADD_FAILURE() << fixtures::ReadWholeFile(log);
            continue;
        }
        if (compiler.runs) {
            EXPECT_EQ(RunCommand("cd '" + folder.string() + "' && ./prog >'" + log + "' 2>&1"), 0)
                << fixtures::ReadWholeFile(log);
        } else {
            // Every array symbol at an address that is a multiple of 4.
            const std::string misaligned =
                "cd '" + folder.string() +
                "' && arm-none-eabi-nm prog | awk '$2 == \"R\" && $3 ~ /_(data|pal|map)$/' "
                ">'" +
                log + "'";
            ASSERT_EQ(RunCommand(misaligned), 0);
            const std::string symbols = fixtures::ReadWholeFile(log);
            int arrays = 0;
            std::istringstream lines(symbols);
            for (std::string address, type, name; lines >> address >> type >> name;) {
                ++arrays;
                EXPECT_EQ(std::stoul(address, nullptr, 16) % 4, 0u) << name;
            }
            EXPECT_EQ(arrays, project.arrayCount) << symbols;
        }
        ++compiled;
    }
    EXPECT_EQ(compiled, static_cast<int>(compilers.size()));
}

TEST(ModernPairCompiles, UnderEveryCompilerAndStandard) {
    const fixtures::ScratchFolder scratch;
    const fs::path& folder = scratch.Path();
    const Project project = WriteProject(folder, OutputKind::CSource);
    std::vector<Compiler> compilers;
    for (const char* cc : {"gcc", "clang"}) {
        for (const char* standard : {"c99", "c11", "c17", "c2x"}) {
            compilers.push_back({std::string(cc) + " -std=" + standard + kStrict, true, ""});
        }
    }
    compilers.push_back({"g++ -std=c++17 -x c++" + kStrict, true, ""});
    // Clang names every reserved identifier a program declares or defines:
    // C reserves a leading '_' at file scope, C++ also "__" anywhere.
    const std::string reserved = " -Wreserved-identifier -Wreserved-macro-identifier";
    compilers.push_back({"clang -std=c11" + kStrict + reserved, true, ""});
    compilers.push_back({"clang++ -std=c++17 -x c++" + kStrict + reserved, true, ""});
    for (const Compiler& arm : ArmCompilers()) compilers.push_back(arm);
    BuildWithEach(folder, project, compilers);
}

// The assembly sources, assembled by the host's GNU assembler (through gcc),
// Clang's own and the ARM one, linked beside C that includes their headers:
// the host programs compare every array with the binary export.
TEST(AssemblySourceLinks, BesideCThatIncludesItsHeader) {
    const fixtures::ScratchFolder scratch;
    const fs::path& folder = scratch.Path();
    const Project project = WriteProject(folder, OutputKind::Assembly);
    std::vector<Compiler> compilers = {{"gcc -std=c11" + kStrict, true, ""},
                                       {"clang -std=c17" + kStrict, true, ""}};
    for (const Compiler& arm : ArmCompilers()) compilers.push_back(arm);
    BuildWithEach(folder, project, compilers);
}

}  // namespace
}  // namespace kestrin
