// SPDX-License-Identifier: MIT
#include "core/formats/c_frame.h"

#include <array>
#include <cstddef>

namespace kestrin {

std::string_view ArraySuffix(CArrayRole role) {
    static constexpr std::array<std::string_view, 3> kSuffixes = {"_data", "_pal", "_map"};
    return kSuffixes[static_cast<std::size_t>(role)];
}

std::int64_t ElementBytes(CElement element) {
    static constexpr std::array<std::int64_t, 3> kBytes = {1, 2, 4};
    return kBytes[static_cast<std::size_t>(element)];
}

}  // namespace kestrin
