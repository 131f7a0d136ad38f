// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>

#include "core/files/output_file.h"

namespace kestrin {

// Writes items [first, last) of an output into `out`, as if they followed the
// items before them.
using FormatItems = std::function<void(std::size_t first, std::size_t last, OutputFile& out)>;

// Appends the output of `itemCount` items (rows, rows of tiles) to `file`, in
// order. The items are formatted in chunks of about 256 KiB on the threads of
// a ParallelForInOrder, whose in-order step appends each chunk with
// OutputFile::AppendBlock; at most one chunk per thread and two more are held.
// `bytesPerItem`, a rough size of one item's output, sizes the chunks.
void FormatInParallel(OutputFile& file, std::size_t itemCount, std::size_t bytesPerItem,
                      const FormatItems& format);

}  // namespace kestrin
