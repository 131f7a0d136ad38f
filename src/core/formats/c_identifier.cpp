// SPDX-License-Identifier: MIT
#include "core/formats/c_identifier.h"

#include <algorithm>
#include <array>

namespace kestrin {

namespace {

// C's keywords up to C23: a name that is one cannot stand alone as an identifier.
constexpr std::array<std::string_view, 59> kKeywords = {
    "_Alignas",
    "_Alignof",
    "_Atomic",
    "_BitInt",
    "_Bool",
    "_Complex",
    "_Decimal128",
    "_Decimal32",
    "_Decimal64",
    "_Generic",
    "_Imaginary",
    "_Noreturn",
    "_Static_assert",
    "_Thread_local",
    "alignas",
    "alignof",
    "auto",
    "bool",
    "break",
    "case",
    "char",
    "const",
    "constexpr",
    "continue",
    "default",
    "do",
    "double",
    "else",
    "enum",
    "extern",
    "false",
    "float",
    "for",
    "goto",
    "if",
    "inline",
    "int",
    "long",
    "nullptr",
    "register",
    "restrict",
    "return",
    "short",
    "signed",
    "sizeof",
    "static",
    "static_assert",
    "struct",
    "switch",
    "thread_local",
    "true",
    "typedef",
    "typeof",
    "typeof_unqual",
    "union",
    "unsigned",
    "void",
    "volatile",
    "while",
};

bool IsIdentifierCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Stems whose `stem_WIDTH` is, or may become, a macro of <stdint.h> or
// <limits.h>: C23 defines INT8_WIDTH, SIZE_WIDTH, CHAR_WIDTH and their kin,
// and keeps every macro that begins with INT or UINT and ends with _WIDTH.
bool IsStandardWidthStem(std::string_view stem) {
    static constexpr std::array<std::string_view, 15> kStems = {
        "BOOL", "CHAR",  "LLONG",  "LONG",  "PTRDIFF", "SCHAR", "SHRT", "SIG_ATOMIC",
        "SIZE", "UCHAR", "ULLONG", "ULONG", "USHRT",   "WCHAR", "WINT",
    };
    return stem.starts_with("INT") || stem.starts_with("UINT") ||
           std::find(kStems.begin(), kStems.end(), stem) != kStems.end();
}

bool IsKeyword(std::string_view word) {
    return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
}

}  // namespace

std::string CIdentifierFor(std::string_view name) {
    std::string stem;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        char c = name[i];
        if (byte >= 0x80) {
            // One '_' for a whole UTF-8 character, not one per byte.
            while (i + 1 < name.size() &&
                   (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
                ++i;
            }
            c = '_';
        } else if (!IsIdentifierCharacter(c)) {
            c = '_';
        }
        if (c != '_' || stem.empty() || stem.back() != '_') stem += c;
    }
    if (!stem.empty() && stem.back() == '_') stem.pop_back();
    if (!stem.empty() && stem.front() != '_' && !IsDigit(stem.front()) &&
        !IsStandardWidthStem(stem)) {
        return stem;
    }
    // A word rather than a bare '_', which C reserves at the start of a
    // file-scope identifier. A leading '_' merges into the prefix's own; an
    // empty stem leaves the prefix without its '_'.
    std::string prefixed(kIdentifierPrefix);
    prefixed.append(stem, !stem.empty() && stem.front() == '_' ? 1 : 0);
    if (prefixed.back() == '_') prefixed.pop_back();
    return prefixed;
}

bool IsCIdentifier(std::string_view name) {
    return !name.empty() && !IsDigit(name[0]) && !IsKeyword(name) &&
           std::all_of(name.begin(), name.end(), IsIdentifierCharacter);
}

std::string_view IncludeBreaker(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        // C leaves a quoted header name holding a backslash or an apostrophe
        // undefined, and control characters are outside its character set.
        if (name[i] == '"' || name[i] == '\\' || name[i] == '\'' || byte < 0x20 || byte == 0x7F) {
            return name.substr(i, 1);
        }
        // Trigraphs are read before anything else, inside a file name too.
        if (name.substr(i, 2) == "??" && i + 2 < name.size() &&
            std::string_view("=(/)'<!>-").find(name[i + 2]) != std::string_view::npos) {
            return name.substr(i, 3);
        }
    }
    return {};
}

}  // namespace kestrin
