// SPDX-License-Identifier: MIT
#pragma once

// 8-bit backgrounds for the codec benchmark, 513 x 511 tiles: their tile data
// is 16 MiB - 64 bytes, the largest whole number of 64-byte tiles that a
// stream's 24-bit size field can describe.

#include <cstdint>
#include <vector>

namespace kestrin::bench {

enum class CodecContent {
    Noise,     // every byte drawn at random
    LongRuns,  // runs of 1 to 1024 equal bytes of 16 values, in tile order
};

std::vector<std::uint8_t> CodecPictureBytes(CodecContent content);

}  // namespace kestrin::bench
