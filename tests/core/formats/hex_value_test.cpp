// SPDX-License-Identifier: MIT
#include "core/formats/hex_value.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace kestrin {
namespace {

std::string Printf(std::uint32_t value) {
    // The longest text, "0xFFFFFFFF,", is 11 characters plus the terminator, so snprintf never
    // cuts it short.
    std::array<char, 16> text;
    const int length = std::snprintf(text.data(), text.size(), "0x%X,", value);
    return std::string(text.data(), static_cast<std::size_t>(length));
}

std::string Formatted(std::uint32_t value) {
    std::array<char, 24> text{};
    // The writer returns the position just past its last character, and the string is built from
    // that range, not from a terminator.
    char* end = WriteHexValue(text.data(), value);
    return std::string(text.data(), end);
}

std::string Formatted16(std::uint16_t value) {
    std::array<char, 24> text{};
    char* end = WriteHexValue16(text.data(), value);
    return std::string(text.data(), end);
}

TEST(HexValue, MatchesPrintfForEverySixteenBitValue) {
    // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
    // never end the loop.
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
        ASSERT_EQ(Formatted(value), Printf(value)) << value;
        ASSERT_EQ(Formatted16(static_cast<std::uint16_t>(value)), Printf(value)) << value;
    }
}

TEST(HexValue, MatchesPrintfAtEveryDigitCountAndForRandomWords) {
    // The smallest and largest values of five to eight digits, where a wrong digit count would
    // show.
    std::vector<std::uint32_t> values = {0x10000,   0xFFFFF,    0x100000,   0xFFFFFF,   0x1000000,
                                         0xFFFFFFF, 0x10000000, 0x80000000, 0xFFFFFFFF, 0xABCDEF01};
    // A fixed seed repeats the same words on each run.
    std::mt19937 random(12345);
    for (int i = 0; i < 100000; ++i) values.push_back(static_cast<std::uint32_t>(random()));
    for (const std::uint32_t value : values) ASSERT_EQ(Formatted(value), Printf(value)) << value;
}

}  // namespace
}  // namespace kestrin
