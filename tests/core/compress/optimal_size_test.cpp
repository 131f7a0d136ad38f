// SPDX-License-Identifier: MIT
// The encoders' streams are as short as each format allows: checked against
// exhaustive searches written here, on inputs small enough to search.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <queue>

#include "compress_inputs.h"
#include "core/compress/compression.h"
#include "stream_decoders.h"

namespace kestrin {
namespace {

using test::ByteVector;

std::size_t Padded(std::size_t size) {
    return (size + 3) / 4 * 4;
}

// Every distance from 2 to 4096 tried at every position; bytes counted
// exactly, with a flag byte wherever a group of eight items starts.
std::size_t ShortestLz77(const ByteVector& data) {
    const std::size_t n = data.size();
    std::vector<std::size_t> longest(n, 0);
    for (std::size_t at = 0; at < n; ++at) {
        for (std::size_t distance = 2; distance <= std::min<std::size_t>(at, 4096); ++distance) {
            std::size_t length = 0;
            while (length < 18 && at + length < n &&
                   data[at + length - distance] == data[at + length]) {
                ++length;
            }
            longest[at] = std::max(longest[at], length);
        }
    }
    constexpr std::size_t kUnreached = std::numeric_limits<std::size_t>::max();
    // bytes[i][r]: data[0, i) written as items whose number is r modulo 8.
    std::vector<std::array<std::size_t, 8>> bytes(n + 1);
    for (auto& row : bytes) row.fill(kUnreached);
    bytes[0][0] = 0;
    for (std::size_t at = 0; at < n; ++at) {
        for (std::size_t r = 0; r < 8; ++r) {
            if (bytes[at][r] == kUnreached) continue;
            const std::size_t start = bytes[at][r] + (r == 0 ? 1 : 0);
            auto& literal = bytes[at + 1][(r + 1) % 8];
            literal = std::min(literal, start + 1);
            for (std::size_t length = 3; length <= longest[at]; ++length) {
                auto& reference = bytes[at + length][(r + 1) % 8];
                reference = std::min(reference, start + 2);
            }
        }
    }
    return Padded(4 + *std::min_element(bytes[n].begin(), bytes[n].end()));
}

// Every block length at every position.
std::size_t ShortestRle(const ByteVector& data) {
    const std::size_t n = data.size();
    std::vector<std::size_t> bytes(n + 1, std::numeric_limits<std::size_t>::max());
    bytes[0] = 0;
    for (std::size_t at = 0; at < n; ++at) {
        for (std::size_t length = 1; length <= 128 && at + length <= n; ++length) {
            bytes[at + length] = std::min(bytes[at + length], bytes[at] + 1 + length);
        }
        for (std::size_t length = 1; length <= 130 && at + length <= n; ++length) {
            if (data[at + length - 1] != data[at]) break;
            if (length >= 3) bytes[at + length] = std::min(bytes[at + length], bytes[at] + 2);
        }
    }
    return Padded(4 + bytes[n]);
}

// Huffman's bit total is the sum of the merged weights; the table holds two
// bytes per leaf, two leaves at least, rounded to whole words.
std::size_t ShortestHuffman(const ByteVector& data, unsigned symbolBits) {
    std::vector<std::uint64_t> counts(std::size_t{1} << symbolBits, 0);
    for (const std::uint8_t byte : data) {
        if (symbolBits == 8) {
            ++counts[byte];
        } else {
            ++counts[byte & 0x0F];
            ++counts[byte >> 4];
        }
    }
    std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> weights;
    for (const std::uint64_t count : counts) {
        if (count > 0) weights.push(count);
    }
    // One symbol or none: two leaves, one bit a symbol.
    const std::size_t leaves = std::max<std::size_t>(2, weights.size());
    std::uint64_t bits = weights.size() < 2 ? data.size() * 8 / symbolBits : 0;
    while (weights.size() > 1) {
        const std::uint64_t a = weights.top();
        weights.pop();
        const std::uint64_t b = weights.top();
        weights.pop();
        bits += a + b;
        weights.push(a + b);
    }
    const std::size_t words = std::max<std::size_t>(1, static_cast<std::size_t>((bits + 31) / 32));
    return 4 + Padded(2 * leaves) + 4 * words;
}

std::vector<test::NamedInput> SearchableInputs() {
    ByteVector fourLetters = test::RandomBytes(6000, 9);
    for (auto& byte : fourLetters) byte = static_cast<std::uint8_t>('a' + byte % 4);
    ByteVector runsAndNoise = test::RandomBytes(3000, 13);
    for (std::size_t i = 0; i < runsAndNoise.size(); ++i) {
        if (i % 200 < 150) runsAndNoise[i] = static_cast<std::uint8_t>(i / 200);
    }
    ByteVector twoValues = test::RandomBytes(4000, 5);
    for (auto& byte : twoValues) byte &= 1;
    ByteVector mutatedPeriod;
    for (std::size_t i = 0; i < 3000; ++i) {
        mutatedPeriod.push_back(i % 13 == 0 ? static_cast<std::uint8_t>(i)
                                            : static_cast<std::uint8_t>("kestrin"[i % 7]));
    }
    // Slow shading with a little grain, as in photos reduced to 256 colours.
    ByteVector grain = test::RandomBytes(5000, 17);
    for (std::size_t i = 0; i < grain.size(); ++i) {
        grain[i] = static_cast<std::uint8_t>(100 + i % 64 / 16 + grain[i] % 3);
    }
    ByteVector runLengths;
    for (std::size_t length = 1; runLengths.size() < 3000; length = length % 40 + 1) {
        runLengths.insert(runLengths.end(), length, static_cast<std::uint8_t>(length * 37));
    }
    return {
        {"empty", {}},
        {"one byte", {7}},
        {"two bytes", {7, 7}},
        {"hash collisions", test::HashCollisionBytes()},
        {"two values", twoValues},
        {"mutated period of 7", mutatedPeriod},
        {"grainy shading", grain},
        {"runs of 1 to 40", runLengths},
        {"random, short", test::RandomBytes(500, 23)},
        {"all one value", ByteVector(777, 0)},
        {"real tiles", test::RealTileBytes()},
        {"real map", test::RealMapBytes()},
        {"random", test::RandomBytes(3000, 1)},
        {"four letters", fourLetters},
        {"runs and noise", runsAndNoise},
        {"real sprites", test::RealSpriteBytes()},
    };
}

TEST(OptimalSizeTest, Lz77IsAsShortAsTheFormatAllows) {
    for (const test::NamedInput& input : SearchableInputs()) {
        const ByteVector stream = Compress(CompressionMethod::Lz77, input.bytes);
        EXPECT_EQ(stream.size(), ShortestLz77(input.bytes)) << input.name;
        EXPECT_EQ(test::DecodeStream(stream).data, input.bytes) << input.name;
    }
}

TEST(OptimalSizeTest, Lz77IsAsShortAsTheFormatAllowsOnInputsSearchedInParts) {
    // 130,000 bytes, more than the encoder searches in one part: noise, runs
    // and copies from 2 to 4096 back, some of them crossing the parts' seams
    // wherever those lie.
    std::uint32_t state = 31;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    ByteVector input = test::RandomBytes(5000, 37);
    while (input.size() < 130000) {
        const std::size_t length = 3 + next() % 40;
        switch (next() % 3) {
            case 0:
                for (std::size_t i = 0; i < length; ++i)
                    input.push_back(static_cast<std::uint8_t>(next()));
                break;
            case 1:
                input.insert(input.end(), length, static_cast<std::uint8_t>(next()));
                break;
            default: {
                const std::size_t distance = 2 + next() % 4095;
                for (std::size_t i = 0; i < length; ++i)
                    input.push_back(input[input.size() - distance]);
            }
        }
    }
    const ByteVector stream = Compress(CompressionMethod::Lz77, input);
    EXPECT_EQ(stream.size(), ShortestLz77(input));
    EXPECT_EQ(test::DecodeStream(stream).data, input);
}

TEST(OptimalSizeTest, Lz77FindsAMatchBehindManyHashCollisions) {
    // The repeat is the only match: one reference of 18, every other byte a literal.
    const ByteVector input = test::HashCollisionBytes();
    const ByteVector stream = Compress(CompressionMethod::Lz77, input);
    const test::DecodedStream decoded = test::DecodeStream(stream);
    EXPECT_EQ(decoded.data, input);
    EXPECT_EQ(decoded.literals, input.size() - 18);
    EXPECT_EQ(stream.size(), ShortestLz77(input));
}

TEST(OptimalSizeTest, RleIsAsShortAsTheFormatAllows) {
    for (const test::NamedInput& input : SearchableInputs()) {
        EXPECT_EQ(Compress(CompressionMethod::Rle, input.bytes).size(), ShortestRle(input.bytes))
            << input.name;
    }
}

TEST(OptimalSizeTest, HuffmanCodesHaveOptimalLengths) {
    std::vector<test::NamedInput> inputs = SearchableInputs();
    inputs.push_back({"256 symbols, skewed", test::SkewedAllSymbols()});
    for (const test::NamedInput& input : inputs) {
        EXPECT_EQ(Compress(CompressionMethod::Huffman8, input.bytes).size(),
                  ShortestHuffman(input.bytes, 8))
            << input.name;
        EXPECT_EQ(Compress(CompressionMethod::Huffman4, input.bytes).size(),
                  ShortestHuffman(input.bytes, 4))
            << input.name;
    }
}

// Trees of every shape the counts can give: balanced, long chains, and chains
// with balanced parts hanging off them, which crowd the table's offsets most.
TEST(OptimalSizeTest, EveryHuffmanTreeFitsTheOffsetLimit) {
    std::uint32_t seed = 99;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int profile = 0; profile < 60; ++profile) {
        std::vector<std::size_t> counts(256);
        for (std::size_t s = 0; s < counts.size(); ++s) {
            switch (profile % 4) {
                case 0:  // even
                    counts[s] = 1 + next() % 40;
                    break;
                case 1:  // geometric tail
                    counts[s] = 1 + (s < 20 ? std::size_t{1} << (20 - s) / 2 : next() % 3);
                    break;
                case 2:  // a few common, many rare
                    counts[s] = next() % 16 == 0 ? 200 + next() % 800 : 1 + next() % 2;
                    break;
                default:  // heavy-tailed
                    counts[s] = 1 + 4000 / (1 + next() % 4000);
                    break;
            }
        }
        const ByteVector data =
            test::BytesWithCounts(counts, static_cast<std::uint32_t>(profile) + 1);
        const ByteVector stream = Compress(CompressionMethod::Huffman8, data);
        EXPECT_EQ(test::DecodeStream(stream).data, data) << profile;
        EXPECT_EQ(stream.size(), ShortestHuffman(data, 8)) << profile;
    }
}

}  // namespace
}  // namespace kestrin
