// SPDX-License-Identifier: MIT
#include "core/compress/stream_header.h"

#include <cstdio>

#include "core/support/error.h"
#include "core/support/text_format.h"

namespace kestrin {

std::vector<std::uint8_t> StartStream(std::uint8_t type, std::size_t size) {
    if (size > kLargestStreamInput) {
        throw Error(ErrorKind::Unsupported,
                    FormatText("압축할 데이터가 %d바이트입니다. 압축 스트림에는 %d바이트까지만 "
                               "들어갑니다.",
                               {Decimal(static_cast<long long>(size)),
                                Decimal(static_cast<long long>(kLargestStreamInput))}));
    }
    // The casts keep the low eight bits, so the size goes out low byte first: 0x012345 becomes 45
    // 23 01 after the type. The check above ensures that no higher bits are lost.
    return {type, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size >> 16)};
}

void PadStream(std::vector<std::uint8_t>& stream) {
    // Rounds up to a multiple of 4: 5 bytes grow to 8, while 8 stay 8, since 11 / 4 * 4 is 8.
    stream.resize((stream.size() + 3) / 4 * 4, 0);
}

namespace {

std::string Hex(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace

std::size_t ReadStreamHeader(std::span<const std::uint8_t> stream, std::uint8_t expectedType) {
    // Has to come before the reads of bytes 0 to 3 below, which do no bounds check of their own.
    if (stream.size() < 4) {
        throw Error(
            ErrorKind::Truncated,
            FormatText("압축 스트림이 %d바이트입니다. 4바이트 헤더도 다 들어 있지 않습니다.",
                       {Decimal(static_cast<long long>(stream.size()))}));
    }
    if (stream[0] != expectedType) {
        throw Error(ErrorKind::Malformed,
                    FormatText("압축 스트림의 형식이 %s입니다. 이 스트림은 %s이어야 합니다.",
                               {Hex(stream[0]), Hex(expectedType)}));
    }
    return std::size_t{stream[1]} | std::size_t{stream[2]} << 8 | std::size_t{stream[3]} << 16;
}

void StreamReader::Seek(std::size_t at) {
    // A position equal to the size passes, and then the next Byte() is what throws.
    if (at > stream_.size()) Ended();
    at_ = at;
}

void StreamReader::ExpectRoom(std::size_t count) const {
    // Left() is an unsigned subtraction and Done() tests for equality, so a decoder has to ask
    // here before it appends a block; data past the size would make Left() wrap and Done() stay
    // false.
    if (count <= Left()) return;
    throw Error(ErrorKind::Malformed,
                FormatText("압축 스트림의 한 블록이 %d바이트를 풀어 헤더가 말하는 %d바이트를 "
                           "넘습니다.",
                           {Decimal(static_cast<long long>(data_.size() + count)),
                            Decimal(static_cast<long long>(size_))}));
}

void StreamReader::Ended() const {
    throw Error(ErrorKind::Truncated,
                FormatText("압축 스트림이 %d바이트에서 끝납니다. 헤더가 말하는 %d바이트 중 "
                           "%d바이트만 풀렸습니다.",
                           {Decimal(static_cast<long long>(stream_.size())),
                            Decimal(static_cast<long long>(size_)),
                            Decimal(static_cast<long long>(data_.size()))}));
}

}  // namespace kestrin
