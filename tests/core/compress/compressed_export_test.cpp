// SPDX-License-Identifier: MIT
// Compressed exports unpack, with the tests' own decoders, to exactly the
// uncompressed export of the same options: the binary files, or the bytes of
// the C arrays in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>

#include "compress/stream_decoders.h"
#include "core/files/export_target.h"
#include "core/plan/export_command.h"
#include "core/plan/shared_export.h"
#include "test_pictures.h"

namespace kestrin {
namespace {

// Runs each option set through the exporter into memory, once uncompressed and once per
// compression method, and compares the two results. The uncompressed export is the expected value,
// so no expected bytes are written out by hand. Binary files go straight to the stream decoder,
// while C arrays are first parsed from the source text and laid out as little-endian bytes.
// Palettes are compared as they stand. A shared two-picture set goes the same way, and the last
// test covers data one byte too large for a stream.
struct OptionSet {
    // Shown in the trace of a failed check, to tell which set was running.
    const char* reason;
    SourceImage image;
    ExportSettings settings;
};

// The indexed picture holds values 0 to 8, so it also fits the 4-bit depth. Its 8 x 8 blocks
// partly repeat: the block at column 3, row 1 starts with (6 + 3) % 9 = 0, like the one at the
// origin, which gives de-duplication something to merge.
std::vector<OptionSet> OptionSets() {
    const auto indexed = test::PictureIndexed(
        32, 24, 8, [](int x, int y) { return static_cast<std::uint8_t>((x / 4 + y / 8 * 3) % 9); });
    ExportSettings background;
    ExportSettings sprite;
    sprite.imageKind = ImageKind::Sprite;
    ExportSettings console;
    console.tiles.depth = TileDepth::Bits4;
    console.tiles.dedup = TileDedup::Flips;
    console.color.format = ColorFormat::Bgr555;
    console.output.cStyle = CStyle::Modern;
    ExportSettings trueColor;
    trueColor.trueColor = true;
    // 13 x 5 is 65 pixels, or 130 bytes at two bytes each, which is not a whole number of words.
    // The channels stay within a byte: 12 * 19 = 228 and 4 * 50 = 200.
    const auto direct = test::Picture24(13, 5, [](int x, int y) {
        return test::Color{static_cast<std::uint8_t>(x * 19), static_cast<std::uint8_t>(y * 50),
                           static_cast<std::uint8_t>(x < 6 ? 0 : 200)};
    });
    return {{"indexed background", indexed, background},
            {"indexed sprite", indexed, sprite},
            {"packed de-duplicated modern background", indexed, console},
            {"RGB565 pixels", direct, background},
            {"0x00RRGGBB pixels", direct, trueColor}};
}

constexpr CompressionMethod kMethods[] = {CompressionMethod::Lz77, CompressionMethod::Rle,
                                          CompressionMethod::Huffman8, CompressionMethod::Huffman4};
// Header byte expected from the method at the same index in kMethods; the two arrays must keep the
// same order and length.
constexpr std::uint8_t kTypes[] = {0x10, 0x30, 0x28, 0x24};

std::vector<std::uint8_t> Bytes(const std::string& contents) {
    return {contents.begin(), contents.end()};
}

// Works on copies of the image and settings, so that each run starts from the same set whatever an
// earlier export did.
MemoryTarget Export(const OptionSet& set, OutputKind output, CompressionMethod method) {
    SourceImage image = set.image;
    ExportSettings settings = set.settings;
    settings.outputKind = output;
    settings.output.compression = method;
    MemoryTarget target;
    const ExportResult result = RunExport(image, "pic", settings, target);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(result.written) << result.message;
    return target;
}

// Checks the type byte and the padding to whole words on the way, so callers need only compare the
// data. Both checks are non-fatal and the decoded bytes are returned even when one fails.
std::vector<std::uint8_t> Unpacked(const std::string& stream, std::uint8_t type) {
    const test::DecodedStream decoded = test::DecodeStream(Bytes(stream));
    EXPECT_EQ(decoded.type, type);
    EXPECT_EQ(stream.size() % 4, 0u);
    return decoded.data;
}

TEST(CompressedExport, BinaryFilesUnpackToTheUncompressedOnes) {
    for (const OptionSet& set : OptionSets()) {
        const MemoryTarget plain = Export(set, OutputKind::Binary, CompressionMethod::None);
        for (std::size_t m = 0; m < std::size(kMethods); ++m) {
            // The cast makes the type print as a number, in decimal: 0x10 appears as 16. A bare
            // uint8_t would print as a character.
            SCOPED_TRACE(testing::Message() << set.reason << ", type " << int(kTypes[m]));
            const MemoryTarget packed = Export(set, OutputKind::Binary, kMethods[m]);
            // Fatal on a mismatch, since the loop below looks up the plain export's names in the
            // packed one.
            ASSERT_EQ(packed.FileNames(), plain.FileNames());
            for (const std::string& name : plain.FileNames()) {
                if (name.ends_with(".pal")) {
                    EXPECT_EQ(packed.Contents(name), plain.Contents(name));
                } else {
                    EXPECT_EQ(Unpacked(packed.Contents(name), kTypes[m]),
                              Bytes(plain.Contents(name)))
                        << name;
                }
            }
        }
    }
}

// The values of array `array` in C text: "0x%X," tokens up to its "};".
std::vector<std::uint32_t> ArrayValues(const std::string& source, const std::string& array) {
    // The bracket is part of the search, so a longer name that merely begins with the array's name
    // does not match.
    const std::size_t open = source.find(array + "[");
    EXPECT_NE(open, std::string::npos) << array;
    // The failed check above does not stop the function, and the searches below need a valid
    // start.
    if (open == std::string::npos) return {};
    // Searching for the opening brace from the name onward skips the array size, which must not be
    // taken for a value.
    const std::size_t begin = source.find("= {", open);
    const std::size_t end = source.find("};", begin);
    std::vector<std::uint32_t> values;
    const std::string body = source.substr(begin + 3, end - begin - 3);
    // Needs upper-case digits and a comma after each value, the last one included. Static, so the
    // pattern is compiled once.
    static const std::regex hex("0x([0-9A-F]+),");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), hex);
         it != std::sregex_iterator(); ++it) {
        values.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
    }
    return values;
}

