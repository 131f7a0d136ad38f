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
    if (end <= first) {
        buffer.resize(size);
        return buffer;
    }
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    // The kernel clears each new page as it is first touched, and that
    // clearing, on one thread, would take longer than reading the file:
    // while one thread fills the buffer with its zeros from the front, the
    // others ask for its pages from the back, a piece at a time, and the
    // filling finds them there. Older kernels refuse MADV_POPULATE_WRITE,
    // and the pages then come as they are touched. Past a few threads the
    // kernel's page taking contends with itself: more make it slower.
    constexpr std::uintptr_t kPiece = kHugePage;
    constexpr unsigned kMaxThreads = 4;
    const std::size_t pieces = (end - first + kPiece - 1) / kPiece;
    ParallelFor(pieces + 1, std::min(kMaxThreads, LoopThreads(pieces + 1)),
                [&](std::size_t item, unsigned /*thread*/) {
                    if (item == 0) {
                        buffer.resize(size);
                        return;
                    }
                    const std::uintptr_t from = first + (pieces - item) * kPiece;
                    ::madvise(reinterpret_cast<void*>(from), std::min(kPiece, end - from),
                              MADV_POPULATE_WRITE);
                });
    return buffer;
}

}  // namespace kestrin
