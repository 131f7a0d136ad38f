// SPDX-License-Identifier: MIT
// The core's own stream decoders, which the preview unpacks with: named good
// and bad streams worked out by hand, the encoders' output read back, and
// damaged streams that must come back as errors.
#include <gtest/gtest.h>

#include "compress_inputs.h"
#include "core/compress/compression.h"
#include "core/support/error.h"

namespace kestrin {
namespace {

using test::ByteVector;

struct StreamCase {
    const char* name;
    CompressionMethod method;
    ByteVector stream;
    // What it unpacks to; for a bad stream, empty.
    ByteVector data;
    // For a bad stream: the error's kind.
    std::optional<ErrorKind> refusal;
};

constexpr CompressionMethod kLz77 = CompressionMethod::Lz77;
constexpr CompressionMethod kRle = CompressionMethod::Rle;
constexpr CompressionMethod kHuffman8 = CompressionMethod::Huffman8;
constexpr CompressionMethod kHuffman4 = CompressionMethod::Huffman4;
constexpr ErrorKind kTruncated = ErrorKind::Truncated;
constexpr ErrorKind kMalformed = ErrorKind::Malformed;

const StreamCase kStreams[] = {
    // Flags 0010 0000: AA and BB, then 4 bytes from 2 back, which reach into
    // the bytes the reference itself makes.
    {"lz77.good.overlapping-reference",
     kLz77,
     {0x10, 0x06, 0x00, 0x00, 0x20, 0xAA, 0xBB, 0x10, 0x01},
     {0xAA, 0xBB, 0xAA, 0xBB, 0xAA, 0xBB},
     {}},
    // Distance 1, which the work-memory routine reads as a run.
    {"lz77.good.reference-one-back",
     kLz77,
     {0x10, 0x04, 0x00, 0x00, 0x40, 0xAA, 0x00, 0x00},
     {0xAA, 0xAA, 0xAA, 0xAA},
     {}},
    // The size is reached in the middle of a flag byte: its other bits and
    // whatever follows are never read.
    {"lz77.good.bytes-after-the-size",
     kLz77,
     {0x10, 0x01, 0x00, 0x00, 0x7F, 0x55, 0xFF, 0xFF},
     {0x55},
     {}},
    {"lz77.good.empty", kLz77, {0x10, 0x00, 0x00, 0x00}, {}, {}},
    {"lz77.bad.no-header", kLz77, {}, {}, kTruncated},
    {"lz77.bad.header-cut-short", kLz77, {0x10, 0x01, 0x00}, {}, kTruncated},
    {"lz77.bad.rle-header", kLz77, {0x30, 0x00, 0x00, 0x00}, {}, kMalformed},
    {"lz77.bad.no-flag-byte", kLz77, {0x10, 0x01, 0x00, 0x00}, {}, kTruncated},
    {"lz77.bad.eof-in-literals", kLz77, {0x10, 0x03, 0x00, 0x00, 0x00, 0xAA}, {}, kTruncated},
    {"lz77.bad.eof-inside-reference",
     kLz77,
     {0x10, 0x05, 0x00, 0x00, 0x40, 0xAA, 0x10},
     {},
     kTruncated},
    {"lz77.bad.reference-before-the-start",
     kLz77,
     {0x10, 0x04, 0x00, 0x00, 0x80, 0x00, 0x00},
     {},
     kMalformed},
    // One literal, then 3 from 2 back, where only one byte is there.
    {"lz77.bad.reference-two-back-after-one-byte",
     kLz77,
     {0x10, 0x04, 0x00, 0x00, 0x40, 0xAA, 0x00, 0x01},
     {},
     kMalformed},
    {"lz77.bad.reference-past-the-size",
     kLz77,
     {0x10, 0x03, 0x00, 0x00, 0x40, 0xAA, 0x00, 0x00},
     {},
     kMalformed},

    {"rle.good.run-and-literals",
     kRle,
     {0x30, 0x05, 0x00, 0x00, 0x80, 'A', 0x01, 'B', 'C', 0x00, 0x00, 0x00},
     {'A', 'A', 'A', 'B', 'C'},
     {}},
    {"rle.good.empty", kRle, {0x30, 0x00, 0x00, 0x00}, {}, {}},
    {"rle.bad.lz77-header", kRle, {0x10, 0x00, 0x00, 0x00}, {}, kMalformed},
    {"rle.bad.header-cut-short", kRle, {0x30}, {}, kTruncated},
    {"rle.bad.no-block", kRle, {0x30, 0x02, 0x00, 0x00}, {}, kTruncated},
    {"rle.bad.eof-before-run-byte", kRle, {0x30, 0x03, 0x00, 0x00, 0x80}, {}, kTruncated},
    {"rle.bad.eof-in-literals", kRle, {0x30, 0x03, 0x00, 0x00, 0x02, 'A', 'B'}, {}, kTruncated},
    {"rle.bad.run-past-the-size", kRle, {0x30, 0x02, 0x00, 0x00, 0x80, 'A'}, {}, kMalformed},
    {"rle.bad.literals-past-the-size",
     kRle,
     {0x30, 0x01, 0x00, 0x00, 0x01, 'A', 'B'},
     {},
     kMalformed},

    // Size byte 1: a tree of 4 bytes; the root 0xC0 has two leaves in the
    // pair after it, A (bit 0) and B (bit 1). Bits 0110 from bit 31 down.
    {"huffman8.good.two-leaves",
     kHuffman8,
     {0x28, 0x04, 0x00, 0x00, 0x01, 0xC0, 'A', 'B', 0x00, 0x00, 0x00, 0x60},
     {'A', 'B', 'B', 'A'},
     {}},
    // Leaves 1 and 2, low nibble first: bits 0 1 make the byte 0x21.
    {"huffman4.good.one-byte",
     kHuffman4,
     {0x24, 0x01, 0x00, 0x00, 0x01, 0xC0, 0x01, 0x02, 0x00, 0x00, 0x00, 0x40},
     {0x21},
     {}},
    {"huffman8.good.empty",
     kHuffman8,
     {0x28, 0x00, 0x00, 0x00, 0x01, 0xC0, 'A', 'B', 0x00, 0x00, 0x00, 0x00},
     {},
     {}},
    {"huffman8.bad.huffman4-header",
     kHuffman8,
     {0x24, 0x01, 0x00, 0x00, 0x01, 0xC0, 0x01, 0x02, 0x00, 0x00, 0x00, 0x40},
     {},
     kMalformed},
    {"huffman4.bad.huffman8-header",
     kHuffman4,
     {0x28, 0x04, 0x00, 0x00, 0x01, 0xC0, 'A', 'B', 0x00, 0x00, 0x00, 0x60},
     {},
     kMalformed},
    {"huffman8.bad.no-size-byte", kHuffman8, {0x28, 0x01, 0x00, 0x00}, {}, kTruncated},
    // Size byte 7 promises a tree of 16 bytes.
    {"huffman8.bad.eof-inside-tree",
     kHuffman8,
     {0x28, 0x01, 0x00, 0x00, 0x07, 0xC0, 'A', 'B'},
     {},
     kTruncated},
    // Size byte 0: the bit stream would start at byte 6.
    {"huffman8.bad.bit-stream-off-its-word",
     kHuffman8,
     {0x28, 0x01, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {},
     kMalformed},
    // Offset 3 puts the root's children at bytes 12 and 13, past the tree.
    {"huffman8.bad.tree-offset-out-of-range",
     kHuffman8,
     {0x28, 0x01, 0x00, 0x00, 0x01, 0xC3, 'A', 'B', 0x00, 0x00, 0x00, 0x00},
     {},
     kMalformed},
    // No leaf flags: each node's children are internal nodes further on,
    // until one lies outside the tree.
    {"huffman8.bad.no-leaf-before-the-tree-ends",
     kHuffman8,
     {0x28, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {},
     kMalformed},
    {"huffman8.bad.no-bit-stream-word",
     kHuffman8,
     {0x28, 0x00, 0x00, 0x00, 0x01, 0xC0, 'A', 'B'},
     {},
     kTruncated},
    // 33 one-bit codes need a second word.
    {"huffman8.bad.eof-in-bit-stream",
     kHuffman8,
     {0x28, 0x21, 0x00, 0x00, 0x01, 0xC0, 'A', 'B', 0x00, 0x00, 0x00, 0x00},
     {},
     kTruncated},
    {"huffman8.bad.last-word-cut-short",
     kHuffman8,
     {0x28, 0x21, 0x00, 0x00, 0x01, 0xC0, 'A', 'B', 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     {},
     kTruncated},
    {"huffman4.bad.leaf-above-15",
     kHuffman4,
     {0x24, 0x01, 0x00, 0x00, 0x01, 0xC0, 0x01, 0x12, 0x00, 0x00, 0x00, 0x40},
     {},
     kMalformed},
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class StreamCaseTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamCaseTest, UnpacksOrRefusesWithItsKind) {
    const StreamCase& c = GetParam();
    if (!c.refusal) {
        EXPECT_EQ(Decompress(c.method, c.stream), c.data);
        return;
    }
    try {
        const ByteVector data = Decompress(c.method, c.stream);
        ADD_FAILURE() << "unpacked " << data.size() << " bytes";
    } catch (const Error& error) {
        EXPECT_EQ(error.Kind(), *c.refusal) << error.what();
        EXPECT_STRNE(error.what(), "");
    }
}

std::string CaseName(const testing::TestParamInfo<StreamCase>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (c == '.' || c == '-') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamCaseTest, testing::ValuesIn(kStreams), CaseName);

constexpr CompressionMethod kMethods[] = {kLz77, kRle, kHuffman8, kHuffman4};

TEST(DecompressTest, NoneHandsBackTheBytes) {
    const ByteVector bytes = {1, 2, 3};
    EXPECT_EQ(Decompress(CompressionMethod::None, bytes), bytes);
}

TEST(DecompressTest, EveryEncoderStreamUnpacksToItsData) {
    for (const CompressionMethod method : kMethods) {
        for (const test::NamedInput& input : test::RoundTripInputs()) {
            SCOPED_TRACE(input.name);
            EXPECT_EQ(Decompress(method, Compress(method, input.bytes)), input.bytes);
        }
    }
}

// Cut at every length and with every byte flipped, a stream either unpacks
// or is refused with an Error; the sanitizer builds see any stray read. Cut
// before its last word, it always holds too little.
TEST(DecompressTest, DamagedStreamsAreRefusedNotMisread) {
    const ByteVector data = test::RandomBytes(300, 5);
    ByteVector sample(data.begin(), data.begin() + 150);
    sample.insert(sample.end(), data.begin(), data.begin() + 150);
    for (const CompressionMethod method : kMethods) {
        const ByteVector stream = Compress(method, sample);
        for (std::size_t length = 0; length + 4 <= stream.size(); ++length) {
            const ByteVector cut(stream.begin(), stream.begin() + static_cast<long>(length));
            EXPECT_THROW(Decompress(method, cut), Error) << "cut to " << length;
        }
        for (std::size_t at = 0; at < stream.size(); ++at) {
            for (const unsigned flip : {0x01u, 0x80u, 0xFFu}) {
                ByteVector damaged = stream;
                damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ flip);
                try {
                    const ByteVector unpacked = Decompress(method, damaged);
                    EXPECT_LE(unpacked.size(), 0xFFFFFFu);
                } catch (const Error& error) {
                    EXPECT_NE(error.Kind(), ErrorKind::OutOfMemory);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kestrin
