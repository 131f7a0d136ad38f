// SPDX-License-Identifier: MIT
#include "core/support/text_format.h"

namespace kestrin {

// Fills message patterns and makes text fit to show, each in one pass that builds a new string.
// Inserted arguments are not scanned for markers, and %1 does not use one up: "%s %1 %s" with "a"
// and "b" gives "a a b".
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string text;
    text.reserve(pattern.size() + 16);
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool marker = pattern[i] == '%' && i + 1 < pattern.size();
        const char kind = marker ? pattern[i + 1] : '\0';
        if ((kind == 's' || kind == 'd') && next != args.end()) {
            text.append(*next++);
            ++i;
        } else if (kind == '1' && args.size() > 0) {
            text.append(*args.begin());
            ++i;
        } else {
            // A marker with no argument left, an unknown one or a final % is copied as it stands.
            text.push_back(pattern[i]);
        }
    }
    return text;
}

std::string Decimal(long long value) {
    return std::to_string(value);
}

std::string OneLine(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        // Unsigned, so that bytes from 0x80 up, such as those of UTF-8 letters, pass unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        constexpr std::string_view kDigits = "0123456789ABCDEF";
        shown += "\\x";
        shown += kDigits[byte >> 4];
        shown += kDigits[byte & 0xF];
    }
    return shown;
}

}  // namespace kestrin
