// SPDX-License-Identifier: MIT
// The assembly form: golden files worked out by hand, a reader of the source
// written from the GNU assembler's directives that rebuilds each array's
// bytes and compares them with the binary export, and the objects that the
// host's assembler and the ARM one make of it, byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <sstream>

#include "core/plan/export_command.h"
#include "scratch_files.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

using test::Color;

// Exports a picture in the requested form to memory, the first step of the tests here. Golden
// tests compare the resulting text with lines written by hand. The byte tests pass it through
// ReadAssembly, cut out arrays by label with ArrayBytes and compare them with a binary export of
// the same picture and settings; the last test also assembles it. The copy is needed because
// RunExport takes a non-const picture, and a failed export is recorded without stopping, so the
// caller still gets a target.
MemoryTarget Exported(const SourceImage& image, ExportSettings settings, OutputKind kind) {
    settings.outputKind = kind;
    MemoryTarget target;
    SourceImage copy = image;
    const ExportResult result = RunExport(copy, image.name, settings, target);
    EXPECT_TRUE(result.written) << result.message;
    return target;
}

std::string AsmOf(const SourceImage& image, const ExportSettings& settings) {
    const MemoryTarget target = Exported(image, settings, OutputKind::Assembly);
    // The order matters in this comparison: the source is listed before the header.
    EXPECT_EQ(target.FileNames(), (std::vector<std::string>{image.name + ".s", image.name + ".h"}));
    return target.Contents(image.name + ".s");
}

constexpr const char* kOpening =
    "/* Written by Kestrin; declared in the header of the same name. */\n"
    "\t.section .rodata\n";
// The empty note section tells the linker that the object needs no executable stack. It is written
// %progbits because @ starts a comment in ARM assembly.
constexpr const char* kClosing = "\n\t.section .note.GNU-stack,\"\",%progbits\n";

// The byte count is given by the caller and not derived from the lines, so a wrong .size in the
// export cannot be hidden by the same mistake here.
std::string Array(const std::string& label, const std::string& lines, int bytes) {
    return "\n\t.balign 4\n\t.global " + label + "\n\t.type " + label + ", %object\n" + label +
           ":\n" + lines + "\t.size " + label + ", " + std::to_string(bytes) + "\n";
}

TEST(AssemblyGolden, WorkedExampleIsOneLineOfWords) {
    // Red, green, blue; white, black, (0x12, 0x34, 0x56) as RGB565:
    // 0x12 >> 3 = 2, 0x34 >> 2 = 13, 0x56 >> 3 = 10: 2 << 11 | 13 << 5 | 10 = 0x11AA.
    EXPECT_EQ(AsmOf(test::WorkedExample("ex"), {}),
              std::string(kOpening) +
                  Array("ex_data", "\t.2byte 0xF800,0x7E0,0x1F,0xFFFF,0x0,0x11AA\n", 12) +
                  kClosing);
}

TEST(AssemblyGolden, TrueColourIsWordsOfRedGreenBlue) {
    ExportSettings settings;
    settings.trueColor = true;
    // Six pixels of 4 bytes make 24. Red is the highest of the three bytes, so (0x12, 0x34, 0x56)
    // is 0x123456.
    EXPECT_EQ(AsmOf(test::WorkedExample("ex"), settings),
              std::string(kOpening) +
                  Array("ex_data", "\t.4byte 0xFF0000,0xFF00,0xFF,0xFFFFFF,0x0,0x123456\n", 24) +
                  kClosing);
}