// Emits the low bytesEach bytes of each value, lowest first: 0x1234 with 2 gives 34 12. For a
// stream stored as words, 0x00000610 with 4 gives 10 06 00 00, which puts the type byte back in
// front.
std::vector<std::uint8_t> LittleEndian(const std::vector<std::uint32_t>& values, int bytesEach) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t value : values) {
        for (int b = 0; b < bytesEach; ++b)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
    }
    return bytes;
}

TEST(CompressedExport, CArraysAreWordsThatUnpackToTheArraysBytes) {
    for (const OptionSet& set : OptionSets()) {
        const MemoryTarget plain = Export(set, OutputKind::CSource, CompressionMethod::None);
        const std::string& plainSource = plain.Contents("pic.c");
        // The 0x00RRGGBB array of the classic pair is defined in the header.
        const std::string& plainData =
            set.settings.trueColor ? plain.Contents("pic.h") : plainSource;
        const bool indexed = set.image.IsIndexed();
        // Element width of the uncompressed array: bytes for tiles, also when packed to 4 bits,
        // two bytes for RGB565 and four for 0x00RRGGBB. A wrong width would change the expected
        // length.
        const int dataBytes = indexed ? 1 : set.settings.trueColor ? 4 : 2;
        const bool background = indexed && set.settings.imageKind == ImageKind::Background;
        for (std::size_t m = 0; m < std::size(kMethods); ++m) {
            SCOPED_TRACE(testing::Message() << set.reason << ", type " << int(kTypes[m]));
            const MemoryTarget packed = Export(set, OutputKind::CSource, kMethods[m]);
            const std::string& source = packed.Contents("pic.c");
            const std::string& header = packed.Contents("pic.h");
            // Read from the source file for each set, including the one whose uncompressed array
            // stands in the header.
            const std::vector<std::uint32_t> data = ArrayValues(source, "pic_data");
            // The temporary byte vector lives until the end of the full expression, so the string
            // can copy from its pointer. The length is passed explicitly because streams contain
            // zero bytes.
            EXPECT_EQ(
                Unpacked(std::string(reinterpret_cast<const char*>(LittleEndian(data, 4).data()),
                                     data.size() * 4),
                         kTypes[m]),
                LittleEndian(ArrayValues(plainData, "pic_data"), dataBytes));
            const bool modern = set.settings.output.cStyle == CStyle::Modern;
            const std::string u32 = modern ? "uint32_t" : "u32";
            // The declared size must equal the number of words parsed from the definition, which
            // ties header and source together.
            EXPECT_NE(header.find("extern const " + u32 + " pic_data[" +
                                  std::to_string(data.size()) + "];"),
                      std::string::npos)
                << header;
            if (!modern) {
                EXPECT_NE(header.find("typedef unsigned int u32;\n"), std::string::npos);
            }
            if (indexed) {
                EXPECT_EQ(ArrayValues(source, "pic_pal"), ArrayValues(plainSource, "pic_pal"));
            }
            // Only indexed backgrounds have a map; its uncompressed entries are two bytes wide.
            if (background) {
                const std::vector<std::uint32_t> map = ArrayValues(source, "pic_map");
                EXPECT_EQ(
                    Unpacked(std::string(reinterpret_cast<const char*>(LittleEndian(map, 4).data()),
                                         map.size() * 4),
                             kTypes[m]),
                    LittleEndian(ArrayValues(plainSource, "pic_map"), 2));
            }
        }
    }
}

