// SPDX-License-Identifier: MIT
#include "input/huge_pages.h"

#include <sys/mman.h>

namespace kestrin {

std::vector<std::uint8_t> HugePageBuffer(std::size_t size) {
    std::vector<std::uint8_t> buffer;
    buffer.reserve(size);
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    buffer.resize(size);
    return buffer;
}

}  // namespace kestrin
