// SPDX-License-Identifier: MIT
#pragma once

// Decoders of the BIOS streams, written from the format's description alone
// and sharing nothing with the encoders. They throw std::runtime_error on any
// stream the BIOS would misread: a read past the end, a reference before the
// start, a child outside the table, bytes left over after the padding.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace kestrin::test {

struct DecodedStream {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> data;
    // LZ77 only: the shortest reference distance in the stream, and the
    // number of literals.
    std::size_t shortestDistance = std::numeric_limits<std::size_t>::max();
    std::size_t literals = 0;
};

// Any of the four stream types, told apart by the header.
DecodedStream DecodeStream(std::span<const std::uint8_t> stream);

}  // namespace kestrin::test
