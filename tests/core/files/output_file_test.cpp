// SPDX-License-Identifier: MIT
#include "core/files/output_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>

namespace kestrin {
namespace {

std::string Printf(std::uint32_t value) {
    std::array<char, 16> text;
    const int length = std::snprintf(text.data(), text.size(), "0x%X,", value);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

std::string Formatted(std::uint32_t value) {
    std::array<char, 24> text{};
    char* end = OutputFile::WriteHexValue(text.data(), value);
    return std::string(text.data(), end);
}

std::string Formatted16(std::uint16_t value) {
    std::array<char, 24> text{};
    char* end = OutputFile::WriteHexValue16(text.data(), value);
    return std::string(text.data(), end);
}

TEST(HexValue, MatchesPrintfForEverySixteenBitValue) {
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
        ASSERT_EQ(Formatted(value), Printf(value)) << value;
        ASSERT_EQ(Formatted16(static_cast<std::uint16_t>(value)), Printf(value)) << value;
    }
}

TEST(HexValue, MatchesPrintfAtEveryDigitCountAndForRandomWords) {
    std::vector<std::uint32_t> values = {0x10000,   0xFFFFF,    0x100000,   0xFFFFFF,   0x1000000,
                                         0xFFFFFFF, 0x10000000, 0x80000000, 0xFFFFFFFF, 0xABCDEF01};
    std::mt19937 random(12345);
    for (int i = 0; i < 100000; ++i) values.push_back(static_cast<std::uint32_t>(random()));
    for (const std::uint32_t value : values) ASSERT_EQ(Formatted(value), Printf(value)) << value;
}

// A value formatted straight into the file's room, as the frames do.
void AppendHex(OutputFile& file, std::uint32_t value) {
    char* const start = file.Room(OutputFile::kMaxHexValueLength);
    file.Advance(static_cast<std::size_t>(OutputFile::WriteHexValue(start, value) - start));
}

TEST(OutputFile, AppendsOfEveryKindGatherInOrder) {
    OutputFile file("x");
    file.Append("a");
    file.Put('b');
    AppendHex(file, 0xBEEF);
    file.AppendDecimal(-42);
    file.AppendDecimal(9000000000);
    file.Put('\xFF');
    file.Append(std::string_view("\x34\x12", 2));
    const std::uint8_t bytes[] = {1, 2, 3};
    std::memcpy(file.Room(3), bytes, 3);
    file.Advance(3);
    EXPECT_EQ(file.Buffered(), std::string("ab0xBEEF,-429000000000\xFF\x34\x12\x01\x02\x03", 28));
}

TEST(OutputFile, MemoryFileKeepsEverythingAcrossReadsAndGrowth) {
    OutputFile file("x");
    std::string expected;
    for (int i = 0; i < 200000; ++i) {
        AppendHex(file, static_cast<std::uint32_t>(i));
        expected += Printf(static_cast<std::uint32_t>(i));
        if (i % 50000 == 0) {
            ASSERT_EQ(file.Buffered(), expected);
        }
    }
    EXPECT_EQ(file.Buffered(), expected);
}

}  // namespace
}  // namespace kestrin
