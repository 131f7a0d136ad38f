// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kestrin {

// The shortest RLE stream (type 0x30) of `data`. Throws Error when `data` is
// too large.
std::vector<std::uint8_t> CompressRle(std::span<const std::uint8_t> data);

}  // namespace kestrin
