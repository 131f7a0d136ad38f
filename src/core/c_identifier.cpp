/*
 * Turns arbitrary names into C identifiers and tests whether a name already is one. Both functions
 * rest on the same character test and keyword list, so a name that passes the test comes back from
 * the conversion unchanged. The conversion is not one to one: "a-b" and "a b" both give "a_b".
 */
#include "core/c_identifier.h"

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

// Spelled-out ASCII ranges keep the answer independent of the locale, which isalnum would not.
bool IsIdentifierCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsKeyword(std::string_view word) {
    return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
}

}  // namespace

std::string CIdentifierFor(std::string_view name) {
    std::string id;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Where char is signed, bytes from 0x80 up are negative, and the comparison below would
        // miss them without this cast.
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80) {
            // One '_' for a whole UTF-8 character, not one per byte.
            while (i + 1 < name.size() &&
                   (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
                // For "é" (C3 A9), C3 enters the branch and A9 is skipped here, leaving a single
                // '_'.
                ++i;
            }
            id += '_';
        } else {
            id += IsIdentifierCharacter(name[i]) ? name[i] : '_';
        }
    }
    // The tests look at the converted text, since replacement can itself produce a keyword:
    // "static-assert" becomes "static_assert" and then "_static_assert". An empty name ends up as
    // "_", and "3d" as "_3d".
    if (!id.empty() && !(id[0] >= '0' && id[0] <= '9') && !IsKeyword(id)) return id;
    std::string prefixed(1, '_');
    prefixed += id;
    return prefixed;
}

bool IsCIdentifier(std::string_view name) {
    return !name.empty() && !(name[0] >= '0' && name[0] <= '9') && !IsKeyword(name) &&
           std::all_of(name.begin(), name.end(), IsIdentifierCharacter);
}

}  // namespace kestrin
