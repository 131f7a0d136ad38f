#pragma once

#include <cstdint>

namespace kestrin {

constexpr std::uint16_t PackRgb565(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

constexpr std::uint32_t PackRgb24(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | std::uint32_t{blue};
}

// The handheld's colour word: red in bits 0-4, green in 5-9, blue in 10-14.
constexpr std::uint16_t PackBgr555(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return static_cast<std::uint16_t>((red >> 3) | ((green >> 3) << 5) | ((blue >> 3) << 10));
}

// Bit 15 of a BGR555 word: bitmap backgrounds draw only pixels that have it.
inline constexpr std::uint16_t kBgr555Opaque = 0x8000;

}  // namespace kestrin
