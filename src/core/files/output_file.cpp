// SPDX-License-Identifier: MIT
#include "core/files/output_file.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kestrin {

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
