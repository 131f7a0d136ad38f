// SPDX-License-Identifier: MIT
#pragma once

#include <sched.h>

#include <cstddef>

namespace kestrin::test {

// Confines the calling thread, and the threads it starts, to `count`
// processors while it lives; Confined() is false when there are not so many.
class ProcessorConfinement {
  public:
    explicit ProcessorConfinement(int count) {
        CPU_ZERO(&before_);
        if (::sched_getaffinity(0, sizeof before_, &before_) != 0 || CPU_COUNT(&before_) < count) {
            return;
        }
        cpu_set_t fewer;
        CPU_ZERO(&fewer);
        for (std::size_t cpu = 0, taken = 0;
             cpu < CPU_SETSIZE && taken < static_cast<std::size_t>(count); ++cpu) {
            if (!CPU_ISSET(cpu, &before_)) continue;
            CPU_SET(cpu, &fewer);
            ++taken;
        }
        confined_ = ::sched_setaffinity(0, sizeof fewer, &fewer) == 0;
    }
    ~ProcessorConfinement() {
        if (confined_) ::sched_setaffinity(0, sizeof before_, &before_);
    }
    ProcessorConfinement(const ProcessorConfinement&) = delete;
    ProcessorConfinement& operator=(const ProcessorConfinement&) = delete;

    bool Confined() const { return confined_; }

  private:
    cpu_set_t before_;
    bool confined_ = false;
};

}  // namespace kestrin::test
