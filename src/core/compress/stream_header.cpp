// SPDX-License-Identifier: MIT
#include "core/compress/stream_header.h"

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
    return {type, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size >> 16)};
}

void PadStream(std::vector<std::uint8_t>& stream) {
    stream.resize((stream.size() + 3) / 4 * 4, 0);
}

}  // namespace kestrin
