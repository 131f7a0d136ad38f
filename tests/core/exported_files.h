// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <string>

#include "core/files/export_target.h"

namespace kestrin::test {

// A file that an export into `target` created, or empty when it made none of
// that name.
inline std::string ContentsOrEmpty(const MemoryTarget& target, const std::string& name) {
    const std::vector<std::string>& names = target.FileNames();
    return std::find(names.begin(), names.end(), name) != names.end() ? target.Contents(name)
                                                                      : std::string();
}

}  // namespace kestrin::test