TEST(AssemblyGolden, SpriteTilesEightBytesALineAndItsPalette) {
    // Indices (x + y) % 2 become 1 and 2; word 0 is the transparent slot, then
    // black and white.
    ExportSettings settings;
    settings.imageKind = ImageKind::Sprite;
    const SourceImage image = test::PictureIndexed(
        8, 8, 1, [](int x, int y) { return static_cast<std::uint8_t>((x + y) % 2); },
        {{0, 0, 0}, {255, 255, 255}}, "spr");
    std::string tile;
    for (int row = 0; row < 8; ++row) {
        // In even rows x = 0 has index 0, stored as 1; in odd rows it has index 1, stored as 2.
        // Eight rows of eight bytes give the 64 below.
        tile += row % 2 == 0 ? "\t.byte 0x1,0x2,0x1,0x2,0x1,0x2,0x1,0x2\n"
                             : "\t.byte 0x2,0x1,0x2,0x1,0x2,0x1,0x2,0x1\n";
    }
    EXPECT_EQ(AsmOf(image, settings), std::string(kOpening) + Array("spr_data", tile, 64) +
                                          Array("spr_pal", "\t.2byte 0x0,0x0,0xFFFF\n", 6) +
                                          kClosing);
}

TEST(AssemblyGolden, CompressedArraysAreWords) {
    // 64 zero bytes in one RLE run: header 0x30 | 64 << 8, flag 0x80 | (64 - 3)
    // = 0xBD and the byte 0, padded: words 0x4030 and 0xBD. The map's two zero
    // bytes are too few for a run: header 0x230, flag 0x01 (two literals), 0,
    // 0, padded: words 0x230 and 0x1.
    ExportSettings settings;
    settings.output.compression = CompressionMethod::Rle;
    const SourceImage image = test::PictureIndexed(
        8, 8, 1, [](int, int) { return std::uint8_t{0}; }, {{0, 0, 0}, {255, 255, 255}});
    // The palette stays as plain 2-byte values beside the two compressed arrays. The sizes include
    // padding: 4 header bytes, 2 of data and 2 of padding make 8 for the pixels.
    EXPECT_EQ(AsmOf(image, settings), std::string(kOpening) +
                                          Array("pic_data", "\t.4byte 0x4030,0xBD\n", 8) +
                                          Array("pic_pal", "\t.2byte 0x0,0xFFFF\n", 4) +
                                          Array("pic_map", "\t.4byte 0x230,0x1\n", 8) + kClosing);
}

TEST(AssemblyGolden, TheHeaderIsTheModernPairs) {
    const SourceImage image = test::PictureIndexed(
        16, 8, 2, [](int x, int y) { return static_cast<std::uint8_t>((x + y) % 4); }, {},
        "2 my-pic");
    ExportSettings modern;
    modern.output.cStyle = CStyle::Modern;
    const MemoryTarget pair = Exported(image, modern, OutputKind::CSource);
    // The default settings are used on purpose: the header must match the modern pair's without
    // that style being chosen.
    const MemoryTarget assembly = Exported(image, {}, OutputKind::Assembly);
    EXPECT_EQ(assembly.Contents("2 my-pic.h"), pair.Contents("2 my-pic.h"));
    // Spaces and dashes in the name become underscores, and a leading digit gets the prefix img_,
    // since a label must be a valid C identifier. The file name keeps its original spelling.
    EXPECT_NE(assembly.Contents("2 my-pic.s").find("\n\t.global img_2_my_pic_map\n"),
              std::string::npos);
}

TEST(AssemblyReport, NamesTheSourceAndTheHeader) {
    SourceImage image = test::WorkedExample("ex");
    ExportSettings settings;
    settings.outputKind = OutputKind::Assembly;
    MemoryTarget target;
    // The files are named after the export name title, not after the picture's own name ex.
    EXPECT_EQ(RunExport(image, "title", settings, target).message,
              "title.s와 title.h으로 변환이 완료 되었습니다");
}

// The .rodata section that the source describes, read line by line: `.balign 4`
// pads with zeros to the next multiple of 4, a label marks where its array
// starts, and `.byte`, `.2byte` and `.4byte` append their comma-separated
// values as little-endian numbers of 1, 2 and 4 bytes. Anything else in the
// section fails the test, so that the reader cannot overlook what it does not know.
struct Section {
    std::string bytes;
    // Offset in bytes at which each label stands.
    std::map<std::string, std::size_t> labels;
    // Length as declared by .size, kept apart from the bytes actually read.
    std::map<std::string, std::size_t> sizes;
    // In order of appearance, so that the order of the arrays can be checked too.
    std::vector<std::string> globals;
};

