// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace kestrin {

// Fills a printf-like pattern: each "%s" or "%d" takes the next argument as
// given (numbers arrive already in decimal), "%1" takes the first. The output
// formats and messages are written with these markers so that they read as
// they appear in the files.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args);

// "%d" of a number.
std::string Decimal(long long value);

// `text` with each control character as \xNN, so that a message quoting what
// the user typed stays one line.
std::string OneLine(std::string_view text);

}  // namespace kestrin
