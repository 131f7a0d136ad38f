// SPDX-License-Identifier: MIT
#include "core/formats/c_frame.h"

#include <array>
#include <cstddef>

#include "core/support/text_format.h"

namespace kestrin {

std::string_view ArraySuffix(CArrayRole role) {
    static constexpr std::array<std::string_view, 3> kSuffixes = {"_data", "_pal", "_map"};
    return kSuffixes[static_cast<std::size_t>(role)];
}

std::int64_t ElementBytes(CElement element) {
    static constexpr std::array<std::int64_t, 3> kBytes = {1, 2, 4};
    return kBytes[static_cast<std::size_t>(element)];
}

std::string FrameDefines(const std::string& stem, const SpriteFrames& frames) {
    return FormatText(
        "#define %s_FRAME_WIDTH %d\n#define %s_FRAME_HEIGHT %d\n#define %s_FRAME_COUNT %d\n"
        "#define %s_FRAME_TILES %d\n",
        {stem, Decimal(frames.width), stem, Decimal(frames.height), stem, Decimal(frames.count),
         stem, Decimal(frames.tiles)});
}

}  // namespace kestrin