Section ReadAssembly(const std::string& source) {
    Section section;
    std::istringstream lines(source);
    bool inRodata = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.starts_with("/*")) continue;
        if (line.starts_with("\t.section ")) {
            // Compared as a whole line, so a section with another name or with flags does not
            // count as .rodata.
            inRodata = line == "\t.section .rodata";
            continue;
        }
        // Catches data placed before the first section or after the closing note.
        EXPECT_TRUE(inRodata) << line;
        if (line == "\t.balign 4") {
            while (section.bytes.size() % 4 != 0) section.bytes.push_back('\0');
        } else if (line.starts_with("\t.global ")) {
            // The 9 skips the tab, .global and the space; the 7 further down does the same for
            // .size.
            section.globals.push_back(line.substr(9));
        } else if (line.starts_with("\t.type ")) {
            EXPECT_TRUE(line.ends_with(", %object")) << line;
        } else if (line.starts_with("\t.size ")) {
            const std::size_t comma = line.find(", ");
            section.sizes[line.substr(7, comma - 7)] = std::stoul(line.substr(comma + 2));
        } else if (line.back() == ':') {
            // The offset is right only because .balign comes before the label. Padding after it
            // would shift the array away from its recorded start.
            section.labels[line.substr(0, line.size() - 1)] = section.bytes.size();
        } else {
            const std::size_t space = line.find(' ');
            const std::string directive = line.substr(0, space);
            const int width = directive == "\t.byte"    ? 1
                              : directive == "\t.2byte" ? 2
                              : directive == "\t.4byte" ? 4
                                                        : 0;
            EXPECT_NE(width, 0) << line;
            // An unknown directive has already failed the test. Its values are skipped because
            // their width is not known.
            if (width == 0) continue;
            const char* next = line.data() + space + 1;
            const char* const end = line.data() + line.size();
            int count = 0;
            while (next < end) {
                EXPECT_EQ(std::string(next, 2), "0x") << line;
                std::uint64_t value = 0;
                // from_chars does not accept a 0x prefix, so parsing starts two characters further
                // on.
                const auto parsed = std::from_chars(next + 2, end, value, 16);
                // A value must fit its directive: below 65,536 for .2byte. The 64-bit type leaves
                // room for the shift by 32 that .4byte needs.
                EXPECT_LT(value, std::uint64_t{1} << (8 * width)) << line;
                for (int b = 0; b < width; ++b) {
                    // Lowest byte first: .2byte 0x11AA adds AA, then 11.
                    section.bytes.push_back(static_cast<char>(value >> (8 * b)));
                }
                ++count;
                // After the last value this points one past the end, which also ends the loop.
                next = parsed.ptr + 1;  // past the comma
            }
            EXPECT_LE(count, 8) << line;
        }
    }
    return section;
}

std::string ArrayBytes(const Section& section, const std::string& label) {
    const auto at = section.labels.find(label);
    const auto size = section.sizes.find(label);
    // Returns an empty string after recording the failure, so the caller's comparison goes on
    // without touching a missing entry.
    if (at == section.labels.end() || size == section.sizes.end()) {
        ADD_FAILURE() << "no array " << label;
        return {};
    }
    EXPECT_EQ(at->second % 4, 0u) << label;
    // Cut by the declared size, so a .size that is too small or too large shows up as a difference
    // from the binary file.
    return section.bytes.substr(at->second, size->second);
}

// A 0x00RRGGBB array's bytes in memory, from the binary file's triples.
std::string WordsOfTriples(const std::string& triples) {
    std::string words;
    for (std::size_t at = 0; at + 2 < triples.size(); at += 3) {
        // Little-endian order reverses the triple and puts the zero top byte last: 12 34 56
        // becomes 56 34 12 00.
        words += {triples[at + 2], triples[at + 1], triples[at], '\0'};
    }
    return words;
}

