// SPDX-License-Identifier: MIT
// Streams worked out by hand from the format, byte for byte.
#include <gtest/gtest.h>

#include "core/compress/compression.h"

namespace kestrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct GoldenCase {
    const char* name;
    CompressionMethod method;
    Bytes input;
    Bytes stream;
};

Bytes Repeat(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

// 0, 1, 2, ... counting modulo `period`.
Bytes Ramp(std::size_t count, std::size_t period) {
    Bytes bytes;
    for (std::size_t i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(i % period));
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

const GoldenCase kGolden[] = {
    // Header only: nothing to unpack.
    {"lz77_empty", CompressionMethod::Lz77, {}, {0x10, 0x00, 0x00, 0x00}},
    // AA literals (distance 1 is not allowed), then 4 bytes from 2 back:
    // flags 0010 0000, reference ((4 - 3) << 4 | (2 - 1) >> 8), (2 - 1) & 0xFF.
    {"lz77_six_equal",
     CompressionMethod::Lz77,
     Repeat(6, 'A'),
     {0x10, 0x06, 0x00, 0x00, 0x20, 'A', 'A', 0x10, 0x01, 0x00, 0x00, 0x00}},
    // Nine different bytes: a full group of eight literals, then a second flag byte.
    {"lz77_nine_literals",
     CompressionMethod::Lz77,
     {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'},
     {0x10, 0x09, 0x00, 0x00, 0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x00, 'I', 0x00}},
    // ABC, then 18 bytes from 3 back: flags 0001 0000, (18 - 3) << 4 = 0xF0, 3 - 1.
    {"lz77_longest_reference",
     CompressionMethod::Lz77,
     Ramp(21, 3),
     {0x10, 0x15, 0x00, 0x00, 0x10, 0x00, 0x01, 0x02, 0xF0, 0x02, 0x00, 0x00}},
    // A run of 3 (flag 0x80) and two literals (flag 0x01).
    {"rle_run_then_literals",
     CompressionMethod::Rle,
     {'A', 'A', 'A', 'B', 'C'},
     {0x30, 0x05, 0x00, 0x00, 0x80, 'A', 0x01, 'B', 'C', 0x00, 0x00, 0x00}},
    // The longest run: (130 - 3) | 0x80 = 0xFF.
    {"rle_run_of_130",
     CompressionMethod::Rle,
     Repeat(130, 'A'),
     {0x30, 0x82, 0x00, 0x00, 0xFF, 'A', 0x00, 0x00}},
    // 131 bytes cost 4 either as 130 + 1 literal or as 128 + 3: on a tie the
    // last block is the shorter one, and a run must be strictly cheaper.
    {"rle_run_of_131",
     CompressionMethod::Rle,
     Repeat(131, 'A'),
     {0x30, 0x83, 0x00, 0x00, 0xFF, 'A', 0x00, 'A'}},
    // 133 = 130 + 3: two runs, the second of the shortest length (flag 0x80).
    {"rle_run_of_133",
     CompressionMethod::Rle,
     Repeat(133, 'A'),
     {0x30, 0x85, 0x00, 0x00, 0xFF, 'A', 0x80, 'A'}},
    // Literals on both sides of a run of 4 (flag 0x81).
    {"rle_literals_around_a_run",
     CompressionMethod::Rle,
     {'B', 'C', 'A', 'A', 'A', 'A', 'D'},
     {0x30, 0x07, 0x00, 0x00, 0x01, 'B', 'C', 0x81, 'A', 0x00, 'D', 0x00}},
    {"rle_empty", CompressionMethod::Rle, {}, {0x30, 0x00, 0x00, 0x00}},
    // 129 different bytes: the longest literal block (flag 0x7F), then one more (0x00).
    {"rle_longest_literals", CompressionMethod::Rle, Ramp(129, 256),
     Concat({{0x30, 0x81, 0x00, 0x00, 0x7F}, Ramp(128, 256), {0x00, 0x80, 0x00}})},
    // B (once) is the 0-child, A the 1-child: size byte 4 / 2 - 1, root with
    // two leaves 0xC0. Bits 1110 from bit 31 down: word 0xE0000000.
    {"huffman8_two_symbols",
     CompressionMethod::Huffman8,
     {'A', 'A', 'A', 'B'},
     {0x28, 0x04, 0x00, 0x00, 0x01, 0xC0, 'B', 'A', 0x00, 0x00, 0x00, 0xE0}},
    // C (1) and B (2) merge first into N; N (3) is the root's 0-child, A (4) its
    // 1-child. Root 0x40 (1-child a leaf), pair 1: N = 0xC0 (children in pair
    // 2, offset 0, both leaves), A; pair 2: C, B; two bytes pad the table to 8
    // (size byte 3). Codes A 1, C 00, B 01: 1111 0101 00 -> 0xF5000000.
    {"huffman8_three_symbols",
     CompressionMethod::Huffman8,
     {'A', 'A', 'A', 'A', 'B', 'B', 'C'},
     {0x28, 0x07, 0x00, 0x00, 0x03, 0x40, 0xC0, 'A', 'C', 'B', 0x00, 0x00, 0x00, 0x00, 0x00, 0xF5}},
    // 32 codes of one bit fill exactly one word, and no empty word follows:
    // B (once) is 0, A is 1, so 31 ones and a zero make 0xFFFFFFFE.
    {"huffman8_one_full_word",
     CompressionMethod::Huffman8,
     Concat({Repeat(31, 'A'), {'B'}}),
     {0x28, 0x20, 0x00, 0x00, 0x01, 0xC0, 'B', 'A', 0xFE, 0xFF, 0xFF, 0xFF}},
    // One symbol: symbol 0, which never occurs, is added as the 0-child so the
    // tree has two leaves; 'Z' is code 1.
    {"huffman8_one_symbol",
     CompressionMethod::Huffman8,
     {'Z', 'Z'},
     {0x28, 0x02, 0x00, 0x00, 0x01, 0xC0, 0x00, 'Z', 0x00, 0x00, 0x00, 0xC0}},
    // No data: symbols 0 and 1 make the tree, and one empty word follows.
    {"huffman8_empty",
     CompressionMethod::Huffman8,
     {},
     {0x28, 0x00, 0x00, 0x00, 0x01, 0xC0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
    // 0x21 holds nibble 1, then nibble 2; equal counts, so the lower symbol is
    // the 0-child: bits 0 1 -> 0x40000000.
    {"huffman4_one_byte",
     CompressionMethod::Huffman4,
     {0x21},
     {0x24, 0x01, 0x00, 0x00, 0x01, 0xC0, 0x01, 0x02, 0x00, 0x00, 0x00, 0x40}},
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class GoldenStreamTest : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenStreamTest, MatchesTheHandWorkedBytes) {
    const GoldenCase& c = GetParam();
    EXPECT_EQ(Compress(c.method, c.input), c.stream);
}

TEST_P(GoldenStreamTest, TheCoreDecoderUnpacksTheHandWorkedBytes) {
    const GoldenCase& c = GetParam();
    EXPECT_EQ(Decompress(c.method, c.stream), c.input);
}

INSTANTIATE_TEST_SUITE_P(Streams, GoldenStreamTest, testing::ValuesIn(kGolden),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace kestrin
