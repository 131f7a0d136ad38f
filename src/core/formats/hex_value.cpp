// SPDX-License-Identifier: MIT
#include "core/formats/hex_value.h"

namespace kestrin::hex_detail {

// Filled before main: a table of this size is past what every compiler
// evaluates as a constant.
const std::array<std::uint64_t, 0x10000> kHexTexts16 = [] {
    std::array<std::uint64_t, 0x10000> texts{};
    for (std::uint32_t value = 0; value < texts.size(); ++value) {
        const std::size_t digitCount = DigitCount(value);
        const std::uint64_t allDigits =
            std::uint64_t{kHexPairs[value >> 8]} | std::uint64_t{kHexPairs[value & 0xFF]} << 16;
        texts[value] = std::uint64_t{'0'} | std::uint64_t{'x'} << 8 |
                       (allDigits >> (8 * (4 - digitCount))) << 16 |
                       std::uint64_t{','} << (16 + 8 * digitCount) |
                       std::uint64_t{3 + digitCount} << 56;
    }
    return texts;
}();

}  // namespace kestrin::hex_detail
