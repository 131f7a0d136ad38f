// SPDX-License-Identifier: MIT
#include "core/support/processors.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>

namespace kestrin {

// Counts the processors in the calling thread's affinity mask, trying again with a mask twice as
// large, from CPU_SETSIZE up to 65536, while the kernel finds it too small. When no mask can be
// had or read, the answer is 1.
unsigned UsableProcessors() {
    for (int count = CPU_SETSIZE; count <= (1 << 16); count *= 2) {
        cpu_set_t* const set = CPU_ALLOC(static_cast<unsigned>(count));
        if (set == nullptr) return 1;
        const std::size_t size = CPU_ALLOC_SIZE(static_cast<unsigned>(count));
        const bool known = ::sched_getaffinity(0, size, set) == 0;
        const int usable = known ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (known) return static_cast<unsigned>(std::max(usable, 1));
        if (errno != EINVAL) return 1;  // EINVAL: more processors than the set holds
    }
    return 1;
}

}  // namespace kestrin
