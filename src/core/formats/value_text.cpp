// SPDX-License-Identifier: MIT
#include "core/formats/value_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/formats/hex_value.h"
#include "core/support/parallel_text.h"

namespace kestrin {

namespace {

// Values are fetched and formatted straight into the file's buffer this many
// at a time, so that neither buffer grows with the array.
constexpr std::size_t kValuesPerPiece = 1024;

// Items fetched per call: as many as make about kValuesPerPiece values.
std::size_t ItemsPerFetch(const ValueSource& source) {
    // Items are never split between fetches: 240 values per item give 4 items and 960 values,
    // while an item of 3,000 values is fetched alone, as the quotient of 0 is raised to 1.
    return std::max<std::size_t>(1, kValuesPerPiece / source.ValuesPerItem());
}

// Formats `count` values from `next` as "0x%X," with a line break after every
// `perLine`-th, `lineFill` being the count on the current line.
template <typename Value, typename FormatValue>
void FormatCLines(OutputFile& file, const Value* next, std::size_t count, std::size_t perLine,
                  std::size_t& lineFill, FormatValue format) {
    const Value* const end = next + count;
    while (next != end) {
        const std::size_t piece = std::min(kValuesPerPiece, static_cast<std::size_t>(end - next));
        // Each value can take 11 bytes and one line break. This also covers WriteHexValue storing
        // past the end of a short text, since the last value still has its full share of room.
        char* const begin = file.Room(piece * (kMaxHexValueLength + 1));
        char* out = begin;
        const Value* const stop = next + piece;
        while (next != stop) {
            // Up to the next line break, with no test per value.
            const auto run = std::min(perLine - lineFill, static_cast<std::size_t>(stop - next));
            // With 8 per line and 5 already there, the first run is 3 values, then come runs of 8,
            // and the last is cut at the end of the piece.
            for (const Value* runEnd = next + run; next != runEnd; ++next) {
                out = format(out, *next);
            }
            lineFill += run;
            // The break is written as soon as the line is full, even after the last value; a line
            // left partly filled gets none here.
            if (lineFill == perLine) {
                *out++ = '\n';
                lineFill = 0;
            }
        }
        file.Advance(static_cast<std::size_t>(out - begin));
    }
}

// The values of items [first, last) as `Value`s: a byte array's are its
// bytes, which need no widening.
template <typename Value>
void Fetch(const ValueSource& source, std::size_t first, std::size_t last, Value* out) {
    // Chosen at compile time, so each instantiation calls only the getter that matches its buffer
    // type.
    if constexpr (sizeof(Value) == 1) {
        source.Bytes(first, last, out);
    } else {
        source.Values(first, last, out);
    }
}

// Formats one chunk, which may begin in the middle of a line. All it needs to know about the text
// before it is worked out from `first`, so chunks can be formatted independently and still join
// up.
template <typename Value, typename FormatValue>
void FormatCItems(const ValueSource& source, const CValueLines& lines, std::size_t first,
                  std::size_t last, OutputFile& file, FormatValue format) {
    const std::size_t perItem = source.ValuesPerItem();
    const std::size_t fetch = ItemsPerFetch(source);
    // One buffer serves all fetches of the chunk.
    std::vector<Value> values(fetch * perItem);
    // Values before this chunk that count towards line breaks. With 10 values per item, 8 per line
    // and `first` 3, there are 30, so the chunk starts with 6 values on its line.
    std::size_t counted = first * perItem;
    // The reserved value belongs to the chunk that starts at item 0; later chunks take it off, so
    // 30 becomes 29 and the line starts with 5. At `first` 0 there is nothing to take off, and
    // subtracting would wrap.
    if (lines.reservedFirst && first > 0) --counted;
    std::size_t lineFill = counted % lines.valuesPerLine;
    // Without headings or item breaks, item borders do not show in the text, so whole fetches can
    // be formatted in one go.
    const bool perItemText = !lines.heading.empty() || lines.itemEndsLine;
    for (std::size_t block = first; block < last; block += fetch) {
        const std::size_t items = std::min(fetch, last - block);
        Fetch(source, block, block + items, values.data());
        const Value* next = values.data();
        std::size_t count = items * perItem;
        // The fetched value 0 is skipped, whatever it holds, and a fixed text stands in its place.
        // `lineFill` is left alone, which keeps it out of the count.
        if (lines.reservedFirst && block == 0 && count > 0) {
            file.Append("0x0000,");
            ++next;
            --count;
        }
        if (!perItemText) {
            FormatCLines(file, next, count, lines.valuesPerLine, lineFill, format);
            continue;
        }
        // `item` is the index in the whole array, so the headings' numbers continue across fetches
        // and chunks.
        for (std::size_t item = block; item < block + items; ++item, next += perItem) {
            if (!lines.heading.empty()) {
                file.Append(lines.commentStart);
                file.Append(lines.heading);
                file.AppendDecimal(static_cast<std::int64_t>(item));
                file.Append(lines.commentEnd);
                file.Put('\n');
            }
            FormatCLines(file, next, perItem, lines.valuesPerLine, lineFill, format);
            // Comes on top of the count's own breaks. Items of 8 values at 8 per line are each
            // followed by an empty line; with 10 values, the next item's first counted break comes
            // after 6 of its values.
            if (lines.itemEndsLine) file.Put('\n');
        }
    }
}

// A rough size of one item's text, which sizes the chunks.
std::size_t TextBytesPerItem(const ValueSource& source) {
    const std::size_t perValue = source.Element() == ElementType::U32 ? 11 : 8;
    return source.ValuesPerItem() * perValue + 24;
}

// Used by the assembler form only: 0x12345 in a 16-bit array is cut to 0x2345, while the C form
// keeps all its digits.
std::uint32_t ElementMask(ElementType element) {
    return element == ElementType::U8 ? 0xFF : element == ElementType::U16 ? 0xFFFF : 0xFFFFFFFF;
}

}  // namespace

// The element type is tested once per chunk, and the formatter it selects is a template argument,
// so the loops over the values carry no type test.
void WriteCValues(OutputFile& file, const ValueSource& source, const CValueLines& lines) {
    const ElementType element = source.Element();
    FormatInParallel(
        file, source.ItemCount(), TextBytesPerItem(source),
        [&](std::size_t first, std::size_t last, OutputFile& out) {
            switch (element) {
                // Bytes are fetched without widening and always fit the 16-bit table.
                case ElementType::U8:
                    FormatCItems<std::uint8_t>(source, lines, first, last, out,
                                               [](char* text, std::uint8_t value) {
                                                   return WriteHexValue16(text, value);
                                               });
                    break;
                case ElementType::U16:
                    // A narrow array may still hold wider values (a map's
                    // numbers past 65,535), which keep every digit.
                    FormatCItems<std::uint32_t>(
                        source, lines, first, last, out, [](char* text, std::uint32_t value) {
                            // The table ends at 0xFFFF, so a larger value must take the general
                            // path: 0x10000 becomes "0x10000,".
                            return value <= 0xFFFF
                                       ? WriteHexValue16(text, static_cast<std::uint16_t>(value))
                                       : WriteHexValue(text, value);
                        });
                    break;
                // Goes straight to the general path, with no test for small values.
                case ElementType::U32:
                    FormatCItems<std::uint32_t>(
                        source, lines, first, last, out,
                        [](char* text, std::uint32_t value) { return WriteHexValue(text, value); });
                    break;
            }
        });
}

// Here a value is preceded by its separator, the directive at the start of a line and a comma
// elsewhere, so a line never ends in a comma. `valuesPerLine` must not be 0, as it is a divisor.
void WriteDirectiveValues(OutputFile& file, const ValueSource& source, std::string_view directive,
                          std::size_t valuesPerLine) {
    const std::uint32_t mask = ElementMask(source.Element());
    const std::size_t perItem = source.ValuesPerItem();
    FormatInParallel(file, source.ItemCount(), TextBytesPerItem(source) + directive.size(),
                     [&](std::size_t first, std::size_t last, OutputFile& out) {
                         const std::size_t fetch = ItemsPerFetch(source);
                         std::vector<std::uint32_t> values(fetch * perItem);
                         // Lets a chunk begin in mid-line. With 3 values per item, 8 per line and
                         // `first` 5, 15 values come before it, so it starts at 7: its first value
                         // follows a comma and ends the line.
                         std::size_t lineFill = first * perItem % valuesPerLine;
                         for (std::size_t item = first; item < last; item += fetch) {
                             const std::size_t items = std::min(fetch, last - item);
                             source.Values(item, item + items, values.data());
                             for (std::size_t k = 0; k < items * perItem; ++k) {
                                 // Holds the directive or comma, the full 11 bytes WriteHexValue
                                 // may overwrite, and a line break.
                                 char* const begin =
                                     out.Room(directive.size() + kMaxHexValueLength + 2);
                                 char* text = begin;
                                 if (lineFill == 0) {
                                     text = std::copy(directive.begin(), directive.end(), text);
                                 } else {
                                     *text++ = ',';
                                 }
                                 // WriteHexValue's comma is left out: the next value writes its
                                 // own.
                                 text = WriteHexValue(text, values[k] & mask) - 1;
                                 if (++lineFill == valuesPerLine) {
                                     *text++ = '\n';
                                     lineFill = 0;
                                 }
                                 out.Advance(static_cast<std::size_t>(text - begin));
                             }
                         }
                     });
    // Ends a last line that is only partly filled. A full line has its break already, and an empty
    // array gets none. This must wait until the chunks are in `file`.
    if (source.Length() % valuesPerLine != 0) file.Put('\n');
}

// Copies the source's bytes with no layout at all; the size of an item is its value count times
// the element's width.
void WriteValueBytes(OutputFile& file, const ValueSource& source) {
    const std::size_t bytesPerItem = source.ValuesPerItem() * ElementBytes(source.Element());
    FormatInParallel(
        file, source.ItemCount(), bytesPerItem,
        [&](std::size_t first, std::size_t last, OutputFile& out) {
            // A piece at a time, so that the buffer does not grow to the file.
            constexpr std::size_t kPieceBytes = 64 * 1024;
            // Items of 480 bytes go 136 at a time, 65,280 bytes. The outer maximum lets an item
            // larger than a piece go alone, and the inner one avoids dividing by zero when items
            // have no bytes.
            const std::size_t perPiece =
                std::max<std::size_t>(1, kPieceBytes / std::max<std::size_t>(bytesPerItem, 1));
            for (std::size_t item = first; item < last; item += perPiece) {
                const std::size_t items = std::min(perPiece, last - item);
                const std::size_t size = items * bytesPerItem;
                // Filled in place in the output buffer; Advance follows once the bytes are there.
                source.Bytes(item, item + items, reinterpret_cast<std::uint8_t*>(out.Room(size)));
                out.Advance(size);
            }
        });
}

}  // namespace kestrin
