// SPDX-License-Identifier: MIT
#include "core/files/output_file.h"

#include <algorithm>
#include <charconv>

namespace kestrin {

// Filled before main: a table of this size is past what every compiler
// evaluates as a constant.
const std::array<std::uint64_t, 0x10000> OutputFile::kHexTexts16 = [] {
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

void OutputFile::AppendDecimal(std::int64_t value) {
    std::array<char, 24> text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    Append(std::string_view(text.data(), static_cast<std::size_t>(result.ptr - text.data())));
}

void OutputFile::MakeRoom(std::size_t size) {
    // A file on disk settles at one drain block plus the largest piece asked
    // for; a file in memory doubles as it grows.
    constexpr std::size_t kSlack = 64 * 1024;
    const std::size_t needed = used_ + size;
    buffer_.resize(std::max({needed, buffer_.size() * 2, kDrainSize + kSlack}));
}

}  // namespace kestrin
