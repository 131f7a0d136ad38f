/*
 * Turns numbers and raw bytes into characters and passes them to Append, which also checks whether
 * the buffer is due to be drained.
 */
#include "core/output_file.h"

#include <charconv>

namespace kestrin {

void OutputFile::AppendDecimal(std::int64_t value) {
    // The longest 64-bit number takes 20 characters with its sign, so the conversion cannot run
    // out of room.
    std::array<char, 24> text;
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    Append(std::string_view(text.data(), static_cast<std::size_t>(result.ptr - text.data())));
}

void OutputFile::PutWord16(std::uint16_t value) {
    // Low byte first on any host: 0x1234 is written as 34 12.
    const std::array<char, 2> bytes = {static_cast<char>(value & 0xFF),
                                       static_cast<char>(value >> 8)};
    Append(std::string_view(bytes.data(), bytes.size()));
}

void OutputFile::PutBytes(const std::uint8_t* data, std::size_t size) {
    Append(std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace kestrin