// The bytes in memory of a C array of 32-bit words, from the modern pair's text.
std::string CWords(const std::string& source, const std::string& array) {
    // The leading space and the bracket keep the search from stopping at a longer name that
    // contains this one.
    const std::size_t open = source.find(" " + array + "[");
    const std::size_t begin = source.find("= {\n", open) + 4;
    const std::size_t end = source.find("};", begin);
    std::string bytes;
    std::istringstream values(source.substr(begin, end - begin));
    for (std::string line; std::getline(values, line);) {
        // Comment lines may contain hex numbers that are not data.
        if (line.starts_with("/*")) continue;
        for (std::size_t at = line.find("0x"); at != std::string::npos;
             at = line.find("0x", at + 2)) {
            // stoul stops at the comma after the digits, so the rest of the line does no harm.
            const std::uint32_t word =
                static_cast<std::uint32_t>(std::stoul(line.substr(at + 2), nullptr, 16));
            for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>(word >> (8 * b)));
        }
    }
    return bytes;
}

struct OptionSet {
    const char* reason;
    SourceImage image;
    ExportSettings settings;
};

std::vector<OptionSet> OptionSets() {
    // The casts wrap at 256, which spreads the colours. The product is taken before the exclusive
    // or: at (2, 3) green is 2 ^ 15 = 13.
    const auto colorAt = [](int x, int y) {
        return Color{static_cast<std::uint8_t>(x * 37 + y), static_cast<std::uint8_t>(x ^ y * 5),
                     static_cast<std::uint8_t>(200 - y * 3)};
    };
    const auto indexAt = [](int x, int y) { return static_cast<std::uint8_t>((x * 3 + y) % 16); };
    std::vector<OptionSet> sets;
    // Every set starts from default settings, and configure changes just what the case is about.
    const auto add = [&](const char* reason, SourceImage image, auto configure) {
        ExportSettings settings;
        configure(settings);
        sets.push_back({reason, std::move(image), settings});
    };
    add("RGB565 rows of 11, lines running across them", test::Picture24(11, 5, colorAt),
        [](ExportSettings&) {});
    add("true colour", test::Picture24(9, 4, colorAt),
        [](ExportSettings& s) { s.trueColor = true; });
    SourceImage keyed = test::Picture24(8, 6, colorAt);
    // Takes the colour of a pixel that is in the picture, here (77, 13, 191), so the transparent
    // case really occurs.
    keyed.transparent = {colorAt(2, 3).red, colorAt(2, 3).green, colorAt(2, 3).blue};
    add("BGR555 with bit 15 but on the transparent colour", keyed,
        [](ExportSettings& s) { s.color.format = ColorFormat::Bgr555a; });
    add("16-bit words",
        test::PictureWords(5, 3, 16, [](int x, int y) { return std::uint32_t(x * 977 + y * 31); }),
        [](ExportSettings&) {});
    SourceImage sprite = test::PictureIndexed(
        16, 8, 8, [](int x, int y) { return static_cast<std::uint8_t>(x * 17 + y * 3); });
    sprite.transparent = {3, 0x80, 252};
    add("an 8-bit sprite with a transparent colour", sprite,
        [](ExportSettings& s) { s.imageKind = ImageKind::Sprite; });
    add("4-bit tiles, mirrored ones stored once, BGR555", test::PictureIndexed(32, 16, 4, indexAt),
        [](ExportSettings& s) {
            s.tiles.depth = TileDepth::Bits4;
            s.tiles.dedup = TileDedup::Flips;
            s.color.format = ColorFormat::Bgr555;
        });
    add("LZ77 streams", test::PictureIndexed(24, 16, 2, indexAt),
        [](ExportSettings& s) { s.output.compression = CompressionMethod::Lz77; });
    add("Huffman of true colour", test::Picture24(7, 3, colorAt), [](ExportSettings& s) {
        s.trueColor = true;
        s.output.compression = CompressionMethod::Huffman8;
    });
    // 2056 x 2048 pixels are 257 x 256 = 65,792 tiles of 8 x 8, so map numbers run past 16 bits:
    // tile 65,536 is stored as 0.
    add("map numbers past 65,535 keep their low 16 bits, as in the binary map",
        test::PictureIndexed(2056, 2048, 1, [](int, int) { return std::uint8_t{1}; }),
        [](ExportSettings&) {});
    return sets;
}

