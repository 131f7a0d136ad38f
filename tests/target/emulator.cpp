// SPDX-License-Identifier: MIT
#include "emulator.h"

#include <fcntl.h>
// First: the build's feature flags decide the layout of the core's structures.
#include <mgba/flags.h>
// clang-format off
#include <mgba-util/vfs.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
// clang-format on

#include <stdexcept>

namespace kestrin::target {

namespace {

// The core reports every unusual access of a ROM; the harness judges the
// screen instead, so its log stays quiet.
void DropLog(mLogger*, int, mLogLevel, const char*, va_list) {}

mLogger quietLogger = {.log = DropLog, .filter = nullptr};

}  // namespace

struct Emulator::Core {
    mCore* core = nullptr;
    std::vector<color_t> pixels;
};

Emulator::Emulator(const std::filesystem::path& rom) : core_(std::make_unique<Core>()) {
    mLogSetDefaultLogger(&quietLogger);
    core_->core = mCoreCreate(mPLATFORM_GBA);
    if (core_->core == nullptr || !core_->core->init(core_->core)) {
        throw std::runtime_error("the emulator's core did not start");
    }
    // An empty configuration: no user settings, and no BIOS file, so that
    // the core's built-in BIOS runs.
    mCoreInitConfig(core_->core, nullptr);
    core_->pixels.assign(static_cast<std::size_t>(kScreenWidth * kScreenHeight), 0);
    core_->core->setVideoBuffer(core_->core, core_->pixels.data(), kScreenWidth);
    VFile* file = VFileOpen(rom.c_str(), O_RDONLY);
    if (file == nullptr) throw std::runtime_error("cannot open " + rom.string());
    if (!core_->core->loadROM(core_->core, file)) {
        file->close(file);
        throw std::runtime_error("the emulator refused " + rom.string());
    }
    core_->core->reset(core_->core);
}

Emulator::~Emulator() {
    if (core_->core != nullptr) {
        mCoreConfigDeinit(&core_->core->config);
        core_->core->deinit(core_->core);
    }
}

void Emulator::RunFrames(int count) {
    for (int i = 0; i < count; ++i) core_->core->runFrame(core_->core);
}

std::uint32_t Emulator::Read32(std::uint32_t address) {
    return core_->core->busRead32(core_->core, address);
}

void Emulator::Write16(std::uint32_t address, std::uint16_t value) {
    core_->core->busWrite16(core_->core, address, value);
}

Screen Emulator::CurrentScreen() const {
    Screen screen;
    screen.reserve(core_->pixels.size());
    // The buffer holds 8-bit channels, red lowest, each a 5-bit value moved up.
    for (const color_t pixel : core_->pixels) {
        const auto red = static_cast<std::uint16_t>((pixel >> 3) & 0x1F);
        const auto green = static_cast<std::uint16_t>((pixel >> 11) & 0x1F);
        const auto blue = static_cast<std::uint16_t>((pixel >> 19) & 0x1F);
        screen.push_back(static_cast<std::uint16_t>(red | (green << 5) | (blue << 10)));
    }
    return screen;
}

}  // namespace kestrin::target
