// SPDX-License-Identifier: MIT
#include "core/compress/compression.h"

#include <gtest/gtest.h>

#include "compress_inputs.h"
#include "core/compress/stream_header.h"
#include "core/support/error.h"
#include "processor_confinement.h"
#include "stream_decoders.h"

namespace kestrin {
namespace {

using test::ByteVector;

struct MethodType {
    CompressionMethod method;
    std::uint8_t type;
    const char* name;
};

constexpr MethodType kMethods[] = {
    {CompressionMethod::Lz77, 0x10, "lz77"},
    {CompressionMethod::Rle, 0x30, "rle"},
    {CompressionMethod::Huffman8, 0x28, "huffman8"},
    {CompressionMethod::Huffman4, 0x24, "huffman4"},
};

// googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const MethodType& m, std::ostream* os) {
    *os << m.name;
}

class RoundTripTest : public testing::TestWithParam<MethodType> {};

TEST_P(RoundTripTest, EveryInputDecodesToItself) {
    const MethodType& m = GetParam();
    for (const test::NamedInput& input : test::RoundTripInputs()) {
        SCOPED_TRACE(input.name);
        const ByteVector stream = Compress(m.method, input.bytes);
        test::DecodedStream decoded;
        // A stream the decoder rejects ends the test here, before the checks below can compare an
        // empty result.
        ASSERT_NO_THROW(decoded = test::DecodeStream(stream));
        EXPECT_EQ(decoded.type, m.type);
        EXPECT_EQ(decoded.data, input.bytes);
        if (m.method == CompressionMethod::Lz77) {
            EXPECT_GE(decoded.shortestDistance, 2u);
        }
    }
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Methods, RoundTripTest, testing::ValuesIn(kMethods),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CompressTest, Lz77ReachesBackTheWholeWindow) {
    // Random bytes, then the same again: only references 4096 back can shorten
    // the second half, 18 bytes at a time.
    ByteVector twice = test::RandomBytes(4096, 21);
    twice.insert(twice.end(), twice.begin(), twice.end());
    const ByteVector stream = Compress(CompressionMethod::Lz77, twice);
    const std::size_t literals = 4096 + 4096 / 8;
    // Rounded up: 227 references cover 4086 bytes, so 228 are needed.
    const std::size_t references = (4096 + 17) / 18;
    // Header, literals with their flag bytes, two bytes a reference, a flag byte per eight
    // references, and padding: 4 + 4608 + 456 + 29 + 3 = 5100.
    EXPECT_LE(stream.size(), 4 + literals + references * 2 + (references + 7) / 8 + 3);
    const test::DecodedStream decoded = test::DecodeStream(stream);
    EXPECT_EQ(decoded.data, twice);
    EXPECT_EQ(decoded.shortestDistance, 4096u);
}

TEST(CompressTest, Lz77ReferencesReachAcrossLargeInputs) {
    // 1.5 MiB repeating every 1000 bytes: after the first 1000 bytes every
    // position has an 18-byte match, wherever the encoder splits its search.
    const ByteVector block = test::RandomBytes(1000, 17);
    ByteVector periodic;
    while (periodic.size() < 1536 * 1024)
        periodic.insert(periodic.end(), block.begin(), block.end());
    const test::DecodedStream decoded =
        test::DecodeStream(Compress(CompressionMethod::Lz77, periodic));
    EXPECT_EQ(decoded.data, periodic);
    // A single literal past the first block would exceed this, so a gap where two search parts
    // meet shows up.
    EXPECT_LE(decoded.literals, block.size());
}

TEST(CompressTest, Lz77StreamIsTheSameOnAnyNumberOfProcessors) {
    // Noise, then repeats reaching back across the ranges that are searched apart.
    ByteVector data = test::RandomBytes(200 * 1024, 5);
    const ByteVector block = test::RandomBytes(3000, 9);
    while (data.size() < 600 * 1024) data.insert(data.end(), block.begin(), block.end());
    const ByteVector all = Compress(CompressionMethod::Lz77, data);
    EXPECT_EQ(test::DecodeStream(all).data, data);
    for (const int processors : {1, 2, 3}) {
        const test::ProcessorConfinement confinement(processors);
        if (!confinement.Confined()) continue;
        EXPECT_EQ(Compress(CompressionMethod::Lz77, data), all) << processors;
    }
}

TEST(CompressTest, Lz77NeverRefersOneByteBack) {
    const test::DecodedStream flat =
        test::DecodeStream(Compress(CompressionMethod::Lz77, ByteVector(1000, 0x5A)));
    EXPECT_EQ(flat.shortestDistance, 2u);
}

TEST(CompressTest, NoneReturnsTheDataAsItIs) {
    // 999 is not a multiple of 4, so added padding would break the equality.
    const ByteVector random = test::RandomBytes(999, 5);
    EXPECT_EQ(Compress(CompressionMethod::None, random), random);
    EXPECT_TRUE(Compress(CompressionMethod::None, {}).empty());
}

TEST(CompressTest, TooLargeDataIsRefusedWithItsSize) {
    const ByteVector tooLarge(std::size_t{1} << 24, 0);
    for (const MethodType& m : kMethods) {
        SCOPED_TRACE(m.name);
        try {
            Compress(m.method, tooLarge);
            ADD_FAILURE() << "no refusal";
        } catch (const Error& error) {
            EXPECT_STREQ(
                error.what(),
                "압축할 데이터가 16777216바이트입니다. 압축 스트림에는 16777215바이트까지만 "
                "들어갑니다.");
        }
    }
    // None has no header, so nothing limits it.
    EXPECT_EQ(Compress(CompressionMethod::None, tooLarge).size(), tooLarge.size());
}

// The largest data a header can describe, with byte counts in the Fibonacci
// sequence: Huffman merges them into a chain, so the rarest byte has a code
// of 33 bits, longer than a word of the bit stream. The frequent bytes form
// runs, so RLE meets runs and literals too.
TEST(CompressTest, LargestDataWithCodesLongerThanAWord) {
    std::vector<std::size_t> counts(34);
    counts[0] = counts[1] = 1;
    for (std::size_t s = 2; s + 1 < counts.size(); ++s) counts[s] = counts[s - 1] + counts[s - 2];
    std::size_t total = 0;
    for (std::size_t s = 0; s + 1 < counts.size(); ++s) total += counts[s];
    counts.back() = kLargestStreamInput - total;
    ASSERT_GE(counts.back(), counts[counts.size() - 2] + counts[counts.size() - 3]);
    const ByteVector data = test::BytesWithCounts(counts, 5);
    ASSERT_EQ(data.size(), kLargestStreamInput);
    for (const MethodType& m : kMethods) {
        if (m.method == CompressionMethod::Lz77) continue;  // its own tests cover large inputs
        SCOPED_TRACE(m.name);
        const ByteVector stream = Compress(m.method, data);
        EXPECT_EQ(ByteVector(stream.begin(), stream.begin() + 4),
                  (ByteVector{m.type, 0xFF, 0xFF, 0xFF}));
        EXPECT_TRUE(test::DecodeStream(stream).data == data);
    }
}

TEST(StreamHeaderTest, LargestSizeFillsTheField) {
    EXPECT_EQ(StartStream(kLz77StreamType, 0xFFFFFF), (ByteVector{0x10, 0xFF, 0xFF, 0xFF}));
    // Three different bytes show the order, low byte first, which 0xFFFFFF above cannot.
    EXPECT_EQ(StartStream(kRleStreamType, 0x123456), (ByteVector{0x30, 0x56, 0x34, 0x12}));
    EXPECT_THROW(StartStream(kHuffman8StreamType, 0x1000000), Error);
}

TEST(StreamHeaderTest, PaddingReachesTheNextWord) {
    for (std::size_t size = 0; size <= 8; ++size) {
        // Filled with 0xFF so that the zero padding stands out from the data; 5 bytes grow to 8,
        // while 0, 4 and 8 stay as they are.
        ByteVector stream(size, 0xFF);
        PadStream(stream);
        EXPECT_EQ(stream.size(), (size + 3) / 4 * 4) << size;
        for (std::size_t i = size; i < stream.size(); ++i) EXPECT_EQ(stream[i], 0) << size;
    }
}

}  // namespace
}  // namespace kestrin
