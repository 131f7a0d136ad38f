// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrin {

// The width of an array's elements, as C declares them and a binary file
// stores them (little-endian).
enum class ElementType { U8, U16, U32 };

constexpr std::size_t ElementBytes(ElementType element) {
    return element == ElementType::U8 ? 1 : element == ElementType::U16 ? 2 : 4;
}

// What fills one array: numbers, nothing of text. The values come in items (a
// row of pixels, a tile, a palette or map entry, a stream word) of the same
// number of values each: the pieces that threads share out and that a text
// form may head with a comment. Every method may be called from several
// threads at once.
class ValueSource {
  public:
    virtual ~ValueSource() = default;

    virtual ElementType Element() const = 0;
    virtual std::size_t ItemCount() const = 0;
    virtual std::size_t ValuesPerItem() const = 0;
    std::size_t Length() const { return ItemCount() * ValuesPerItem(); }

    // The values of items [first, last), ValuesPerItem() each. A value may be
    // wider than the element: a map's tile numbers past 65,535, which C text
    // shows as they are.
    virtual void Values(std::size_t first, std::size_t last, std::uint32_t* out) const = 0;

    // The same values as the array's bytes: little-endian elements, each value
    // cut to the element's width.
    virtual void Bytes(std::size_t first, std::size_t last, std::uint8_t* out) const;
};

}  // namespace kestrin
