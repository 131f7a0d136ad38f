// SPDX-License-Identifier: MIT
#pragma once

// "0x%X," without printf: upper-case hexadecimal, no leading zeros, a comma
// after it. Every text frame's values go through these.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestrin {

static_assert(std::endian::native == std::endian::little,
              "hex formatting stores words as little-endian");

namespace hex_detail {

// Hexadecimal digits without leading zeros, at least one.
constexpr std::size_t DigitCount(std::uint32_t value) {
    return (static_cast<std::size_t>(std::bit_width(value | 1)) + 3) / 4;
}

// The two upper-case digits of every byte value, the first in the low byte,
// so that a little-endian store writes them in reading order.
inline constexpr std::array<std::uint16_t, 256> kHexPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::uint16_t, 256> pairs{};
    for (std::size_t i = 0; i < 256; ++i) {
        pairs[i] = static_cast<std::uint16_t>(digits[i >> 4] | digits[i & 0xF] << 8);
    }
    return pairs;
}();

// "0x%X," of every value below 0x10000, at most 7 bytes in reading order,
// with its length in the top byte: 512 KiB, filled before main (hex_value.cpp).
extern const std::array<std::uint64_t, 0x10000> kHexTexts16;

}  // namespace hex_detail

// "0x" + at most 8 digits + ",".
inline constexpr std::size_t kMaxHexValueLength = 11;

// Writes "0x%X," at `out` and returns the end of it; the 11 bytes from `out`
// may be overwritten. Every byte of the value becomes its two digits by
// table, and the leading zeros are shifted out of the word that holds them:
// no branch per digit, as this runs once per pixel.
inline char* WriteHexValue(char* out, std::uint32_t value) {
    using hex_detail::kHexPairs;
    const std::uint64_t allDigits = std::uint64_t{kHexPairs[value >> 24]} |
                                    std::uint64_t{kHexPairs[(value >> 16) & 0xFF]} << 16 |
                                    std::uint64_t{kHexPairs[(value >> 8) & 0xFF]} << 32 |
                                    std::uint64_t{kHexPairs[value & 0xFF]} << 48;
    const std::size_t digitCount = hex_detail::DigitCount(value);
    const std::uint64_t digits = allDigits >> (8 * (8 - digitCount));
    out[0] = '0';
    out[1] = 'x';
    std::memcpy(out + 2, &digits, sizeof digits);
    out[2 + digitCount] = ',';
    return out + 3 + digitCount;
}

// The same for a value below 0x10000: the whole text from a table, in a
// single 8-byte store.
inline char* WriteHexValue16(char* out, std::uint16_t value) {
    const std::uint64_t text = hex_detail::kHexTexts16[value];
    std::memcpy(out, &text, sizeof text);
    return out + (text >> 56);
}

}  // namespace kestrin