// A shared set: the tiles and each picture's map are streams of the
// uncompressed set's, the palette stays raw, in binary and in C.
TEST(CompressedExport, ASharedSetUnpacksToTheUncompressedOne) {
    // Each picture is eight flat 8 x 8 blocks with values 0 to 4. Seed 1 gives rows 0 1 2 3 and 1
    // 2 3 4, seed 3 gives 0 1 2 3 and 3 4 0 1, so blocks repeat within and across the pictures.
    const auto picture = [](const std::string& name, int seed) {
        return test::PictureIndexed(
            32, 16, 8,
            [seed](int x, int y) { return static_cast<std::uint8_t>((x / 8 + y / 8 * seed) % 5); },
            {}, name);
    };
    // Builds fresh pictures on each call, so the exports compared differ only in the arguments.
    const auto shared = [&](OutputKind kind, CompressionMethod method, CStyle style) {
        std::vector<SourceImage> images = {picture("a", 1), picture("b", 3)};
        ExportSettings settings;
        settings.outputKind = kind;
        settings.tiles.dedup = TileDedup::Exact;
        settings.output.compression = method;
        settings.output.cStyle = style;
        MemoryTarget target;
        const ExportResult result = RunSharedExport(images, "set", settings, target);
        EXPECT_TRUE(result.written) << result.message;
        return target;
    };
    const MemoryTarget plain = shared(OutputKind::Binary, CompressionMethod::None, CStyle::Classic);
    const MemoryTarget plainC =
        shared(OutputKind::CSource, CompressionMethod::None, CStyle::Modern);
    for (std::size_t m = 0; m < std::size(kMethods); ++m) {
        SCOPED_TRACE(testing::Message() << "type " << int(kTypes[m]));
        const MemoryTarget packed = shared(OutputKind::Binary, kMethods[m], CStyle::Classic);
        // One tile file and one palette serve both pictures, and each picture has a map of its
        // own. The order of names matters here.
        ASSERT_EQ(packed.FileNames(),
                  (std::vector<std::string>{"set.bin", "set.pal", "a.map", "b.map"}));
        for (const std::string& name : plain.FileNames()) {
            if (name.ends_with(".pal")) {
                EXPECT_EQ(packed.Contents(name), plain.Contents(name));
            } else {
                EXPECT_EQ(Unpacked(packed.Contents(name), kTypes[m]), Bytes(plain.Contents(name)))
                    << name;
            }
        }
        const MemoryTarget packedC = shared(OutputKind::CSource, kMethods[m], CStyle::Modern);
        const std::string& source = packedC.Contents("set.c");
        // Pairs each array with its uncompressed element width: one byte for tiles, two for map
        // entries.
        for (const auto& [array, bytesEach] :
             {std::pair<std::string, int>{"set_data", 1}, {"a_map", 2}, {"b_map", 2}}) {
            const std::vector<std::uint32_t> words = ArrayValues(source, array);
            EXPECT_EQ(
                Unpacked(std::string(reinterpret_cast<const char*>(LittleEndian(words, 4).data()),
                                     words.size() * 4),
                         kTypes[m]),
                LittleEndian(ArrayValues(plainC.Contents("set.c"), array), bytesEach))
                << array;
        }
        EXPECT_EQ(ArrayValues(source, "set_pal"), ArrayValues(plainC.Contents("set.c"), "set_pal"));
        EXPECT_NE(packedC.Contents("set.h").find("extern const uint32_t b_map["),
                  std::string::npos);
    }
}

TEST(CompressedExport, RefusesDataTooLargeForTheHeaderNamingTheFile) {
    // 4096 x 4096 at 8 bits: 2^24 bytes of tiles, one more than a stream holds.
    SourceImage image = test::EmptyPicture(4096, 4096, 8, "big");
    // 256 entries of four bytes fill the 1024-byte palette.
    image.paletteCount = 256;
    image.palette = std::vector<std::uint8_t>(1024, 0);
    // A single repeated value would pack into far less than the limit, so the refusal has to
    // depend on the unpacked size. Starting the product with size_t computes it in that type.
    image.pixels = std::vector<std::uint8_t>(std::size_t{4096} * 4096, 7);
    const struct {
        OutputKind output;
        const char* message;
    } cases[] = {
        {OutputKind::Binary,
         "big.bin에 들어갈 데이터가 16777216바이트입니다. 압축 스트림에는 16777215바이트까지만 "
         "들어갑니다."},
        // The C pair's streams are arrays of its source file.
        {OutputKind::CSource,
         "big.c에 들어갈 데이터가 16777216바이트입니다. 압축 스트림에는 16777215바이트까지만 "
         "들어갑니다."},
    };
    for (const auto& c : cases) {
        ExportSettings settings;
        settings.outputKind = c.output;
        settings.output.compression = CompressionMethod::Rle;
        MemoryTarget target;
        // Each case exports its own copy, leaving the large picture unchanged for the next one.
        SourceImage copy = image;
        const ExportResult result = RunExport(copy, "big", settings, target);
        EXPECT_FALSE(result.written);
        EXPECT_EQ(result.message, c.message);
        // A refused export must leave the target uncommitted, not just report failure.
        EXPECT_FALSE(target.Committed());
    }
}

}  // namespace
}  // namespace kestrin
