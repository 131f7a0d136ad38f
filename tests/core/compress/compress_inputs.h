// SPDX-License-Identifier: MIT
#pragma once

// Inputs for the codec tests, each built to reach one case of a format.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin::test {

using ByteVector = std::vector<std::uint8_t>;

struct NamedInput {
    std::string name;
    ByteVector bytes;
};

// Repeatable bytes from xorshift32; every value occurs.
ByteVector RandomBytes(std::size_t count, std::uint32_t seed);

// `count` bytes of symbol s for each s with counts[s] > 0, shuffled.
ByteVector BytesWithCounts(const std::vector<std::size_t>& counts, std::uint32_t seed);

// 256 symbols with Fibonacci-like counts: a code as deep as the data allows
// on one side and many rare symbols on the other.
ByteVector SkewedAllSymbols();

// The tile and map files that the binary export writes for a 64 x 64
// 8-bit background of flat areas, shapes and a few repeated tiles.
ByteVector RealTileBytes();
ByteVector RealMapBytes();

// The tiles of a 64 x 64 sheet of sixteen outlined sprites on a clear
// ground: long runs of one value that end in many different ways.
ByteVector RealSpriteBytes();

// An 18-byte string, 34 three-byte strings for each of its 16 three-byte
// prefixes that share that prefix's bucket under a 12-bit multiplicative hash
// but not its bytes, then the string again; random bytes between, so that
// its repeat is the only match. A hash-chain search that stops after some
// number of such collisions sees no match in the repeat at all.
ByteVector HashCollisionBytes();

// The round-trip table.
std::vector<NamedInput> RoundTripInputs();

}  // namespace kestrin::test
