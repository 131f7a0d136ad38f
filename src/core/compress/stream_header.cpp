/*
 * Writes the four header bytes that open a compressed stream and the zero padding that ends it.
 */
#include "core/compress/stream_header.h"

#include <string>

#include "core/error.h"

namespace kestrin {

std::vector<std::uint8_t> StartStream(std::uint8_t type, std::size_t size) {
    if (size > kLargestStreamInput) {
        throw Error("the data is " + std::to_string(size) +
                    " bytes; compressed streams hold at most " +
                    std::to_string(kLargestStreamInput));
    }
    // Size 0x012345 is stored as 45 23 01.
    return {type, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size >> 16)};
}

void PadStream(std::vector<std::uint8_t>& stream) {
    // Rounds up: 5 bytes grow to 8, while 8 stay 8.
    stream.resize((stream.size() + 3) / 4 * 4, 0);
}

}  // namespace kestrin
