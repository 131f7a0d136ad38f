// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrin {

// `size` zero bytes in a buffer that the kernel is first asked to back with
// huge pages. Taking tens of MiB in 4 KiB pages costs more than filling them;
// in 2 MiB pages the faults all but vanish. Only a hint: when the kernel
// declines, the buffer simply keeps small pages.
std::vector<std::uint8_t> HugePageBuffer(std::size_t size);

}  // namespace kestrin
