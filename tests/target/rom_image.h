// SPDX-License-Identifier: MIT
#pragma once

// The cartridge header's fields that the console and the emulator look at.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace kestrin::target {

inline constexpr std::size_t kHeaderCheckedFirst = 0xA0;
inline constexpr std::size_t kHeaderCheckedLast = 0xBC;
inline constexpr std::size_t kHeaderComplement = 0xBD;
inline constexpr std::size_t kHeaderFixedByte = 0xB2;
inline constexpr std::uint8_t kHeaderFixedValue = 0x96;
inline constexpr std::size_t kHeaderSize = 0xC0;

// The byte at 0xBD: minus the sum of the bytes 0xA0-0xBC, minus 0x19, so that
// those bytes, it and 0x19 add up to zero modulo 256.
inline std::uint8_t HeaderComplement(const std::vector<std::uint8_t>& rom) {
    if (rom.size() < kHeaderSize) throw std::runtime_error("a ROM shorter than its header");
    unsigned sum = 0x19;
    for (std::size_t at = kHeaderCheckedFirst; at <= kHeaderCheckedLast; ++at) sum += rom[at];
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

// Writes the complement check into a linked ROM, after making sure that the
// header is one the console starts: an ARM branch as the first word (its top
// byte 0xEA, which the BIOS also checks to tell a cartridge from a download)
// and the fixed byte.
inline void SealHeader(std::vector<std::uint8_t>& rom) {
    if (rom.size() < kHeaderSize || rom[3] != 0xEA) {
        throw std::runtime_error("the ROM does not start with a branch over its header");
    }
    if (rom[kHeaderFixedByte] != kHeaderFixedValue) {
        throw std::runtime_error("the ROM's header lacks its fixed byte");
    }
    rom[kHeaderComplement] = HeaderComplement(rom);
}

}  // namespace kestrin::target
