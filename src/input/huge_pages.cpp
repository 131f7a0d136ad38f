// SPDX-License-Identifier: MIT
#include "input/huge_pages.h"

#include <sys/mman.h>

#include <algorithm>

#include "core/support/parallel_for.h"

namespace kestrin {

std::vector<std::uint8_t> HugePageBuffer(std::size_t size) {
    std::vector<std::uint8_t> buffer;
    buffer.reserve(size);
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
    if (end > first) {
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
        // The kernel clears each new page as it is first touched, and that
        // clearing, on one thread, would take longer than reading the file:
        // the pages are asked for up front in pieces, on several threads.
        // Older kernels refuse MADV_POPULATE_WRITE, and the pages then come
        // as they are touched.
        constexpr std::uintptr_t kPiece = kHugePage;
        const std::size_t pieces = (end - first + kPiece - 1) / kPiece;
        ParallelFor(pieces, LoopThreads(pieces), [&](std::size_t piece, unsigned /*thread*/) {
            const std::uintptr_t from = first + piece * kPiece;
            ::madvise(reinterpret_cast<void*>(from), std::min(kPiece, end - from),
                      MADV_POPULATE_WRITE);
        });
    }
    buffer.resize(size);
    return buffer;
}

}  // namespace kestrin