TEST(AssemblyBytes, EachArrayHoldsTheBinaryExportsBytes) {
    for (const OptionSet& set : OptionSets()) {
        SCOPED_TRACE(set.reason);
        const Section section = ReadAssembly(AsmOf(set.image, set.settings));
        const MemoryTarget binary = Exported(set.image, set.settings, OutputKind::Binary);
        // True colour is words, as in the C pair, where a binary file has
        // triples: a stream of it unpacks to the words.
        std::string data = binary.Contents("pic.bin");
        // An indexed picture keeps its binary data as the expectation, even if true colour is set.
        if (set.settings.trueColor && !set.image.IsIndexed()) {
            ExportSettings modern = set.settings;
            modern.output.cStyle = CStyle::Modern;
            // Uncompressed triples can be widened directly. A compressed stream was packed from
            // different input, so the expected stream is read from the C export.
            data = set.settings.output.compression == CompressionMethod::None
                       ? WordsOfTriples(data)
                       : CWords(Exported(set.image, modern, OutputKind::CSource).Contents("pic.c"),
                                "pic_data");
        }
        EXPECT_EQ(ArrayBytes(section, "pic_data"), data);
        std::vector<std::string> labels = {"pic_data"};
        for (const auto& [label, file] :
             {std::pair{"pic_pal", "pic.pal"}, {"pic_map", "pic.map"}}) {
            const std::vector<std::string>& files = binary.FileNames();
            const bool present = std::find(files.begin(), files.end(), file) != files.end();
            // Checked in both directions: a label without a binary file is as wrong as a file
            // without its label.
            EXPECT_EQ(section.labels.contains(label), present) << label;
            if (!present) continue;
            labels.push_back(label);
            EXPECT_EQ(ArrayBytes(section, label), binary.Contents(file)) << label;
        }
        // Equality also rules out additional global symbols and fixes the order as data, palette,
        // map.
        EXPECT_EQ(section.globals, labels);
    }
}

int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // system returns a wait status, not the exit code. A shell that did not exit normally gives
    // -1, which the caller's comparison with 0 rejects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What each assembler makes of the source: its .rodata section, dumped by
// the matching objcopy, is the section the reader rebuilt.
TEST(AssemblyAssembles, HostAndArmObjectsHoldTheSameBytes) {
    const fixtures::ScratchFolder scratch;
    const std::string folder = scratch.Path().string();
    const struct {
        const char* assembler;
        const char* objcopy;
    } tools[] = {{"as", "objcopy"}, {"arm-none-eabi-as", "arm-none-eabi-objcopy"}};
    for (const OptionSet& set : OptionSets()) {
        SCOPED_TRACE(set.reason);
        const std::string source = AsmOf(set.image, set.settings);
        const Section section = ReadAssembly(source);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the assembler reads it.
        std::ofstream(scratch / "pic.s") << source;
        for (const auto& tool : tools) {
            SCOPED_TRACE(tool.assembler);
            const std::string log = folder + "/as.log";
            // Stops the test on failure, because the object and dump names are reused and an
            // earlier round's rodata.bin could be compared by mistake. An assembler that is not
            // installed also fails here. Warnings count as errors, and the log is printed with the
            // failure.
            ASSERT_EQ(
                RunCommand("cd '" + folder + "' && " + tool.assembler +
                           " --fatal-warnings -o pic.o pic.s >'" + log + "' 2>&1 && " +
                           tool.objcopy + " -O binary --only-section=.rodata pic.o rodata.bin >>'" +
                           log + "' 2>&1"),
                0)
                << fixtures::ReadWholeFile(log);
            EXPECT_EQ(fixtures::ReadWholeFile(scratch / "rodata.bin"), section.bytes);
        }
    }
}

}  // namespace
}  // namespace kestrin
