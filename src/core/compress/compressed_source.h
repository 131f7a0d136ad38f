// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "core/compress/compression.h"
#include "core/plan/value_source.h"

namespace kestrin {

// The stream of `method` that unpacks to exactly the bytes of `values` (the
// array's bytes in memory, as a binary file holds them), as 32-bit words, a
// word an item: so that a C or assembly array of them is word-aligned on every
// compiler, as the BIOS routines need, and a binary file holds the stream
// itself. Throws Error, naming `fileName`, before any work when the stream's
// header cannot hold the data's size.
std::shared_ptr<const ValueSource> CompressedSource(CompressionMethod method,
                                                    const ValueSource& values,
                                                    const std::string& fileName);

}  // namespace kestrin
