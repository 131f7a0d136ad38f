// SPDX-License-Identifier: MIT
#pragma once

// A headless run of a ROM in the emulator's core, with its built-in BIOS.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kestrin::target {

inline constexpr int kScreenWidth = 240;
inline constexpr int kScreenHeight = 160;

// One screen, each pixel as BGR555 (red in bits 0-4): the colour depth the
// console shows, whatever the emulator's own buffer holds.
using Screen = std::vector<std::uint16_t>;

class Emulator {
  public:
    // Throws std::runtime_error when the core cannot start or load the ROM.
    explicit Emulator(const std::filesystem::path& rom);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    void RunFrames(int count);
    std::uint32_t Read32(std::uint32_t address);
    void Write16(std::uint32_t address, std::uint16_t value);
    Screen CurrentScreen() const;

  private:
    struct Core;
    std::unique_ptr<Core> core_;
};

}  // namespace kestrin::target
